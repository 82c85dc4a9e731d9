// The autostart entry that stands for the "Run" value: a Desktop Entry file whose Exec line is the command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop_entry {

// One argument quoted as the desktop entry standard requires for an Exec line.
std::string quoteArgument(std::string_view argument);
// An Exec line (after the string escapes are undone) split back into its arguments; nullopt when malformed.
std::optional<std::vector<std::string>> splitExec(std::string_view exec);

// The Run value's text ("<unquoted program path> registry") as a complete autostart file.
std::string fileForCommand(std::string_view command);
// The Run value's text back from an autostart file; nullopt when the file has no usable Exec line.
std::optional<std::string> commandFromFile(std::string_view content);

}  // namespace platform::desktop_entry
