/*
 * Checks that the channel list markup built by a scanned library reads back the way the player
 * reads it. Groups and their links come out in page order and lower-cased, and each button text
 * maps back to the library's channel name in channel order.
 */
#include "tests/station/channel_reader.h"
#include "tests/station/fixtures.h"
#include "station/library.h"

#include <gtest/gtest.h>

using namespace station;
using namespace station_test;

namespace {

TEST(ChannelHtml, ThePatternsReadGroupsAndLinksInPageOrderAndEveryButtonFindsItsLink)
{
    TempDir dir;
    for (const char *folder : {"Billboard", "华语", "Rock", "Jazz & Blues"})
        writeWav(dir.path() / folder / "a.wav", 0.2);
    for (const char *folder : {"Calm", "夜"})
        writeWav(dir.path() / "心情" / folder / "a.wav", 0.2);
    // A song two folders down makes a group named after the top folder, with the inner folder as
    // its one channel.
    writeWav(dir.path() / "Empty group" / "Nothing here" / "readme.wav", 0.2);
    const Library lib = Library::scan(dir.path());

    const auto groups = readChannelGroups(QString::fromStdString(lib.channelListHtml()));
    // Top-level folders fall in the 我的音乐 group, sorted, and the ampersand of "Jazz & Blues" is
    // gone. The reader lower-cases only A to Z, so 华语 and 夜 stay as they are.
    const std::vector<ChannelGroup> expected = {
        {QStringLiteral("我的音乐"), {QStringLiteral("billboard"), QStringLiteral("jazz blues"), QStringLiteral("rock"),
                                   QStringLiteral("华语")}},
        {QStringLiteral("empty group"), {QStringLiteral("nothing here")}},
        {QStringLiteral("心情"), {QStringLiteral("calm"), QStringLiteral("夜")}},
    };
    EXPECT_EQ(groups, expected);

    // Each button's text, upper-cased back, is exactly the text of a channel link.
    std::size_t index = 0;
    // Links are walked in page order, which must match lib.channels() one to one. The final count
    // check catches channels missing from the page.
    for (const auto &g : groups)
        for (const auto &button : g.links)
            EXPECT_EQ(buttonToLink(button).toStdString(), lib.channels().at(index++).name);
    EXPECT_EQ(index, lib.channels().size());
}

TEST(ChannelHtml, NoChannelsGiveNoGroup)
{
    // A default Library gives markup in which the group pattern finds nothing.
    EXPECT_TRUE(readChannelGroups(QString::fromStdString(Library().channelListHtml())).empty());
}

}  // namespace
