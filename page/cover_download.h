// The cover picture's GET, run on a worker thread while the window goes on painting and taking input.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

namespace page {

struct CoverLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds whole{15000};
    // Far above any cover; a page cannot make the program hold an endless body in memory, and
    // what a failed transfer held is small enough to go back to the system.
    std::uint64_t maxBytes = 8u << 20;
};

// Fetches `address` with the player's plain HTTP/1.1 GET (http and https only, no redirects, any
// status outside 200..299 a failure). Returns only when the transfer has ended, processing the
// event loop meanwhile, so other handlers may run before it returns. Setting `cancel` ends the
// transfer early. Throws std::runtime_error on any failure.
QByteArray downloadCover(const QString& address, const CoverLimits& limits = {},
                         std::shared_ptr<std::atomic<bool>> cancel = {});

}  // namespace page
