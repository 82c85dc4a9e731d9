// Translucent windows under an X server without a compositing manager (plain Xvfb with a white
// root): the main window and its popups are cut to what they draw, so nothing outside their shape
// shows black; a compositing manager coming and going at run time switches the shapes off and on.
// Run through on_desktop.sh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform/compositing.h"
#include "mainwindow/main_scene.h"
#include "scene/renderer.h"
#include "scene/scene_view.h"
#include "scene/window_shape.h"

using namespace Qt::StringLiterals;

namespace {

bool waitFor(const std::function<bool()>& condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

struct Look {
    int outside = 0;       // pixels of the window's rectangle outside its shape
    int blackOutside = 0;  // of those, how many show black where what lies beneath does not
    int blackInRect = 0;   // pixels of the window's rectangle that show black over something that is not
};

// What the screen shows over `place` once it has stopped changing: the windows there have drawn
// their last frame and taken their last shape.
QImage grab(const QRect& place)
{
    const auto shot = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
    };
    QImage last = shot();
    EXPECT_TRUE(waitFor([&] {
        QImage now = shot();
        std::swap(now, last);
        return now == last;
    }, 5000)) << "the screen kept changing";
    return last;
}

// Whether the opening slide of `popup` has come to an end.
bool slideOver(scene::Scene& scene, scene::Popup& popup)
{
    const std::optional<scene::PropertyKey> offset = popup.resolveProperty(u"ContentOffset");
    return offset && scene.animator().runningOn(popup, *offset) == 0;
}

// What the screen shows over `place` with a window of `shape` there, against what lies beneath it.
Look compare(const QImage& shown, const QImage& beneath, const QRegion& shape)
{
    Look look;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool black = isBlack(shown.pixel(x, y)) && !isBlack(beneath.pixel(x, y));
            look.blackInRect += black;
            if (!shape.contains(QPoint(x, y))) {
                ++look.outside;
                look.blackOutside += black;
            }
        }
    }
    return look;
}

QRegion shapeOf(const QWidget& window)
{
    return window.mask().isEmpty() ? QRegion(window.rect()) : window.mask();
}

// The main window over the white root of the screen.
Look lookAt(QWidget& window)
{
    const QImage shown = grab(window.geometry());
    QImage white(shown.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    return compare(shown, white, shapeOf(window));
}

// A compositing manager as far as the selection goes: it owns _NET_WM_CM_S0 while it lives.
class StandInCompositor {
public:
    StandInCompositor() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        xcb_set_selection_owner(m_connection, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(m_connection);
    }
    ~StandInCompositor() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t* m_connection;
};

class WindowShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_main = mainwindow::loadMainScene().release();
        mainwindow::MainForm& f = s_main->form;
        mainwindow::loadSkin(f, QStringLiteral(LUMBRA_BIN_DIR "/"));
        f.pnlMain->setVisible(false);
        f.pnFmPlay->setVisible(true);
        f.pnFmPlay->setX(0);
        s_window = new QWidget(nullptr, Qt::FramelessWindowHint);
        s_window->setFixedSize(734, 500);
        scene::SceneView::makeTranslucentFrameless(*s_window);
        s_view = new scene::SceneView(s_main->scene, s_window);
        s_view->setGeometry(s_window->rect());
        s_window->move(200, 200);
        s_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_window));
    }
    static void TearDownTestSuite()
    {
        delete s_window;
        delete s_main;
    }

    // Opens `popup`, lets its slide finish, and looks at its window on the screen against what
    // the same place shows once it is closed.
    static Look lookAtOpen(scene::Popup* popup)
    {
        // A popup that closed just before left activation on no window at all: the popups are
        // looked at again 100 ms later, and that must be over before this one opens.
        QTest::qWait(150);
        popup->open();
        QWidget* window = s_view->popupWindow(*popup);
        EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window));
        if (!window)
            return {};
        EXPECT_TRUE(waitFor([popup] { return slideOver(s_main->scene, *popup); }, 5000));
        const QRect place = window->geometry();
        const QImage shown = grab(place);
        const QRegion shape = shapeOf(*window);
        popup->close();
        EXPECT_TRUE(waitFor([popup] { return !s_view->popupWindow(*popup); }, 5000));
        return compare(shown, grab(place), shape);
    }

    static inline mainwindow::MainScene* s_main = nullptr;
    static inline QWidget* s_window = nullptr;
    static inline scene::SceneView* s_view = nullptr;
};

TEST_F(WindowShapes, PlainXvfbHasNoCompositingManager)
{
    platform::CompositingMonitor monitor;
    EXPECT_FALSE(monitor.isActive());
}

// Without shapes the see-through margins show black: the fault the shapes mend.
TEST_F(WindowShapes, UnshapedPopupMarginsShowBlack)
{
    s_view->setShapesWindows(false);
    EXPECT_GT(lookAtOpen(s_main->form.vgpPopvolume).blackInRect, 100);
}

TEST_F(WindowShapes, ShapedPopupsAndWindowShowNoBlackOutsideTheirShape)
{
    s_view->setShapesWindows(true);
    mainwindow::MainForm& f = s_main->form;
    for (scene::Popup* popup : {static_cast<scene::Popup*>(f.vgpPopvolume), static_cast<scene::Popup*>(f.vgpShare),
                                static_cast<scene::Popup*>(f.MessagePopup1)}) {
        SCOPED_TRACE(popup->name().toStdString());
        const Look look = lookAtOpen(popup);
        EXPECT_EQ(look.blackOutside, 0);
        if (popup == f.vgpPopvolume) {
            EXPECT_GT(look.outside, 100) << "the volume popup has see-through margins";
        }
    }
    EXPECT_EQ(lookAt(*s_window).blackOutside, 0);
    s_view->setShapesWindows(false);
}

// The shape is worked out again only where the scene repainted, yet it follows every change: a panel
// that slides away and one that comes back over what the window had cut off.
TEST_F(WindowShapes, ShapeFollowsAPanelThatSlidesAwayAndBack)
{
    s_view->setShapesWindows(true);
    const auto wholeShape = [] {
        QImage drawn(s_view->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        scene::Renderer(s_main->scene).render(p, *s_main->scene.root(), QRectF(s_view->rect()));
        p.end();
        return scene::drawnShape(drawn).translated(s_view->mapTo(s_window, QPoint()));
    };
    mainwindow::MainForm& f = s_main->form;
    const QRegion start = s_window->mask();
    for (const int x : {300, 0}) {
        f.pnFmPlay->setX(x);
        EXPECT_TRUE(waitFor([&] { return s_window->mask() == wholeShape(); }, 2000)) << "panel at " << x;
        if (x != 0) {
            EXPECT_NE(s_window->mask(), start) << "the slide changes the outline";
        }
    }
    EXPECT_EQ(s_window->mask(), start);
    EXPECT_EQ(lookAt(*s_window).blackOutside, 0);
    s_view->setShapesWindows(false);
}

// The volume popup opens as the pointer passes over its button: the keyboard, and with it the screen
// reader, stay in the main window, and a press anywhere in that window closes it.
TEST_F(WindowShapes, PopupOpenedInPassingLeavesTheActivationWithTheMainWindow)
{
    s_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s_window));
    scene::Popup* popup = s_main->form.vgpPopvolume;
    ASSERT_FALSE(popup->takesFocus());
    popup->open();
    QWidget* window = s_view->popupWindow(*popup);
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Nothing to wait for when activation does not move: the window system has answered the map
    // by the time the popup's slide is over.
    EXPECT_TRUE(waitFor([popup] { return slideOver(s_main->scene, *popup); }, 5000));
    EXPECT_EQ(QApplication::activeWindow(), s_window);
    EXPECT_TRUE(popup->isOpen());

    QTest::mouseClick(s_view, Qt::LeftButton, {}, QPoint(30, 200));
    EXPECT_TRUE(waitFor([popup] { return !s_view->popupWindow(*popup); }, 5000));
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(QApplication::activeWindow(), s_window);
}

// A compositing manager that starts composes the margins itself; when it ends, shapes come back.
TEST_F(WindowShapes, ShapesFollowACompositingManagerAtRunTime)
{
    platform::CompositingMonitor monitor;
    QObject::connect(&monitor, &platform::CompositingMonitor::changed, s_view,
                     [](bool active) { s_view->setShapesWindows(!active); });
    s_view->setShapesWindows(!monitor.isActive());
    scene::Popup* popup = s_main->form.vgpPopvolume;
    popup->open();
    QWidget* window = s_view->popupWindow(*popup);
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(waitFor([&] { return !window->mask().isEmpty(); }, 2000)) << "shaped without a manager";
    {
        StandInCompositor compositor;
        EXPECT_TRUE(waitFor([&] { return monitor.isActive(); }, 5000));
        EXPECT_TRUE(window->mask().isEmpty()) << "a compositing manager shows the margins see-through";
    }
    EXPECT_TRUE(waitFor([&] { return !monitor.isActive(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return !window->mask().isEmpty(); }, 2000));
    popup->close();
    EXPECT_TRUE(waitFor([popup] { return !s_view->popupWindow(*popup); }, 5000));
    EXPECT_EQ(lookAtOpen(popup).blackOutside, 0);
    s_view->setShapesWindows(false);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
