/*
 * Tests how channel groups are read from the page's channel-list HTML and how they become columns
 * of buttons in the player's channel panel. The pattern test passes HTML built by group() straight
 * to parseChannelGroups. The fixture tests write a page with that HTML through open(), call
 * GetFMChannel to build the list, and then inspect the scene's columns, the page's click log and
 * the play state. A page without the list element must raise a PageError and build nothing.
 */
#include "tests/player/player_fixture.h"

using namespace Qt::StringLiterals;

namespace player_test {
namespace {

// Builds one group in the page's markup: a name div followed by a list whose links each log their
// own text through rec() when clicked. For example, group("pop", {"hits"}) gives one li whose
// click records "hits;".
QString group(const QString& name, const QStringList& channels)
{
    QString links;
    for (const QString& c : channels)
        links += u"<li><a href=\"#\" onclick=\"rec('%1')\">%1</a></li>"_s.arg(c);
    return u"<div class=\"channel-cate\"><div class=\"channel-cate-name\" title=\"g\">%1</div>\n"
           u"<ul class=\"channel-cate-list clearfix\">%2</ul></div>"_s
        .arg(name, links);
}

TEST(ChannelPatterns, ReadGroupsAndLinksInPageOrder)
{
    using player::ChannelGroup;
    // Each case pairs a label, which is shown on failure, with the groups parseChannelGroups must
    // return in page order.
    const struct {
        const char* what;
        QString html;
        std::vector<ChannelGroup> groups;
    } cases[] = {
        {"no group", u"<p>nothing here</p>"_s, {}},
        {"group without links", group(u"empty"_s, {}), {{u"empty"_s, {}}}},
        {"groups and links",
         group(u"pop"_s, {u"hits"_s, u"华语"_s}) + u"\n<div>"_s + group(u"jazz"_s, {u"swing"_s}),
         {{u"pop"_s, {u"hits"_s, u"华语"_s}}, {u"jazz"_s, {u"swing"_s}}}},
        // The lazy list runs on to the next place where the two closing tags meet.
        {"list not closed directly",
         u"<div class=\"channel-cate-name\">a</div><ul class=\"channel-cate-list\"><a>x</a></ul> </div>"_s
             + group(u"b"_s, {u"y"_s}),
         {{u"a"_s, {u"x"_s, u"y"_s}}}},
        {"line breaks inside", u"<div class=\"channel-cate-name\">\nname\n</div>\n<ul class=\"channel-cate-list\">\n<a\nhref=\"#\">\nc\n</a>\n</ul></div>"_s,
         {{u"\nname\n"_s, {u"\nc\n"_s}}}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case label to any failure inside this iteration.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(player::parseChannelGroups(c.html), c.groups);
    }
}

class ChannelListTest : public NowPlayingFixture {
protected:
    // Each call writes and loads a new page, replacing the one opened before, so one test can open
    // several pages in turn.
    void openChannels(const QString& channelHtml)
    {
        PlayerPage page;
        page.channelHtml = channelHtml;
        open(page);
    }
    // The list's children are the columns, one per group, in page order.
    scene::Element* column(int i) const { return f->ltFmList_Clinet->child(i); }
};

TEST_F(ChannelListTest, EmptyListsGiveNoColumnOrANameOnly)
{
    openChannels(u"<p>no groups today</p>"_s);
    m_channels->GetFMChannel();
    // A page without any group adds no column at all.
    EXPECT_EQ(f->ltFmList_Clinet->childCount(), 0);

    openChannels(group(u"Empty Group"_s, {}));
    m_channels->GetFMChannel();
    ASSERT_EQ(f->ltFmList_Clinet->childCount(), 1);
    // The column holds only its name, and no buttons. The name is shown lower-cased, so "Empty
    // Group" appears as "empty group".
    ASSERT_EQ(column(0)->childCount(), 1);
    auto* name = dynamic_cast<scene::Text*>(column(0)->child(0));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"empty group"_s);
}

TEST_F(ChannelListTest, GroupsBecomeColumnsLeftToRightAndButtonsTopToBottom)
{
    openChannels(group(u"Pop"_s, {u"Hits"_s, u"BILLBOARD"_s, u"华语 Mix"_s}) + group(u"Jazz"_s, {u"Swing"_s})
                 + group(u"Rock"_s, {u"Metal"_s, u"Indie"_s}));
    m_channels->GetFMChannel();
    ASSERT_EQ(f->ltFmList_Clinet->childCount(), 3);
    const std::vector<std::pair<QString, QStringList>> expected = {
        {u"pop"_s, {u"hits"_s, u"billboard"_s, u"华语 mix"_s}},
        {u"jazz"_s, {u"swing"_s}},
        {u"rock"_s, {u"metal"_s, u"indie"_s}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        scene::Element* col = column(i);
        // Columns are 140 wide and 145 apart, starting at 5: column 0 at x 5, column 1 at 150 and
        // column 2 at 295.
        EXPECT_EQ(col->x(), 5 + 145 * i);
        EXPECT_EQ(col->width(), 140);
        // Child 0 is the group name, followed by one button per channel in link order.
        ASSERT_EQ(col->childCount(), 1 + expected[i].second.size());
        auto* name = dynamic_cast<scene::Text*>(col->child(0));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), expected[i].first);
        EXPECT_EQ(name->y(), 0);
        EXPECT_EQ(name->height(), 23);
        EXPECT_EQ(name->textColor(), QColor::fromRgba(0xFFFFFFFF));
        // Buttons stack under the 23-high name with a gap of 2: the first sits at y 25, the second
        // at 62 and the third at 99.
        float below = 23;
        for (int b = 0; b < expected[i].second.size(); ++b) {
            auto* button = dynamic_cast<scene::Button*>(col->child(1 + b));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), expected[i].second[b]);
            EXPECT_EQ(button->y(), below + 2);
            EXPECT_EQ(button->height(), 35);
            EXPECT_EQ(button->styleName(), u"ButtonStyle_Channel"_s);
            EXPECT_EQ(button->cursor(), scene::CursorShape::Hand);
            below += 2 + 35;
        }
    }
}

TEST_F(ChannelListTest, AChannelButtonSwitchesThePageAndSlidesBackPlaying)
{
    openChannels(group(u"Charts"_s, {u"Billboard"_s, u"Jazz Hits"_s, u"ROCK"_s}));
    m_channels->GetFMChannel();
    ASSERT_EQ(f->ltFmList_Clinet->childCount(), 1);
    ASSERT_EQ(column(0)->childCount(), 4);
    // The list panel is shown and playback paused first, so the click's switch back to the player
    // and its resume can be observed.
    f->pnFmPlay->setVisible(false);
    f->pnFmList->setVisible(true);
    m_playback->btnFmPlay_PlayClick();  // paused
    ASSERT_EQ(m_playback->PlayState, 0);

    // Through the button's own click, as the window delivers it.
    column(0)->child(1)->click();
    // The play state is polled for up to 10000 ms instead of being checked at once.
    ASSERT_TRUE(waitUntil([&] { return m_playback->PlayState == 1; }, 10000));
    EXPECT_TRUE(f->pnFmPlay->visible());
    EXPECT_FALSE(f->pnFmList->visible());
    EXPECT_TRUE(f->lastAlbum_bg->visible());
    EXPECT_EQ(f->imgLastAlbum->cursor(), scene::CursorShape::Hand);
    EXPECT_TRUE(m_trayPlaying);

    // "jazz hits" becomes "JAZZ HITS", which no link has; "rock" becomes "ROCK" again.
    m_channels->fmBtnClick(*column(0)->child(2));
    m_channels->fmBtnClick(*column(0)->child(3));
    // The log holds the earlier pause's play click, then one entry per matched link; the Jazz Hits
    // button adds none.
    EXPECT_EQ(clicks(), u"play;Billboard;ROCK;"_s);
}

TEST_F(ChannelListTest, AMissingListIsAnErrorOfTheRead)
{
    PlayerPage page;
    page.missing = {u"channellist-bottom"_s};
    open(page);
    // The failed read leaves the channel list without columns.
    EXPECT_THROW(m_channels->GetFMChannel(), page::PageError);
    EXPECT_EQ(f->ltFmList_Clinet->childCount(), 0);
}

}  // namespace
}  // namespace player_test
