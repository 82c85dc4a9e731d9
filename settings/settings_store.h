// The settings kept in the user's hive: what start-up reads, and the writes that OK makes, in its order.
#pragma once

#include "platform/registry.h"

#include <QString>

#include <filesystem>

namespace settings {

// The panel's pending choices that are not held by its controls.
struct TSets {
    bool isAuto = false;
    QString img;
};

struct StoredText {
    bool opened = false;  // whether the key could be opened or created
    QString text;
};

struct ProxyFields {
    QString address;
    QString port;
    QString user;
    QString password;
};

// Everything start-up takes from the hive.
struct StoredSettings {
    bool isAuto = false;
    StoredText background;
    StoredText savePath;         // the stored text; see downloadFolder() for the folder to use
    QString documentsFolder;     // the user's documents folder
    ProxyFields proxy;           // password: only a value brought over from another system
    bool proxyKeyOpened = false;

    // The stored folder, else the documents folder.
    QString downloadFolder() const { return savePath.text.isEmpty() ? documentsFolder : savePath.text; }
};

// Reads never throw: a value that cannot be read as text is said on stderr and counts as missing,
// so one bad value costs only itself. Writes throw platform::RegistryError at the first that fails.
class SettingsStore {
public:
    explicit SettingsStore(platform::Registry& registry) : m_registry(registry) {}

    StoredSettings load();

    // Writes "<executable> registry" as the start-with-session entry, or removes the entry.
    void writeAutoStart(bool isAuto, const std::filesystem::path& executable);
    void writeAppearance(const QString& img, const QString& saveFolder);
    // With proxy use on, the address, port and user as typed; the password never goes into the hive,
    // and one left there from elsewhere is removed. With proxy use off the whole proxy key goes.
    void writeProxy(bool useProxy, const ProxyFields& fields);
    // Removes a password brought over from another system once the secret service holds it.
    void forgetStoredPassword();

private:
    StoredText read(std::string_view keyPath, std::string_view valueName);

    platform::Registry& m_registry;
};

}  // namespace settings
