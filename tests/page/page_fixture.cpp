/*
 * Fixture that gives each test a temporary folder, a shown window, a handler gate and a page host
 * made from both. Pages are written into the folder and then loaded, with a wait until each has
 * loaded. Hosts are reset before the window and gate they were built on.
 */
#include "tests/page/page_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace page::test {

void PageFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_window = std::make_unique<QWidget>();
    m_window->resize(734, 500);
    m_gate = std::make_unique<HandlerGate>();
    m_host = PageHost::createHidden(m_window.get(), m_gate.get());
    m_window->show();
}

// The old host goes first, so only one host uses the window and gate at any time.
void PageFixture::useHost(PageHost::Options options)
{
    m_host.reset();
    options.gate = m_gate.get();
    m_host = std::make_unique<PageHost>(m_window.get(), options);
    m_host->view()->setGeometry(216, -1000, 1024, 768);
    m_host->view()->show();
}

// This is the reverse of SetUp: the host refers to the window and the gate, so it is destroyed
// first and the gate last.
void PageFixture::TearDown()
{
    m_host.reset();
    m_window.reset();
    m_gate.reset();
}

QUrl PageFixture::writePage(const QString& name, const QString& html)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(html.toUtf8());
    return QUrl::fromLocalFile(path);
}

void PageFixture::open(const QString& name, const QString& html)
{
    openUrl(writePage(name, html));
}

void PageFixture::openUrl(const QUrl& url)
{
    ASSERT_TRUE(test_support::navigateAndWait(*m_host, url.toString())) << "page did not load: " << url.toString().toStdString();
}

void PageFixture::runInPage(const QString& script)
{
    m_host->webPage()->runJavaScript(script);
}

QString PageFixture::textOf(const QString& id)
{
    const auto element = m_host->ElementById(id);
    // Throws instead of dereferencing an empty result, so a missing id fails the test rather than
    // crashing it.
    if (!element)
        throw PageError("no element");
    return m_host->innerText(*element);
}

}  // namespace page::test
