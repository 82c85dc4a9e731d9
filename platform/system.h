// Small facilities of the operating system that the program logic asks for by their Windows names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True for a 32-bit process on a 64-bit kernel whose machine is x86_64 (or ia64).
bool IsWin64();

// Takes the session-wide lock of the given name and keeps it until the process ends.
// True when this process is the first instance, false when another holds the lock; throws
// std::system_error when the lock cannot be made or opened, which says nothing of other instances.
bool IsFirstInstance(std::string_view mutexName);

// Starts the file with the parameter text, split into arguments by the Windows command-line rules,
// without a shell and without passing any descriptor but the standard three. Result not examined.
void RunProgram(const std::filesystem::path& file, std::string_view parameters);

// The Windows command-line rules (quotes, backslashes before quotes) applied to a parameter text.
std::vector<std::string> SplitCommandLine(std::string_view parameters);

// Standard Base64 with "=" padding and no line breaks.
std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);

// UTF-8 text to the bytes of the locale's character set; characters it cannot hold become "?".
std::string ToAnsi(std::string_view utf8);
// The locale's bytes back to UTF-8.
std::string FromAnsi(std::string_view ansi);

std::filesystem::path TempFolder();

// The running executable, and its folder with a trailing separator.
std::filesystem::path ExecutablePath();
std::string ProgramFolder();

// Hardware address of the index-th non-loopback interface with a 6-byte address, in ifindex order,
// as twelve upper-case hex digits; empty when there is none.
std::string AdapterAddress(int index, const std::filesystem::path& interfacesFolder = "/sys/class/net");

// The version from the "Lumbra" ELF note of the file as "a.b.c.d"; "0.0.0.0" when it has none.
std::string FileVersionText(const std::filesystem::path& file);

}  // namespace platform
