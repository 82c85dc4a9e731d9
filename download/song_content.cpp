/*
 * Decides whether a response is an HTML page, first from its Content-Type and otherwise from the
 * start of its body.
 */
#include "song_content.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace download {

namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // Only the text is lowered, so the prefix must already be lower case, as every one here is.
    return text.size() >= prefix.size()
           && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) { return p == lower(t); });
}

std::string_view trimmedLeft(std::string_view text)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // A UTF-8 byte order mark is dropped before leading whitespace is skipped.
    if (text.substr(0, bom.size()) == bom)
        text.remove_prefix(bom.size());
    const auto first = text.find_first_not_of(" \t\n\f\r");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The tags the sniffing rules name; each counts only when a blank or ">" follows it.
constexpr std::array<std::string_view, 17> kHtmlStarts = {
    "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
    "<a", "<style", "<title", "<b", "<body", "<br", "<p", "<!--",
};

}  // namespace

bool isWebPage(std::string_view contentType, std::string_view firstBytes)
{
    // Parameters and trailing blanks are cut: "Text/HTML ; charset=utf-8" becomes "Text/HTML",
    // which matches by length and a prefix check that ignores case.
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    const auto end = type.find_last_not_of(" \t");
    const std::string_view bare = end == std::string_view::npos ? std::string_view() : type.substr(0, end + 1);
    if (bare.size() == 9 && startsWithIgnoringCase(bare, "text/html"))
        return true;
    if (bare.size() == 21 && startsWithIgnoringCase(bare, "application/xhtml+xml"))
        return true;

    const std::string_view text = trimmedLeft(firstBytes);
    return std::ranges::any_of(kHtmlStarts, [&](std::string_view tag) {
        // Text that ends right after the tag is rejected first, so the index stays in range. "<b>"
        // counts, but "<body" alone does not.
        if (!startsWithIgnoringCase(text, tag) || text.size() == tag.size())
            return false;
        const char next = text[tag.size()];
        return next == ' ' || next == '>';
    });
}

}  // namespace download
