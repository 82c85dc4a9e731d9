#include "tests/support/private_home.h"

#include <ranges>

namespace test_support {

PrivateHome::PrivateHome()
{
    set("HOME", m_folder.path().toUtf8());
    set("XDG_CACHE_HOME", m_folder.filePath(QStringLiteral("cache")).toUtf8());
    set("XDG_CONFIG_HOME", m_folder.filePath(QStringLiteral("config")).toUtf8());
    // The station's channels come from the demo set alone, never from a music folder of the machine.
    set("LUMBRA_MUSIC_DIR", m_folder.filePath(QStringLiteral("no-music")).toUtf8());
    set("LUMBRA_DEMO_DIR", LUMBRA_TEST_DEMO_DIR);
    set("LUMBRA_NO_UPDATE_AGENT", "1");
    unset("LUMBRA_SERVICE_URL");
}

PrivateHome::~PrivateHome()
{
    // Backwards, so a variable named twice ends as it was before the first.
    for (const auto& [name, value] : std::views::reverse(m_previous)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

void PrivateHome::set(const char* name, const QByteArray& value)
{
    remember(name);
    qputenv(name, value);
}

void PrivateHome::unset(const char* name)
{
    remember(name);
    qunsetenv(name);
}

void PrivateHome::remember(const char* name)
{
    m_previous.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
}

}  // namespace test_support
