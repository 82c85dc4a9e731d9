// Proof that a downloaded installer is the maker's: an Ed25519 signature over the announced version
// and the installer's SHA-256, checked against a public key built into the agent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace upfetch {

using PublicKey = std::array<std::uint8_t, 32>;

// The maker's release key.
PublicKey builtInPublicKey();

// Strict standard Base64 (padding required, nothing else allowed); empty on any fault.
std::optional<std::string> decodeBase64Strict(std::string_view text);

// A key given as the Base64 text of its 32 bytes.
std::optional<PublicKey> publicKeyFromBase64(std::string_view text);

// SHA-256 of everything readable from the descriptor, from its first byte, in lower-case hex.
std::optional<std::string> sha256HexOfFile(int fd);

// The signed message: the version text, a line feed, and the installer's SHA-256 in lower-case hex.
std::string signedMessage(std::string_view version, std::string_view sha256Hex);

// True when the Base64 signature is a valid Ed25519 signature of the message under the key.
bool verifySignature(const PublicKey& key, std::string_view message, std::string_view signatureBase64);

}  // namespace upfetch
