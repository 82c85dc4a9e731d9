// The command-line options of Lumbra5 that answer without starting the player: --help and --version.
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <utility>

namespace app {

// `args` are the arguments after the program name. Returns the text to print on standard output and
// the exit code when an argument asks for one of the answers (the first such argument counts);
// nullopt otherwise, and every other argument is left to the program as before. The version is read
// from the note of `executable` (empty: the running executable).
std::optional<std::pair<QString, int>> commandLineAnswer(const QStringList& args,
                                                         const std::filesystem::path& executable = {});

}  // namespace app
