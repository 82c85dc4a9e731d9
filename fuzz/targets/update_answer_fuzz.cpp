// The update script's answer arrives over the network: up to the agent's transfer limit of any bytes.
#include "updater/update_answer.h"
#include "updater/version_number.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto answer = upfetch::parseAnswer(body);
    if (!answer)
        return 0;
    // The members the agent reads, and what it does with the version right away.
    (void)upfetch::answerMember(*answer, "downloadUrl");
    (void)upfetch::answerMember(*answer, "signature");
    (void)upfetch::VersionToNumber(upfetch::answerMember(*answer, "version"));
    return 0;
}
