/*
 * Exercises two desktop helpers through Qt. ShellOpen must pass a URL unchanged to
 * QDesktopServices, which here routes it to a handler registered for a made-up scheme.
 * DialogFolderChooser must show a QFileDialog with the given title and folder, and a timer answers
 * that dialog the way a user would.
 */
#include "platform/desktop.h"

#include "tests/platform/temp_folder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Receives each URL through a slot named by a string, so the class needs Q_OBJECT and the moc
// output included at the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void take(const QUrl& url) { urls.append(url); }
};

TEST(ShellOpen, HandsTheAddressOverUnchanged)
{
    UrlCatcher catcher;
    // The handler is registered for this scheme only and removed right after the call, so no other
    // scheme's handling is touched.
    QDesktopServices::setUrlHandler(QStringLiteral("lumbratest"), &catcher, "take");
    ShellOpen("lumbratest://host/share?title=%E5%B0%8F&x=1");
    QDesktopServices::unsetUrlHandler(QStringLiteral("lumbratest"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // The encoded form is compared, so the percent escapes must arrive as given: neither decoded
    // nor escaped a second time.
    EXPECT_EQ(catcher.urls[0].toEncoded().toStdString(), "lumbratest://host/share?title=%E5%B0%8F&x=1");
}

// Answers the dialog once it shows, the way a user would.
void answerDialog(bool accept, QString* seenTitle, QString* seenFolder)
{
    // Polls every 50 ms until a file dialog is the active modal widget, because choose() blocks
    // inside the dialog, and only queued timers run meanwhile; it must therefore be armed before
    // choose() is called.
    QTimer::singleShot(50, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerDialog(accept, seenTitle, seenFolder);
            return;
        }
        *seenTitle = dialog->windowTitle();
        *seenFolder = dialog->directory().absolutePath();
        QDialog* asDialog = dialog;  // accept() is public there
        accept ? asDialog->accept() : asDialog->reject();
    });
}

TEST(DialogFolderChooser, ShowsTitleAndFolderAndTellsCancel)
{
    testing::TempFolder folder;
    // A non-ASCII folder name checks that the path survives the conversions between std::string
    // and QString.
    std::filesystem::create_directories(folder / "音乐");
    const auto start = (folder / "音乐").string();
    DialogFolderChooser chooser;
    QString title;
    QString shown;

    answerDialog(true, &title, &shown);
    // Accepted without a change, the chooser returns the folder it opened in.
    EXPECT_EQ(chooser.choose("选择音乐文件下载目录", start), start);
    EXPECT_EQ(title.toStdString(), "选择音乐文件下载目录");
    EXPECT_EQ(shown.toStdString(), start);

    answerDialog(false, &title, &shown);
    // A rejected dialog gives nullopt, not the starting folder.
    EXPECT_EQ(chooser.choose("x", start), std::nullopt);
}

}  // namespace
}  // namespace platform

#include "desktop_test.moc"
