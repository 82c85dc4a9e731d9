/*
 * Implements the feedback form's text helpers: line-break stripping and a random choice among the
 * ready-made suggestions that is safe to call from several threads.
 */
#include "report/feedback.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>

namespace report {

std::string StripLineBreaks(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    std::ranges::copy_if(text, std::back_inserter(kept), [](char c) { return c != '\r' && c != '\n' && c != '\0'; });
    return kept;
}

std::size_t randomSuggestionIndex()
{
    // One generator for the program's life, seeded once from the clock.
    static std::mutex mutex;
    static std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The range follows the array's size, so adding a suggestion widens it. The lock guards the
    // one shared generator against concurrent callers.
    std::uniform_int_distribution<std::size_t> pick(0, kReadyMadeSuggestions.size() - 1);
    std::lock_guard lock(mutex);
    return pick(generator);
}

}  // namespace report
