#include "app/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "app/service_address.h"
#include "app/update_agent.h"
#include "platform/desktop.h"
#include "platform/registry.h"
#include "report/endpoints.h"

namespace app {

TfrmMain::TfrmMain(platform::Registry& registry, QStringList arguments, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), m_registry(registry), m_arguments(std::move(arguments))
{
    setWindowTitle(QStringLiteral("Lumbra5"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(734, 500);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    tmrLrcStart.setInterval(500);
    tmrHtmlDocEnd.setInterval(1000);

    buildTrayMenu();
    TrayIcon1.setToolTip(QGuiApplication::applicationDisplayName());
    TrayIcon1.setContextMenu(&pmtrayIcon1);
    connect(&TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            handle([this] { TrayIcon1DblClick(); });
    });
    TrayIcon1.show();

    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::buildTrayMenu()
{
    Nnext = pmtrayIcon1.addAction(QStringLiteral("切歌"));
    Nplay = pmtrayIcon1.addAction(QStringLiteral("播放"));
    Nplay->setCheckable(true);
    N1 = pmtrayIcon1.addSeparator();
    Nclose = pmtrayIcon1.addAction(QStringLiteral("退出"));
    Nabout = pmtrayIcon1.addAction(QStringLiteral("关于"));
    // A check mark shows the play state; a click must not flip it by itself.
    connect(Nnext, &QAction::triggered, this, [this] { handle([this] { NnextClick(); }); });
    connect(Nplay, &QAction::triggered, this, [this] {
        Nplay->setChecked(!Nplay->isChecked());
        handle([this] { NplayClick(); });
    });
    connect(Nclose, &QAction::triggered, this, [this] { handle([this] { NcloseClick(); }); });
    connect(Nabout, &QAction::triggered, this, [this] { handle([this] { NaboutClick(); }); });
}

void TfrmMain::handle(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        // An error ends the handler in which it happened; the program goes on with the next event.
    }
}

void TfrmMain::FormCreate()
{
    QMetaObject::invokeMethod(this, [this] { handle([this] { msgCreate(); }); }, Qt::QueuedConnection);
}

bool TfrmMain::startedBySession() const
{
    return m_arguments.size() > 1 && m_arguments.at(1) == QStringLiteral("registry");
}

void TfrmMain::msgCreate()
{
    m_serviceAddress = QString::fromStdString(configuredServiceAddress(m_registry));
    startUpdateAgent();
    if (startedBySession())
        hideOrMinimise();
    Nplay->setChecked(true);
}

void TfrmMain::hideOrMinimise()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void TfrmMain::btnCloseClick() { hideOrMinimise(); }

void TfrmMain::TrayIcon1DblClick()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::NnextClick() {}

void TfrmMain::NplayClick() {}

void TfrmMain::NcloseClick() { close(); }

void TfrmMain::NaboutClick()
{
    // The opener needs a scheme; the site is kept as a bare host name.
    platform::ShellOpen("http://" + report::webSiteAddress());
}

void TfrmMain::FormClose() {}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        m_closing = true;
        handle([this] { FormClose(); });
    }
    event->accept();
    QApplication::quit();
}

}  // namespace app
