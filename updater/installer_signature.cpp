/*
 * Checks an installer with OpenSSL: Base64 text is decoded strictly, the file behind a descriptor
 * is hashed with SHA-256 into lower-case hex, and that hex is joined with the version into the
 * signed message. verifySignature then checks an Ed25519 signature over that message with a raw
 * 32-byte public key. Failures come back as an empty optional or false, and OpenSSL objects are
 * owned by unique_ptr deleters so early returns free them.
 */
#include "updater/installer_signature.h"

#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <unistd.h>

namespace upfetch {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

PublicKey builtInPublicKey()
{
    // Public half of the release signing key; the private half never enters the source tree.
    return *publicKeyFromBase64("LmbHf7JN5WC3OJMsbOSZgSLhtCf6t27t8lIq0+JmMEE=");
}

std::optional<std::string> decodeBase64Strict(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    // EVP_DecodeBlock writes three bytes per four characters, padding included, so the buffer has
    // room for that and the padding bytes are cut afterwards.
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock decodes '=' as zero bits, so the padding is subtracted here. For example,
    // "QQ==" decodes to length 3 with padding 2, which leaves one byte.
    std::size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    // An '=' before the trailing one or two is refused, so "QQ=A" fails.
    if (text.find('=') < text.size() - padding)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

std::optional<PublicKey> publicKeyFromBase64(std::string_view text)
{
    const std::optional<std::string> bytes = decodeBase64Strict(text);
    // A 44-character text ending in one '=' decodes to 33 - 1 = 32 bytes, the only accepted size.
    if (!bytes || bytes->size() != PublicKey{}.size())
        return std::nullopt;
    PublicKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::optional<std::string> sha256HexOfFile(int fd)
{
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    std::vector<char> buffer(1 << 16);
    off_t offset = 0;
    for (;;) {
        // pread from offset 0 hashes the whole file without moving the descriptor's own position.
        // Any negative return gives no hash, and a zero return marks the end.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1)
            return std::nullopt;
        offset += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1)
        return std::nullopt;
    // Each digest byte becomes two hex digits, high nibble first, so 0x3A gives "3a" and SHA-256
    // yields 64 characters.
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < digestLength; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

std::string signedMessage(std::string_view version, std::string_view sha256Hex)
{
    std::string message(version);
    message.push_back('\n');
    message.append(sha256Hex);
    return message;
}

bool verifySignature(const PublicKey& key, std::string_view message, std::string_view signatureBase64)
{
    const std::optional<std::string> signature = decodeBase64Strict(signatureBase64);
    // Ed25519 signatures are 64 bytes, so any other decoded length is rejected before OpenSSL is
    // involved.
    if (!signature || signature->size() != 64)
        return false;
    const std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, so the digest argument is null and EVP_DigestVerify checks
    // the whole message in one call.
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                            signature->size(), reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace upfetch
