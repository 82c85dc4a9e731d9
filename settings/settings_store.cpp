/*
 * Reads and writes the program's settings under the current user's hive through
 * platform::Registry, taking every path from settings::keys. load() gathers all values into a
 * StoredSettings through read(), which turns a RegistryError into an empty value so that one bad
 * value costs only itself. The write methods let errors through, so the caller stops at the first
 * failed write.
 */
#include "settings/settings_store.h"

#include "settings/settings_keys.h"

#include <iostream>

namespace settings {
namespace {

using platform::RootKey;

// These two helpers convert between QString and the registry layer's std::string as UTF-8.
std::string utf8(const QString& text) { return text.toStdString(); }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

StoredText SettingsStore::read(std::string_view keyPath, std::string_view valueName)
{
    try {
        const auto result = m_registry.RegReadString(RootKey::CurrentUser, keyPath, valueName);
        return {result.opened, fromUtf8(result.text)};
    } catch (const platform::RegistryError& error) {
        // The value exists, so its key opened; the other settings are read as usual.
        std::cerr << "settings: HKEY_CURRENT_USER\\" << keyPath << " \"" << valueName << "\" is ignored: "
                  << error.what() << '\n';
        return {true, {}};
    }
}

StoredSettings SettingsStore::load()
{
    StoredSettings stored;
    // The entry is a file of the session's autostart folder: it counts whenever it can be read,
    // whether or not the hive could record the key.
    stored.isAuto = !read(keys::runKey, keys::runValue).text.isEmpty();
    stored.background = read(keys::lumbraKey, keys::backgroundValue);
    stored.savePath = read(keys::lumbraKey, keys::savePathValue);
    stored.documentsFolder = fromUtf8(m_registry.ShellFolderPath(keys::documentsFolder));
    const auto address = read(keys::proxyKey, keys::proxyAddressValue);
    // Only the address read decides proxyKeyOpened; the other proxy values sit under the same key.
    stored.proxyKeyOpened = address.opened;
    stored.proxy.address = address.text;
    stored.proxy.port = read(keys::proxyKey, keys::proxyPortValue).text;
    stored.proxy.user = read(keys::proxyKey, keys::proxyUserValue).text;
    stored.proxy.password = read(keys::proxyKey, keys::proxyPasswordValue).text;
    return stored;
}

void SettingsStore::writeAutoStart(bool isAuto, const std::filesystem::path& executable)
{
    // For example, the executable "/opt/app/bin/app" gives the entry "/opt/app/bin/app registry",
    // because runArgument starts with a blank.
    if (isAuto)
        m_registry.RegWriteString(RootKey::CurrentUser, keys::runKey, keys::runValue,
                                  executable.string() + std::string(keys::runArgument));
    else
        m_registry.RegDeleteValue(RootKey::CurrentUser, keys::runKey, keys::runValue);
}

void SettingsStore::writeAppearance(const QString& img, const QString& saveFolder)
{
    m_registry.RegWriteString(RootKey::CurrentUser, keys::lumbraKey, keys::backgroundValue, utf8(img));
    m_registry.RegWriteString(RootKey::CurrentUser, keys::lumbraKey, keys::savePathValue, utf8(saveFolder));
}

void SettingsStore::writeProxy(bool useProxy, const ProxyFields& fields)
{
    if (!useProxy) {
        // Deleting the whole key also takes any password left in the hive.
        m_registry.RegDeleteKey(RootKey::CurrentUser, keys::proxyKey);
        return;
    }
    m_registry.RegWriteString(RootKey::CurrentUser, keys::proxyKey, keys::proxyAddressValue, utf8(fields.address));
    m_registry.RegWriteString(RootKey::CurrentUser, keys::proxyKey, keys::proxyPortValue, utf8(fields.port));
    m_registry.RegWriteString(RootKey::CurrentUser, keys::proxyKey, keys::proxyUserValue, utf8(fields.user));
    // Runs last, so if the address, port or user write fails, an old hive password stays where it
    // is.
    forgetStoredPassword();
}

void SettingsStore::forgetStoredPassword()
{
    m_registry.RegDeleteValue(RootKey::CurrentUser, keys::proxyKey, keys::proxyPasswordValue);
}

}  // namespace settings
