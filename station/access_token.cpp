#include "station/access_token.h"

#include <openssl/crypto.h>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <system_error>

namespace station {

std::string makeAccessToken()
{
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // Blocks only until the kernel's pool is first seeded, which is long past once a desktop runs.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "no random bytes for the station's address");
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr std::string_view kDigits = "0123456789abcdef";
    std::string token;
    token.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        token.push_back(kDigits[b >> 4]);
        token.push_back(kDigits[b & 0x0f]);
    }
    return token;
}

bool pathCarriesToken(std::string_view path, std::string_view token)
{
    // Only the length is looked at before the comparison, and every token has the same length.
    if (token.empty() || path.size() < token.size() + 1 || path.front() != '/')
        return false;
    if (path.size() > token.size() + 1 && path[token.size() + 1] != '/')
        return false;
    return CRYPTO_memcmp(path.data() + 1, token.data(), token.size()) == 0;
}

}  // namespace station
