// The yardstick for the whole-process figures: the least a program needs to run the service page the
// way Lumbra5 runs it (one web view, laid out off the visible area, playback without a click).
// Prints "load-finished <epoch ms> ok|failed" and "title <epoch ms> <text>" on standard output.
#include <QApplication>
#include <QDateTime>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>

namespace {

// Like the program's hidden browser, the page's console messages go nowhere.
class QuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

void printLine(const char* what, const QString& rest)
{
    std::printf("%s %lld %s\n", what, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                rest.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bench_bare_webengine URL [--quit-after-load]\n");
        return 2;
    }
    const bool quitAfterLoad = arguments.contains(QStringLiteral("--quit-after-load"));

    // A window of the main window's size holding the view where the program keeps its hidden page.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setFixedSize(734, 500);
    QWebEngineView view(&window);
    QuietPage page(QWebEngineProfile::defaultProfile(), &view);
    page.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    page.settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page.settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    view.setPage(&page);
    view.setGeometry(216, -1000, 1024, 768);
    view.show();

    QObject::connect(&page, &QWebEnginePage::loadFinished, &application, [quitAfterLoad](bool ok) {
        printLine("load-finished", ok ? QStringLiteral("ok") : QStringLiteral("failed"));
        if (quitAfterLoad)
            QCoreApplication::quit();
    });
    QObject::connect(&page, &QWebEnginePage::titleChanged, &application,
                     [](const QString& title) { printLine("title", title); });

    window.show();
    view.load(QUrl::fromUserInput(arguments.at(1)));
    return QApplication::exec();
}
