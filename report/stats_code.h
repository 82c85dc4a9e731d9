// The check code of the statistics report, which lets the statistics server tell a real report from
// a made-up one.
#pragma once

#include <string>
#include <string_view>

namespace report {

// The MD5 digest of the text as ASCII (each character outside ASCII becomes "?"), as 32 upper-case
// hexadecimal digits.
std::string md5Hex(std::string_view utf8);

// MD5hex(MD5hex(mac) + uid + MD5hex(v)).
std::string StatsCode(std::string_view mac, std::string_view v, std::string_view uid);

}  // namespace report
