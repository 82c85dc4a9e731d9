// The texts of the feedback form: its ready-made suggestions, the contact placeholder, and the line
// handling applied before a suggestion is sent.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace report {

inline constexpr std::array<std::string_view, 3> kReadyMadeSuggestions = {
    "很好用的播放器，强烈推荐",
    "希望多添加些电台",
    "不能搜索歌曲，希望添加该功能",
};

inline constexpr std::string_view kContactPlaceholder = "请留下你的联系方式";

// The text without any carriage return, line feed or NUL; nothing takes their place.
std::string StripLineBreaks(std::string_view text);

// An index 0..2 picked uniformly at random; the generator is seeded from the clock on first use.
std::size_t randomSuggestionIndex();
inline std::string_view randomSuggestion() { return kReadyMadeSuggestions[randomSuggestionIndex()]; }

}  // namespace report
