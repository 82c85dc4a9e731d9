// The main window: its life from creation to close, the deferred start-up, the notification-area
// icon and its menu. What is drawn inside it and what the handlers do live in their own subsystems.
#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace platform { class Registry; }

namespace app {

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    TfrmMain(platform::Registry& registry, QStringList arguments, QWidget* parent = nullptr);
    ~TfrmMain() override;

    void FormCreate();
    void msgCreate();
    void FormClose();
    void btnCloseClick();
    void TrayIcon1DblClick();
    void NnextClick();
    void NplayClick();
    void NcloseClick();
    void NaboutClick();

    // Runs one handler under the application's policy: an error ends that handler, silently.
    void handle(const std::function<void()>& handler);

    QSystemTrayIcon TrayIcon1;
    QMenu pmtrayIcon1;
    QAction* Nnext = nullptr;
    QAction* Nplay = nullptr;
    QAction* N1 = nullptr;
    QAction* Nclose = nullptr;
    QAction* Nabout = nullptr;
    QTimer tmrLrcStart;
    QTimer tmrHtmlDocEnd;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTrayMenu();
    bool startedBySession() const;
    // Without a notification area a hidden window could never come back, so it minimises instead.
    void hideOrMinimise();

    platform::Registry& m_registry;
    QStringList m_arguments;
    QString m_serviceAddress;
    bool m_closing = false;
};

}  // namespace app
