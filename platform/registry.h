// The registry operations of the program, over hive files in the .reg text format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

enum class RootKey { CurrentUser, LocalMachine };

// A registry call that failed (a write that did not land, a non-text value read as text).
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each call opens the key, does one thing and closes it again; opening for a read or a write
// creates a missing key. Texts are UTF-8. Safe to call from any thread.
class Registry {
public:
    virtual ~Registry() = default;

    struct ReadResult {
        bool opened = false;  // whether the key could be opened or created
        std::string text;     // empty when the value is missing
    };
    // Throws RegistryError when the value exists with a type that is not text.
    virtual ReadResult RegReadString(RootKey root, std::string_view keyPath, std::string_view valueName) = 0;
    // Returns whether the key opened; throws RegistryError when the value could not be written.
    virtual bool RegWriteString(RootKey root, std::string_view keyPath, std::string_view valueName,
                                std::string_view text) = 0;
    // Throws RegistryError with the text "Failed to set data for '<valueName>'" when the write fails.
    virtual bool RegWriteInteger(std::uint32_t number, std::string_view valueName, std::string_view keyPath,
                                 RootKey root) = 0;
    // Deletes the key with all its subkeys; a missing key is no error.
    virtual void RegDeleteKey(RootKey root, std::string_view keyPath) = 0;
    // Deletes one value; a missing value is no error.
    virtual void RegDeleteValue(RootKey root, std::string_view keyPath, std::string_view valueName) = 0;
    // The named value of "\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders", or empty.
    virtual std::string ShellFolderPath(std::string_view folderName) = 0;
    // Reads a value without creating its key: nullopt when the key does not exist, empty when the value
    // is missing, else its text form: text as stored for REG_SZ/REG_EXPAND_SZ, "dword:" + 8 upper-case
    // hex digits for REG_DWORD, "hex:" + upper-case bytes joined by "," for every other type.
    virtual std::optional<std::string> ReadValueAsTypedText(RootKey root, std::string_view keyPath,
                                                            std::string_view valueName) = 0;
};

// Where the hives and the mounted keys live.
struct RegistryLocations {
    std::filesystem::path userHive;      // $XDG_CONFIG_HOME/lumbra/user.reg
    std::filesystem::path machineHive;   // $LUMBRA_MACHINE_HIVE, else $XDG_CONFIG_HOME/lumbra/machine.reg
    std::filesystem::path autostartDir;  // $XDG_CONFIG_HOME/autostart
    // Answers an XDG user directory by its xdg-user-dir name ("DOCUMENTS", "MUSIC"); empty when unknown.
    std::function<std::string(std::string_view)> userDir;
};

// The locations of this user's session, from the environment.
RegistryLocations defaultRegistryLocations();

std::unique_ptr<Registry> makeHiveRegistry(RegistryLocations locations);

}  // namespace platform
