// The fast-switching player page of the soak fixture: every element the program reads, filled anew
// for each song, with the same lyric-line and channel-list markup as the built-in station.
#pragma once

#include <string>

namespace soak {

// intervalMs: time between two songs. Each song change also asks the server for /song?n=<number>,
// which is how the soak script counts songs from outside.
std::string pageHtml(int intervalMs, int coverCount);

}  // namespace soak
