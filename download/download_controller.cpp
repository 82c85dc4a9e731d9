/*
 * Creates a download window, then reads the song link's href from the hidden page and sends the
 * window to the download page derived from it.
 */
#include "download/download_controller.h"

#include "download/song_file.h"
#include "page/page_error.h"
#include "page/page_host.h"
#include "page/service_page.h"
#include "mainwindow/main_form.h"

using namespace Qt::StringLiterals;

namespace download {

DownloadController::DownloadController(mainwindow::MainForm& form, page::PageHost& wbParse,
                                       std::function<QString()> savePath, RetryPolicy retry)
    : m_wbParse(wbParse),
      m_windows(wbParse.profile(), [&form] { return form.txtSongTitle->text(); }, std::move(savePath), retry)
{
}

void DownloadController::btnDownloadClick()
{
    // The window is made before the link is checked, so a missing link leaves it open and empty.
    Tdownload* window = m_windows.create();
    const auto link = m_wbParse.ElementById(page::service::kSongLink);
    if (!link)
        throw page::PageError("the page has no song link");
    const QString songAddress = m_wbParse.ElementAttribute(*link, u"href"_s);
    window->Navigate(downloadPageAddress(songAddress));
}

}  // namespace download
