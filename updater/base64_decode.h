// The agent's lenient reader of its Base64 command-line arguments.
#pragma once

#include <string>
#include <string_view>

namespace upfetch {

// Drops every byte outside the alphabet and "=", reads whole groups of four ("=" is six zero bits),
// ignores a shorter final group and strips all zero bytes at the end of the result.
std::string Base64Decode(std::string_view argument);

}  // namespace upfetch
