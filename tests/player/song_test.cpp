// The page's remaining time becomes the song's length once, where the song is read.
#include "player/song.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace player_test {
namespace {

TEST(RemainingTime, PageTextsBecomeDurations)
{
    const std::vector<std::pair<QString, std::optional<std::chrono::microseconds>>> cases = {
        {u"-03:25"_s, 205s}, {u"03:25"_s, 205s}, {u" -1:02:03 "_s, 3723s},
        {u"-00:01"_s, 1s},   {u"-00:00"_s, std::nullopt}, {u""_s, std::nullopt},
        {u"--:--"_s, std::nullopt}, {u"3:25 left"_s, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(player::remainingTime(text), expected);
    }
}

}  // namespace
}  // namespace player_test
