// Where the settings live in the current user's hive, and the texts that stand for their defaults.
#pragma once

#include <string_view>

namespace settings::keys {

inline constexpr std::string_view runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view runValue = "Lumbra";
// The start-with-session entry runs the program with this argument.
inline constexpr std::string_view runArgument = " registry";

inline constexpr std::string_view lumbraKey = "Software\\Lumbra";
inline constexpr std::string_view backgroundValue = "BGImg";
inline constexpr std::string_view savePathValue = "savePath";

inline constexpr std::string_view proxyKey = "Software\\Lumbra\\Proxy";
inline constexpr std::string_view proxyAddressValue = "Address";
inline constexpr std::string_view proxyPortValue = "Port";
inline constexpr std::string_view proxyUserValue = "User";
// Only read, to move a password brought over from another system into the secret service.
inline constexpr std::string_view proxyPasswordValue = "Password";

inline constexpr std::string_view documentsFolder = "Personal";

// The background setting that stands for the picture; an empty setting means the same.
inline constexpr std::string_view pictureBackground = "year_2014";
inline constexpr std::string_view pictureBackgroundFile = "skin/bg/year_2014.png";

}  // namespace settings::keys
