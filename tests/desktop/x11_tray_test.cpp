// The program's tray icon on an X11 system tray, as on desktops without a D-Bus tray host: the
// icon docks when a tray appears after the program started, and again when the panel restarts
// (its tray manager killed, a new one taking the selection). The tray is trayer's, a real panel.
// Run through on_desktop.sh, which starts no D-Bus tray host here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "app/frm_main.h"
#include "page/engine_flags.h"
#include "platform/registry.h"
#include "tests/support/null_sink_server.h"
#include "tests/support/private_home.h"
#include "tests/support/sanitizer.h"

using namespace Qt::StringLiterals;

namespace {

bool waitFor(const std::function<bool()>& condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

// The tray as another X client sees it: who manages it, and whether a window is docked.
class XTray {
public:
    XTray()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.data()),
                                  nullptr),
            &std::free);
        m_selection = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    ~XTray() { xcb_disconnect(m_connection); }
    XTray(const XTray&) = delete;
    XTray& operator=(const XTray&) = delete;

    xcb_window_t manager() const
    {
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr),
            &std::free);
        return owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    }

    // Docked: taken out of the root window into another client's and shown there.
    bool docked(xcb_window_t window) const
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr), &std::free);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return tree && attributes && tree->parent != m_root && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
};

// Whether one of this process's tray icon windows is docked in the tray.
bool iconDocked(const XTray& tray)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QSystemTrayIconSys") && widget->testAttribute(Qt::WA_WState_Created)
            && tray.docked(xcb_window_t(widget->winId())))
            return true;
    }
    return false;
}

class X11Tray : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_registry = platform::makeHiveRegistry(platform::defaultRegistryLocations());
        m_window = std::make_unique<app::TfrmMain>(*m_registry, QStringList{u"Lumbra5"_s});
        m_window->show();
    }
    void TearDown() override
    {
        m_window.reset();
        stopPanel();
    }

    // A panel with its tray, as a session starts it; the time until it manages the tray.
    void startPanel()
    {
        m_panel = std::make_unique<QProcess>();
        m_panel->setProcessChannelMode(QProcess::ForwardedChannels);
        m_panel->start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
                                     u"request"_s, u"--height"_s, u"24"_s});
        ASSERT_TRUE(m_panel->waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return m_tray.manager() != XCB_WINDOW_NONE; }, 10000)) << "the panel took no tray";
    }
    // As a crash takes it: no goodbye to the docked icons.
    void stopPanel()
    {
        if (!m_panel)
            return;
        m_panel->kill();
        m_panel->waitForFinished(10000);
        m_panel.reset();
    }
    // The milliseconds from the tray's new manager to the icon docked in it, or -1 after `ms`.
    qint64 timeTheDocking(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        return waitFor([&] { return iconDocked(m_tray); }, ms) ? clock.elapsed() : -1;
    }

    XTray m_tray;
    test_support::NullSinkServer m_pulse;
    test_support::PrivateHome m_home;
    std::unique_ptr<platform::Registry> m_registry;
    std::unique_ptr<app::TfrmMain> m_window;
    std::unique_ptr<QProcess> m_panel;
};

TEST_F(X11Tray, TheIconDocksInATrayThatAppearsLaterAndAgainAfterThePanelRestarts)
{
    ASSERT_EQ(m_tray.manager(), XCB_WINDOW_NONE) << "a tray runs on this display already";
    ASSERT_FALSE(iconDocked(m_tray));

    startPanel();
    const qint64 first = timeTheDocking(2000);
    EXPECT_GE(first, 0) << "the icon did not dock in a tray that appeared after the program";

    const xcb_window_t before = m_tray.manager();
    stopPanel();
    ASSERT_TRUE(waitFor([&] { return m_tray.manager() != before; }, 5000));
    ASSERT_FALSE(iconDocked(m_tray));
    startPanel();
    const qint64 again = timeTheDocking(2000);
    EXPECT_GE(again, 0) << "the icon did not dock again within 2 s of the new tray";
    std::printf("X11 tray: icon docked %lld ms after a tray appeared, %lld ms after the panel restarted\n",
                static_cast<long long>(first), static_cast<long long>(again));
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (QStandardPaths::findExecutable(u"trayer"_s).isEmpty()) {
        const bool ci = qEnvironmentVariable("CI") == u"true"_s;
        std::printf("trayer is not installed%s\n", ci ? " (scripts/debian-packages.txt names it): failed" : ": skipped");
        return ci ? 1 : 77;
    }
    test_support::keepGlDriverLoadedUnderAddressSanitizer();
    page::switchOffEngineMediaControls();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
