// The main window's form: every name resolves, the start state, the skin step and its failure rule.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include "mainwindow/main_scene.h"
#include "mainwindow/styles.h"

using namespace mainwindow;

TEST(MainScene, EveryElementNameResolvesToItsKind)
{
    QStringList problems;
    auto main = loadMainScene(&problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    ASSERT_NE(main->form.Root1, nullptr);
    EXPECT_FALSE(main->handlers.empty());
}

// The window builds its tree on a worker thread while the web engine starts: the scene it takes is
// the same, and its clock and the turning disc run on the thread that took it.
TEST(MainScene, ATreeBuiltOnAWorkerThreadGivesTheSameSceneRunningHere)
{
    PendingMainScene pending;
    QStringList problems;
    auto main = pending.take(&problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    ASSERT_NE(main->form.Root1, nullptr);
    EXPECT_EQ(main->form.Root1->scene(), &main->scene);
    EXPECT_EQ(main->handlers.size(), loadMainScene()->handlers.size());
    EXPECT_EQ(main->scene.animator().thread(), QThread::currentThread());
    EXPECT_TRUE(main->form.imgDiscAnimation->isRunning());
    // Elements that name the same picture share one decoded copy.
    EXPECT_EQ(main->form.btnFmPlay_Play->glyph().cacheKey(), main->form.btnFmPlay_Next->glyph().cacheKey());
}

TEST(MainScene, CarriesEveryStyleItsFormNames)
{
    auto main = loadMainScene();
    const scene::StyleBook& book = main->scene.styleBook();
    for (const char* name : {"BitmapButtonStyle_Falt", "BitmapButtonStyle_Close", "ButtonStyle_Channel",
                             "ButtonStyle_None", "LabelStyle_black", "Label1Style1", "CheckBox1Style1",
                             "saveTextStyle1", "musicTrack_vs", "musicThumb_vs", "ListboxStyle",
                             "MessagePopup1Style1"})
        EXPECT_NE(book.find(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(book.find(u"NoSuchStyle"), nullptr);
    EXPECT_NE(book.find(channelColumnLook().buttonStyle), nullptr);
}

TEST(MainScene, StartsOnTheLoadingPanelWithThePlaceholderTexts)
{
    auto main = loadMainScene();
    const MainForm& f = main->form;
    EXPECT_TRUE(f.pnlMain->visible());
    for (auto* hidden : {f.pnFmPlay, f.pnSet, f.pnFmList, f.lastAlbum_bg, f.rgl_share, f.RectNet, f.RectNormal})
        EXPECT_FALSE(hidden->visible()) << hidden->name().toStdString();
    EXPECT_TRUE(f.RectShow->visible());
    EXPECT_EQ(f.txtSongTitle->text(), QStringLiteral("Say Hello"));
    EXPECT_EQ(f.txtSongAlbum->text(), QStringLiteral("《These Friends Of Mine》"));
    EXPECT_EQ(f.txtSongSinger->text(), QStringLiteral("Mira Solen"));
    EXPECT_EQ(f.txtCurrentChannel->text(), QStringLiteral("当前频道：温暖冬日"));
    EXPECT_EQ(f.txtRemainTime->text(), QStringLiteral("-00:00"));
    EXPECT_FALSE(f.vgpShare->isOpen());
    EXPECT_FALSE(f.MessagePopup1->isOpen());
}

TEST(MainScene, SkinStepFillsTheGlyphsAndAMissingFolderChangesNothing)
{
    auto main = loadMainScene();
    MainForm& f = main->form;
    QTemporaryDir empty;
    loadSkin(f, empty.path() + u'/');
    EXPECT_EQ(f.btnFmPlay_Play->glyph().size().width(), 1) << "without a skin folder the empty glyph stays";

    loadSkin(f, QStringLiteral(LUMBRA_PROGRAM_DIR));
    EXPECT_EQ(f.btnFmPlay_Play->glyph().size().width(), 50) << "pause.png right after start";
    EXPECT_EQ(f.btnltFmPlayTop_Return->glyph().size().width(), 62) << "Return.png with its capital R";
    EXPECT_EQ(f.btnFmListTop_Close->glyph().size().width(), 32);
    EXPECT_EQ(f.imgAlbum->picture().size().width(), 240);
}

// A press where no visible, enabled, hit-testable element lies moves the window: the panels' ground,
// the lyric lines, an empty channel list and the settings' top bar and tab column do; the song title,
// the cover and the settings pages do not.
TEST(MainScene, WhereAPressMovesTheWindow)
{
    auto main = loadMainScene();
    MainForm& f = main->form;
    const scene::Element& root = *main->scene.root();
    auto showOnly = [&](scene::Rectangle* panel) {
        for (scene::Rectangle* p : {f.pnlMain, f.pnFmPlay, f.pnSet, f.pnFmList})
            p->setVisible(p == panel);
    };
    struct Case {
        scene::Rectangle* panel;
        QPointF point;  // window coordinates
        bool moves;
        const char* what;
    };
    const Case cases[] = {
        {f.pnlMain, {40, 450}, true, "loading panel ground"},
        {f.pnFmPlay, {600, 300}, true, "a lyric line"},
        {f.pnFmPlay, {40, 120}, true, "player ground"},
        {f.pnFmPlay, {500, 126}, false, "song title"},
        {f.pnFmPlay, {250, 200}, false, "cover"},
        {f.pnFmList, {400, 300}, true, "empty channel list"},
        {f.pnSet, {400, 40}, true, "settings top bar"},
        {f.pnSet, {100, 300}, true, "settings tab column"},
        {f.pnSet, {600, 450}, false, "settings page"},
        {f.pnSet, {100, 190}, false, "a settings tab label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showOnly(c.panel);
        EXPECT_EQ(main->scene.hitTest(root, c.point) == nullptr, c.moves);
    }
}
