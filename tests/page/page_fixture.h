// A shown offscreen main window with the hidden page host, and fixture pages written into a
// temporary folder and opened from there.
#pragma once

#include "tests/support/page_wait.h"

#include "page/handler_gate.h"
#include "page/page_host.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace page::test {

// Runs the event loop until pred holds or the time is up; true when it held.
using test_support::waitUntil;

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the host by one made with these options (and the fixture's gate), its view placed
    // and shown as the hidden page is where windows cannot be placed.
    void useHost(PageHost::Options options);

    // Writes a page into the folder and gives its address.
    QUrl writePage(const QString& name, const QString& html);
    // Opens a page and waits until it has loaded.
    void open(const QString& name, const QString& html);
    void openUrl(const QUrl& url);
    // Runs a script in the page's own world without waiting for it.
    void runInPage(const QString& script);
    // The innerText of an element, read through the host.
    QString textOf(const QString& id);

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<HandlerGate> m_gate;
    std::unique_ptr<PageHost> m_host;
};

}  // namespace page::test
