// The player page's files, built into the library from station/web/.
#pragma once

#include <string_view>

namespace station::web {

std::string_view indexHtml();
std::string_view playerCss();
std::string_view playerJs();
std::string_view songHtml();
std::string_view downloadHtml();
std::string_view faviconSvg();

}  // namespace station::web
