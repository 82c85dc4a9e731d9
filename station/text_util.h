// Small text helpers shared by the station's HTML and JSON writers.
#pragma once

#include <string>
#include <string_view>

namespace station {

std::string htmlEscape(std::string_view s);
std::string asciiUpper(std::string_view s);
std::string percentEncode(std::string_view s);

}  // namespace station
