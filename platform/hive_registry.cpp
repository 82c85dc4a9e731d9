// The registry over hive files, with the Run value and the Shell Folders key mounted on XDG facilities.
#include "platform/registry.h"

#include "platform/desktop_entry.h"
#include "platform/hive_file.h"
#include "platform/reg_format.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// This value is never stored in the hive; it is read from and written to a desktop entry file in
// autostartDir.
constexpr std::string_view runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view runValue = "Lumbra";
// Values under this key come from m_locations.userDir and are never written.
constexpr std::string_view shellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct ShellFolder {
    std::string_view valueName;
    std::string_view xdgName;
};
// Maps each value name to the user-folder name passed to userDir; the lookup ignores case.
constexpr std::array<ShellFolder, 6> shellFolders{{
    {"Personal", "DOCUMENTS"},
    {"My Music", "MUSIC"},
    {"My Pictures", "PICTURES"},
    {"My Video", "VIDEOS"},
    {"Desktop", "DESKTOP"},
    {"Templates", "TEMPLATES"},
}};

// Both names go through Hive::normalizePath and case folding, so differences in case do not
// matter.
bool sameName(std::string_view a, std::string_view b)
{
    return text::foldCase(reg::Hive::normalizePath(a)) == text::foldCase(reg::Hive::normalizePath(b));
}

// True when `path` names `key` or one of its parents.
bool coversKey(std::string_view path, std::string_view key)
{
    // Only `path` is normalized; `key` is compared as it is given. The backslash check makes
    // "Software" cover a key under it, while "Soft" does not.
    const auto p = text::foldCase(reg::Hive::normalizePath(path));
    const auto k = text::foldCase(key);
    return !p.empty() && (p == k || k.starts_with(p + '\\'));
}

// `why` names the file and the reason, so the user can tell what to mend.
RegistryError writeFailure(std::string_view valueName, const std::string& why = {})
{
    std::string message = "Failed to set data for '" + std::string(valueName) + "'";
    if (!why.empty())
        message += ": " + why;
    return RegistryError(message);
}

// A key path or value name with a line break would break the file's lines; it is refused, never
// written half.
bool namesFit(std::string_view keyPath, std::string_view valueName)
{
    if (reg::fitsRegFile(keyPath) && reg::fitsRegFile(valueName))
        return true;
    std::cerr << "registry: a key or value name holds a line break or NUL, which a .reg file cannot hold; "
                 "not written\n";
    return false;
}

class HiveRegistry final : public Registry {
public:
    explicit HiveRegistry(RegistryLocations locations) : m_locations(std::move(locations)) {}

    // When the key is missing, update creates it and returns true, so the file is written only in
    // that case. A present key is left unchanged and just yields its value. The Run value comes
    // from the autostart file, even though its key now exists in the hive. A found value that is
    // not text throws.
    ReadResult RegReadString(RootKey root, std::string_view keyPath, std::string_view valueName) override
    {
        std::lock_guard guard(m_mutex);
        if (isShellFolders(root, keyPath))
            return {true, shellFolder(valueName)};
        ReadResult result;
        if (!reg::fitsRegFile(keyPath))
            return result;  // no such key can exist, and none can be made
        std::optional<reg::Value> found;
        result.opened = update(root, [&](reg::Hive& hive) {
            const bool missing = !hive.exists(keyPath);
            if (missing)
                hive.create(keyPath);
            else if (const auto* key = hive.find(keyPath))
                if (const auto* value = key->find(valueName))
                    found = *value;
            return missing;
        });
        if (isAutostart(root, keyPath, valueName))
            return {result.opened, autostartCommand().value_or(std::string())};
        if (found) {
            auto text = reg::textOf(*found);
            if (!text)
                throw RegistryError("Invalid data type for '" + std::string(valueName) + "'");
            result.text = std::move(*text);
        }
        return result;
    }

    bool RegWriteString(RootKey root, std::string_view keyPath, std::string_view valueName,
                        std::string_view text) override
    {
        std::lock_guard guard(m_mutex);
        if (isShellFolders(root, keyPath))
            throw writeFailure(valueName);
        if (!namesFit(keyPath, valueName))
            throw writeFailure(valueName);
        // The hive still gets the Run key so later reads find it opened. The command goes to the
        // autostart file, and empty text removes that file.
        if (isAutostart(root, keyPath, valueName)) {
            const bool opened = ensureKey(root, keyPath);
            if (!opened || !writeAutostart(text))
                throw writeFailure(valueName);
            // ensureKey is true whenever the hive could be read and written, whether or not the
            // key was new.
            return opened;
        }
        return writeValue(root, keyPath, reg::makeText(std::string(valueName), text));
    }

    bool RegWriteInteger(std::uint32_t number, std::string_view valueName, std::string_view keyPath,
                         RootKey root) override
    {
        std::lock_guard guard(m_mutex);
        // Shell Folders and the Run value cannot hold an integer, so both are refused, as are
        // names that do not fit.
        if (isShellFolders(root, keyPath) || isAutostart(root, keyPath, valueName) || !namesFit(keyPath, valueName))
            throw writeFailure(valueName);
        return writeValue(root, keyPath, reg::makeDword(std::string(valueName), number));
    }

    void RegDeleteKey(RootKey root, std::string_view keyPath) override
    {
        std::lock_guard guard(m_mutex);
        if (reg::Hive::normalizePath(keyPath).empty())
            return;  // the root itself cannot be deleted
        // Deleting the Run key or any key above it also removes the autostart file, since that
        // value lives outside the hive.
        if (root == RootKey::CurrentUser && coversKey(keyPath, runKey))
            removeAutostart();
        // Failures here are only reported, never thrown.
        update(root, [&](reg::Hive& hive) { return hive.remove(keyPath); });
    }

    void RegDeleteValue(RootKey root, std::string_view keyPath, std::string_view valueName) override
    {
        std::lock_guard guard(m_mutex);
        if (isShellFolders(root, keyPath))
            return;
        if (isAutostart(root, keyPath, valueName)) {
            removeAutostart();
            return;
        }
        update(root, [&](reg::Hive& hive) {
            auto* key = hive.find(keyPath);
            return key && key->remove(valueName);
        });
    }

    std::string ShellFolderPath(std::string_view folderName) override
    {
        std::lock_guard guard(m_mutex);
        return shellFolder(folderName);
    }

    // Reads without creating anything. A missing key gives nullopt, and a missing value in a
    // present key gives an empty string. For the Run value, the autostart command wins; an empty
    // string is returned when only the key exists.
    std::optional<std::string> ReadValueAsTypedText(RootKey root, std::string_view keyPath,
                                                    std::string_view valueName) override
    {
        std::lock_guard guard(m_mutex);
        if (isShellFolders(root, keyPath))
            return shellFolder(valueName);
        const auto hive = hive::readHive(hiveFile(root), rootName(root), problemSink());
        if (isAutostart(root, keyPath, valueName)) {
            auto command = autostartCommand();
            if (!command && !hive.exists(keyPath))
                return std::nullopt;
            return command.value_or(std::string());
        }
        if (!hive.exists(keyPath))
            return std::nullopt;
        const auto* key = hive.find(keyPath);
        const auto* value = key ? key->find(valueName) : nullptr;
        return value ? typedText(*value) : std::string();
    }

private:
    // Text types come back as their text. A four-byte DWORD comes back little-endian as "dword:"
    // with eight hex digits, so bytes 01 00 00 00 give "dword:00000001". Anything else becomes
    // "hex:" with comma-separated bytes.
    static std::string typedText(const reg::Value& value)
    {
        if (auto text = reg::textOf(value))
            return *text;
        char buffer[16];
        if (value.type == reg::REG_DWORD && value.data.size() == 4) {
            const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                         (static_cast<std::uint32_t>(value.data[3]) << 24);
            std::snprintf(buffer, sizeof buffer, "%08X", number);
            return std::string("dword:") + buffer;
        }
        std::string out = "hex:";
        for (std::size_t i = 0; i < value.data.size(); ++i) {
            std::snprintf(buffer, sizeof buffer, i ? ",%02X" : "%02X", value.data[i]);
            out += buffer;
        }
        return out;
    }

    bool update(RootKey root, const std::function<bool(reg::Hive&)>& change, std::string* failure = nullptr)
    {
        return hive::updateHive(hiveFile(root), rootName(root), change, problemSink(), failure);
    }

    // Every call re-reads the hive; what the reader noticed is told once, not on every call.
    hive::ProblemSink problemSink()
    {
        return [this](const fs::path& file, std::string_view problem) {
            // A rewrite moves lines, so the line number is no part of what makes a problem new.
            std::string_view what = problem;
            if (what.starts_with("line "))
                what.remove_prefix(std::min(what.size(), what.find(": ") + 2));
            const std::string seen = file.string() + ": " + std::string(what);
            if (m_reported.size() < 1000 && m_reported.insert(seen).second)
                std::cerr << "registry: " << file.string() << ": " << problem << '\n';
        };
    }

    const fs::path& hiveFile(RootKey root) const
    {
        // Any root other than CurrentUser maps to the machine hive.
        return root == RootKey::CurrentUser ? m_locations.userHive : m_locations.machineHive;
    }

    static std::string rootName(RootKey root)
    {
        return root == RootKey::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    }

    static bool isShellFolders(RootKey root, std::string_view keyPath)
    {
        return root == RootKey::CurrentUser && sameName(keyPath, shellFoldersKey);
    }

    static bool isAutostart(RootKey root, std::string_view keyPath, std::string_view valueName)
    {
        return root == RootKey::CurrentUser && sameName(keyPath, runKey) &&
               text::foldCase(valueName) == text::foldCase(runValue);
    }

    std::string shellFolder(std::string_view valueName) const
    {
        // Empty when no userDir is set or the name is not one of the shell folders.
        if (!m_locations.userDir)
            return {};
        for (const auto& folder : shellFolders)
            if (text::foldCase(folder.valueName) == text::foldCase(valueName))
                return m_locations.userDir(folder.xdgName);
        return {};
    }

    bool ensureKey(RootKey root, std::string_view keyPath)
    {
        // Returns false from the change so an existing key causes no rewrite.
        return update(root, [&](reg::Hive& hive) {
            if (hive.exists(keyPath))
                return false;
            hive.create(keyPath);
            return true;
        });
    }

    bool writeValue(RootKey root, std::string_view keyPath, reg::Value value)
    {
        // The name is copied before `value` is moved into the hive, so the error message can still
        // use it.
        const std::string name = value.name;
        std::string why;
        const bool written = update(root, [&](reg::Hive& hive) {
            hive.create(keyPath).set(std::move(value));
            return true;
        }, &why);
        if (!written)
            throw writeFailure(name, why);
        return true;
    }

    fs::path autostartFile() const { return m_locations.autostartDir / "Lumbra.desktop"; }

    // A missing or unreadable file gives nullopt, as does a file without a usable Exec line.
    std::optional<std::string> autostartCommand() const
    {
        std::ifstream file(autostartFile(), std::ios::binary);
        if (!file)
            return std::nullopt;
        std::ostringstream content;
        content << file.rdbuf();
        return desktop_entry::commandFromFile(content.str());
    }

    bool writeAutostart(std::string_view command)
    {
        // An empty command means no autostart: the file is removed, and that counts as success.
        if (command.empty()) {
            removeAutostart();
            return true;
        }
        std::error_code error;
        fs::create_directories(m_locations.autostartDir, error);
        return !error && hive::writeFileAtomically(autostartFile(), desktop_entry::fileForCommand(command));
    }

    void removeAutostart()
    {
        std::error_code error;
        fs::remove(autostartFile(), error);
        if (error)
            std::cerr << "registry: " << autostartFile().string() << " cannot be removed: " << error.message() << '\n';
    }

    RegistryLocations m_locations;
    std::mutex m_mutex;
    // Problems already told, keyed as in problemSink; guarded by m_mutex like every other member
    // use.
    std::set<std::string> m_reported;
};

}  // namespace

std::unique_ptr<Registry> makeHiveRegistry(RegistryLocations locations)
{
    return std::make_unique<HiveRegistry>(std::move(locations));
}

}  // namespace platform
