// The autostart entry stands for the Run value; other programs and the user may edit it. Reading must
// not trust it, and a command the program writes must read back unchanged.
#include "platform/desktop_entry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::desktop_entry;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)commandFromFile(input);
    (void)splitExec(input);

    // As the program writes it: "<program path> registry". A path holds no NUL and is never empty.
    const std::string program(input.substr(0, input.find('\0')));
    if (program.empty())
        return 0;
    const std::string command = program + " registry";
    const auto back = commandFromFile(fileForCommand(command));
    if (!back || *back != command) {
        std::fprintf(stderr, "autostart: command \"%s\" read back as \"%s\"\n", command.c_str(),
                     back ? back->c_str() : "<nothing>");
        std::abort();
    }
    const auto arguments = splitExec(quoteArgument(program));
    if (!arguments || arguments->size() != 1 || arguments->front() != program) {
        std::fprintf(stderr, "autostart: argument \"%s\" does not split back\n", program.c_str());
        std::abort();
    }
    return 0;
}
