// Waiting in tests that drive a real web page: the event loop runs while a condition is awaited.
#pragma once

#include <QString>

#include <functional>

namespace page { class PageHost; }

namespace test_support {

// Processes events until `done` holds or the time is up; true when it holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Navigates the page and waits for the load to end; true when it loaded successfully.
bool navigateAndWait(page::PageHost& host, const QString& address, int timeoutMs = 30000);

}  // namespace test_support
