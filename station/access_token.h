// The secret in the station's address: only a client that was handed the address may use the
// station, not every local process that can reach 127.0.0.1.
#pragma once

#include <string>
#include <string_view>

namespace station {

// 128 bits from the system's random source, as 32 lower-case hexadecimal digits.
// Throws std::system_error when the system gives no random bytes.
std::string makeAccessToken();

// Whether the request path is "/<token>" or starts with "/<token>/". The token is compared in
// constant time, so how long an answer takes tells nothing of how much of a guess was right.
bool pathCarriesToken(std::string_view path, std::string_view token);

}  // namespace station
