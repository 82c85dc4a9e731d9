#include "app/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

#include "app/service_address.h"
#include "app/update_agent.h"
#include "assets/pictures.h"
#include "page/page_host.h"
#include "platform/desktop.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "report/endpoints.h"
#include "report/report_threads.h"
#include "report/share_links.h"
#include "report/ui/secondary_click.h"
#include "scene/scene_view.h"
#include "station/station.h"

namespace app {

TfrmMain::TfrmMain(platform::Registry& registry, QStringList arguments, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      m_registry(registry),
      m_arguments(std::move(arguments)),
      m_main(mainwindow::loadMainScene()),
      m_transitions(m_main->form),
      m_feedback(m_main->form),
      m_share(m_main->form, m_transitions, [](std::string_view address) { platform::ShellOpen(address); })
{
    setWindowTitle(QStringLiteral("Lumbra5"));
    setWindowIcon(lumbra::assets::programIcon());
    setFixedSize(734, 500);
    scene::SceneView::makeTranslucentFrameless(*this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_view = new scene::SceneView(m_main->scene, this);
    m_view->setGeometry(rect());
    // The form has no secondary-click event; the view hands this one button's right click over.
    new report::SecondaryClick(*m_view, *m_main->form.btnFmPlay_Suggest,
                               [this] { handle([this] { m_feedback.btnFmPlay_SuggestContextClick(); }); });
    m_wbParse = page::PageHost::createHidden(this, &m_gate);
    m_pageProxy.attach(m_wbParse->webPage());
    m_settings = std::make_unique<settings::SettingsPanel>(
        m_main->form,
        settings::SettingsPanel::Services{m_registry, m_vault, m_pageProxy, m_folders, m_transitions,
                                          QString::fromStdString(platform::ProgramFolder()), platform::ExecutablePath()});

    tmrLrcStart.setInterval(500);
    tmrHtmlDocEnd.setInterval(1000);

    bindFormHandlers();
    buildTrayMenu();
    TrayIcon1.setIcon(lumbra::assets::programIcon());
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

void TfrmMain::bindFormHandlers()
{
    auto& t = m_transitions;
    auto& feedback = m_feedback;
    auto& share = m_share;
    m_handlers = {
        {QStringLiteral("btnFmPlay_SuggestClick"), [&feedback] { feedback.btnFmPlay_SuggestClick(); }},
        {QStringLiteral("mmoNoEnterFocus"), [&feedback] { feedback.mmoNoEnterFocus(); }},
        {QStringLiteral("mmoNoKillFocus"), [&feedback] { feedback.mmoNoKillFocus(); }},
        {QStringLiteral("btn_qqClick"), [&share] { share.btn_qqClick(); }},
        {QStringLiteral("btn_qzoneClick"), [&share] { share.btn_qzoneClick(); }},
        {QStringLiteral("btn_renrenClick"), [&share] { share.btn_renrenClick(); }},
        {QStringLiteral("btn_t_sinaClick"), [&share] { share.btn_t_sinaClick(); }},
        {QStringLiteral("btn_t_weiboClick"), [&share] { share.btn_t_weiboClick(); }},
        {QStringLiteral("btnCloseClick"), [this] { btnCloseClick(); }},
        {QStringLiteral("btnFmPlay_SetClick"), [&t] { t.btnFmPlay_SetClick(); }},
        {QStringLiteral("btnltFmPlayTop_ReturnClick"), [&t] { t.btnltFmPlayTop_ReturnClick(); }},
        {QStringLiteral("btnFmListTop_ReturnClick"), [&t] { t.btnFmListTop_ReturnClick(); }},
        {QStringLiteral("lbSetLeft_SkinClick"), [&t] { t.lbSetLeft_SkinClick(); }},
        {QStringLiteral("lbSetLeft_NormalClick"), [&t] { t.lbSetLeft_NormalClick(); }},
        {QStringLiteral("lbSetLeft_NetWorkClick"), [&t] { t.lbSetLeft_NetWorkClick(); }},
        {QStringLiteral("btn_share_slideMouseEnter"), [&t] { t.btn_share_slideMouseEnter(); }},
    };
    scene::HandlerMap map;
    for (auto it = m_handlers.cbegin(); it != m_handlers.cend(); ++it) {
        std::function<void()> handler = it.value();
        map.insert(it.key(), [this, handler](scene::Element&) { handle(handler); });
    }
    // The settings panel's handlers take their sender (the clicked swatch); form elements live as
    // long as the window, so a deferred handler may keep the reference.
    const scene::HandlerMap settingsHandlers = m_settings->handlers();
    for (auto it = settingsHandlers.cbegin(); it != settingsHandlers.cend(); ++it) {
        scene::Handler handler = it.value();
        map.insert(it.key(), [this, handler](scene::Element& sender) { handle([handler, &sender] { handler(sender); }); });
    }
    m_unboundHandlers = scene::bindHandlers(*m_main->scene.root(), m_main->handlers, map);
}

void TfrmMain::buildTrayMenu()
{
    Nnext = pmtrayIcon1.addAction(QStringLiteral("切歌"));
    Nplay = pmtrayIcon1.addAction(QStringLiteral("播放"));
    Nplay->setCheckable(true);
    N1 = pmtrayIcon1.addSeparator();
    Nclose = pmtrayIcon1.addAction(QStringLiteral("退出"));
    Nabout = pmtrayIcon1.addAction(QStringLiteral("关于"));
    connect(Nnext, &QAction::triggered, this, [this] { handle([this] { NnextClick(); }); });
    connect(Nplay, &QAction::triggered, this, [this] {
        // The check mark shows the play state; only the play state's change may flip it.
        Nplay->setChecked(!Nplay->isChecked());
        handle([this] { NplayClick(); });
    });
    connect(Nclose, &QAction::triggered, this, [this] { handle([this] { NcloseClick(); }); });
    connect(Nabout, &QAction::triggered, this, [this] { handle([this] { NaboutClick(); }); });
}

void TfrmMain::handle(std::function<void()> handler)
{
    m_gate.run(std::move(handler));
}

void TfrmMain::FormCreate()
{
    QMetaObject::invokeMethod(this, [this] { handle([this] { msgCreate(); }); }, Qt::QueuedConnection);
}

bool TfrmMain::startedBySession() const
{
    return m_arguments.size() > 1 && m_arguments.at(1) == QStringLiteral("registry");
}

void TfrmMain::navigateToService()
{
    QString address = QString::fromStdString(configuredServiceAddress(m_registry));
    if (address.isEmpty()) {
        m_station = std::make_unique<station::Station>();
        address = QString::fromStdString(m_station->url());
    }
    m_wbParse->Navigate(address);
}

void TfrmMain::msgCreate()
{
    navigateToService();
    startUpdateAgent();
    if (startedBySession())
        hideOrMinimise();
    m_settings->InitSet();
    report::TSendTJMessage::Create();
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
    platform::ShellOpen(report::webAddressToOpen(report::webSiteAddress()));
}

void TfrmMain::FormClose() {}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        m_closing = true;
        tmrLrcStart.stop();
        tmrHtmlDocEnd.stop();
        handle([this] { FormClose(); });
    }
    event->accept();
    QApplication::quit();
}

}  // namespace app
