// Shows the player panel in a borderless window of its own, with the hover popups bound as the program
// binds them, so a person or a script can check where the popup windows open under any compositor.
// Prints one "expect <name> <x> <y> <w> <h>" line per popup (its place relative to the main window)
// and one "element <name> <x> <y> <w> <h>" line per element that opens one; then one
// "shown <name> window|inside <x> <y> <w> <h>" line per popup opened, "inside" when it is drawn in
// the main window (then at that place in it). --open-all opens them one after another by itself.
//   popup_probe <program folder> [--open-all] [--quit-after=<ms>]
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "mainwindow/main_scene.h"
#include "mainwindow/panel_transitions.h"
#include "scene/scene_view.h"

using namespace mainwindow;

namespace {

// Where a popup opens beside its target, relative to the main window, as the view places it.
QRectF expectedPlace(const scene::Popup& popup, const scene::Element& root)
{
    const scene::Element* target = popup.placementTarget();
    const QPointF t = target ? target->mapTo(&root, QPointF()) : QPointF();
    const QSizeF ts = target ? QSizeF(target->width(), target->height()) : QSizeF();
    QPointF at;
    switch (popup.placement()) {
    case scene::Placement::Right: at = {t.x() + ts.width(), t.y()}; break;
    case scene::Placement::Top: at = {t.x(), t.y() - popup.height()}; break;
    case scene::Placement::Bottom: at = {t.x(), t.y() + ts.height()}; break;
    case scene::Placement::Center: at = {t.x() + ts.width() / 2 - popup.width() / 2, t.y() + ts.height()}; break;
    }
    at.rx() += popup.horizontalOffset();
    return {at, QSizeF(popup.width(), popup.height())};
}

void printExpected(const scene::Popup& popup, const scene::Element& root)
{
    const QRect r = expectedPlace(popup, root).toRect();
    std::printf("expect %s %d %d %d %d\n", qPrintable(popup.name()), r.x(), r.y(), r.width(), r.height());
    std::fflush(stdout);
}

void printShown(const scene::SceneView& view, const scene::Popup& popup)
{
    const QWidget* w = view.popupWindow(popup);
    if (!w) {
        std::printf("shown %s none\n", qPrintable(popup.name()));
    } else {
        const QRect r(w->isWindow() ? w->pos() : w->mapTo(view.window(), QPoint()), w->size());
        std::printf("shown %s %s %d %d %d %d\n", qPrintable(popup.name()), w->isWindow() ? "window" : "inside", r.x(),
                    r.y(), r.width(), r.height());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [--open-all] [--quit-after=<ms>]\n", argv[0]);
        return 2;
    }
    bool openAll = false;
    int quitAfter = 0;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--open-all")
            openAll = true;
        else if (arg.startsWith(u"--quit-after="))
            quitAfter = arg.mid(13).toInt();
    }

    auto main = loadMainScene();
    MainForm& f = main->form;
    loadSkin(f, QString::fromLocal8Bit(argv[1]) + u'/');
    for (scene::Rectangle* p : {f.pnlMain, f.pnSet, f.pnFmList})
        p->setVisible(false);
    f.pnFmPlay->setVisible(true);
    f.pnFmPlay->setX(0);
    const scene::Element& root = *main->scene.root();

    PanelTransitions transitions(f);
    scene::SceneView* view = nullptr;
    // Reports where a popup opened once its window is up.
    auto reportShown = [&view](const scene::Popup* popup) {
        QTimer::singleShot(700, [&view, popup] { printShown(*view, *popup); });
    };
    auto openFeedback = [&f, reportShown] {
        // The popup runs its own loop until a button closes it; start it from the event loop.
        QTimer::singleShot(0, [&f, reportShown] {
            if (f.MessagePopup1->isOpen())
                return;
            reportShown(f.MessagePopup1);
            f.MessagePopup1->showModal();
        });
    };
    const scene::HandlerMap handlers{
        {QStringLiteral("btnFmPlay_VolumeMouseEnter"),
         [&f, reportShown](scene::Element&) {
             if (f.vgpPopvolume->isOpen())
                 return;
             f.vgpPopvolume->open();
             reportShown(f.vgpPopvolume);
         }},
        {QStringLiteral("btn_share_slideMouseEnter"),
         [&f, &transitions, reportShown](scene::Element&) {
             const bool wasOpen = f.vgpShare->isOpen();
             transitions.btn_share_slideMouseEnter();
             if (!wasOpen)
                 reportShown(f.vgpShare);
         }},
        {QStringLiteral("btnFmPlay_SuggestClick"), [&openFeedback](scene::Element&) { openFeedback(); }},
    };
    scene::bindHandlers(*main->scene.root(), main->handlers, handlers);

    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("Lumbra5 popup probe"));
    window.setFixedSize(734, 500);
    scene::SceneView::makeTranslucentFrameless(window);
    view = new scene::SceneView(main->scene, &window);
    view->setGeometry(window.rect());
    window.show();

    for (const scene::Element* e : {static_cast<scene::Element*>(f.btnFmPlay_Volume), static_cast<scene::Element*>(f.btn_share_slide),
                                    static_cast<scene::Element*>(f.btnFmPlay_Suggest)}) {
        const QRect r = QRectF(e->mapTo(&root, QPointF()), QSizeF(e->width(), e->height())).toRect();
        std::printf("element %s %d %d %d %d\n", qPrintable(e->name()), r.x(), r.y(), r.width(), r.height());
    }
    for (const scene::Popup* popup : {static_cast<scene::Popup*>(f.vgpPopvolume), static_cast<scene::Popup*>(f.vgpShare),
                                      static_cast<scene::Popup*>(f.MessagePopup1)})
        printExpected(*popup, root);

    if (openAll) {
        // One after another, each while the ones before it are still open or just closed, as a user would.
        QTimer::singleShot(1500, [&f, reportShown] {
            f.vgpPopvolume->open();
            reportShown(f.vgpPopvolume);
        });
        QTimer::singleShot(3000, [&f, &handlers] {
            f.vgpPopvolume->close();
            handlers.value(QStringLiteral("btn_share_slideMouseEnter"))(*f.btn_share_slide);
        });
        QTimer::singleShot(4500, [&f, openFeedback] {
            f.vgpShare->close();
            openFeedback();
        });
        QTimer::singleShot(6000, [] { std::printf("opened all\n"); std::fflush(stdout); });
    }
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, [&f] {
            if (f.MessagePopup1->isOpen())
                f.MessagePopup1->closeWithResult(0);
            QTimer::singleShot(0, qApp, &QApplication::quit);
        });
    return application.exec();
}
