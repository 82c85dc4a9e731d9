// Starts the update agent beside the program with its two encoded arguments.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The agent's parameter text: the program path and the update script address, each converted to the
// locale's bytes, Base64-encoded and double-quoted, separated by one blank.
std::string updateAgentParameters(std::string_view programPath, std::string_view updateScriptUrl);

// Runs "upfetch" from the program folder; nothing is reported when it is missing.
void startUpdateAgent();

}  // namespace app
