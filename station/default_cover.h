// The picture shown for songs that bring no cover of their own.
#pragma once

#include <string>

namespace station {

// PNG bytes of a vinyl-like picture drawn in code.
std::string defaultCoverPng(int size = 300);

}  // namespace station
