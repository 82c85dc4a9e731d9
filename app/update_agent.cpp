#include "app/update_agent.h"

#include <cstdlib>

#include "platform/system.h"
#include "report/endpoints.h"

namespace app {

std::string updateAgentParameters(std::string_view programPath, std::string_view updateScriptUrl)
{
    return "\"" + platform::Base64Encode(platform::ToAnsi(programPath)) + "\" \"" +
           platform::Base64Encode(platform::ToAnsi(updateScriptUrl)) + "\"";
}

void startUpdateAgent()
{
    // Tests start the program many times and must not leave resident agents behind.
    if (const char* off = std::getenv("LUMBRA_NO_UPDATE_AGENT"); off && *off && std::string_view(off) != "0")
        return;
    platform::RunProgram(platform::ProgramFolder() + "upfetch",
                         updateAgentParameters(platform::ExecutablePath().string(), report::updateScriptUrl()));
}

}  // namespace app
