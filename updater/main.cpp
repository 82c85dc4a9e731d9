// upfetch: the update agent. Usage: upfetch "<Base64 of the main program's path>" "<Base64 of the
// update script's address>". It stays resident, checks for a newer version after ten seconds and then
// every six hours, and starts a verified installer with "/SILENT". It always exits with code 0.
#include <csignal>
#include <cstdlib>
#include <string>

#include "updater/agent.h"
#include "updater/agent_loop.h"
#include "updater/base64_decode.h"

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A positive number of milliseconds from the environment, else the fallback.
std::chrono::milliseconds interval(const char* name, std::chrono::milliseconds fallback)
{
    const std::string text = environment(name);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value <= 0)
        return fallback;
    return std::chrono::milliseconds{value};
}

int run(int argc, char** argv)
{
    if (argc < 2)
        return 0;
    std::signal(SIGPIPE, SIG_IGN);
    upfetch::blockTerminationSignals();
    const std::string instance = environment("LUMBRA_UPFETCH_INSTANCE");
    const std::optional<upfetch::InstanceMark> mark =
        upfetch::InstanceMark::acquire(instance.empty() ? upfetch::defaultInstanceName() : instance);
    if (!mark)
        return 0;

    upfetch::AgentConfig config = upfetch::defaultAgentConfig();
    config.answer.caFile = config.installer.caFile = environment("LUMBRA_CA_FILE");
    config.answer.abandon = config.installer.abandon = upfetch::terminationPending;
    if (const auto key = upfetch::publicKeyFromBase64(environment("LUMBRA_UPDATE_PUBKEY")))
        config.publicKey = *key;

    upfetch::Agent agent(std::move(config), upfetch::Base64Decode(argv[1]),
                         argc > 2 ? upfetch::Base64Decode(argv[2]) : std::string());
    upfetch::LoopTimes times;
    times.firstCheck = interval("LUMBRA_UPFETCH_FIRST_MS", times.firstCheck);
    times.periodicCheck = interval("LUMBRA_UPFETCH_PERIOD_MS", times.periodicCheck);
    upfetch::runAgentLoop(agent, times);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (...) {
        return 0;
    }
}
