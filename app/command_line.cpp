/*
 * Answers --help/-h and --version before the player starts. commandLineAnswer scans the arguments
 * and returns the text with exit code 0 for the first match, or nullopt so startup goes on.
 */
#include "app/command_line.h"

#include "platform/system.h"

namespace app {

namespace {

QString helpText()
{
    // The text holds non-ASCII characters, so it is built from UTF-8.
    return QString::fromUtf8(
        "Usage: Lumbra5 [--help | --version]\n"
        "\n"
        "鹿鸣5 plays an internet radio page in a small window of its own: what is playing, lyrics,\n"
        "channels, song download. Without a radio address it plays the built-in station from your\n"
        "music folder.\n"
        "\n"
        "Options:\n"
        "  -h, --help   show this text and exit\n"
        "  --version    show the version and exit\n"
        "\n"
        "Environment:\n"
        "  LUMBRA_SERVICE_URL  the radio page to play instead of the built-in station\n"
        "  LUMBRA_MUSIC_DIR    the built-in station's music folder (default: your music folder)\n");
}

}  // namespace

std::optional<std::pair<QString, int>> commandLineAnswer(const QStringList& args,
                                                         const std::filesystem::path& executable)
{
    // Arguments are checked in order, so "--version --help" answers with the version. Arguments
    // that are not recognised are passed over, not rejected.
    for (const QString& arg : args) {
        if (arg == u"--help" || arg == u"-h")
            return std::pair{helpText(), 0};
        if (arg == u"--version") {
            // An empty path falls back to the running executable; a caller may pass another file
            // to read its version instead.
            const auto file = executable.empty() ? platform::ExecutablePath() : executable;
            // The answer has the form "Lumbra5 ", then the version text, then a newline.
            return std::pair{QStringLiteral("Lumbra5 ") + QString::fromStdString(platform::FileVersionText(file)) +
                                 QStringLiteral("\n"),
                             0};
        }
    }
    return std::nullopt;
}

}  // namespace app
