/*
 * Computes the statistics check code from nested MD5 digests, each produced by OpenSSL's one-shot
 * EVP_Digest and written as upper-case hex.
 */
#include "report/stats_code.h"

#include "platform/utf8.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace report {

std::string md5Hex(std::string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = platform::utf8::next(text, at);
        // Texts that differ only in non-ASCII characters map to the same ASCII string and so give
        // the same digest.
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success; any other result means no digest was written.
    if (EVP_Digest(ascii.data(), ascii.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so byte 0x3A gives "3A".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::string StatsCode(std::string_view mac, std::string_view v, std::string_view uid)
{
    // The uid goes in unhashed between two 32-digit digests, so the outer input is 64 characters
    // plus the uid.
    return md5Hex(md5Hex(mac) + std::string(uid) + md5Hex(v));
}

}  // namespace report
