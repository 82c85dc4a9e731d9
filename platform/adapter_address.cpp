// The hardware address of a network interface, in the kernel's interface order.
#include "platform/system.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// An interface whose type file holds this value is skipped like lo, whatever its name.
constexpr int loopbackType = 772;  // ARPHRD_LOOPBACK

// An unreadable or missing file gives empty text, which matches no type and fails both the address
// and the index checks below.
std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// "00:e0:4c:68:12:ab" becomes "00E04C6812AB"; anything but six bytes gives empty text.
std::string sixByteAddress(std::string_view text)
{
    std::string out;
    std::size_t pos = 0;
    // Six hex pairs must be separated by single colons; after the sixth pair pos is 17 for a
    // 17-character text, so any trailing character makes the final check fail.
    for (int i = 0; i < 6; ++i) {
        if (pos + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos])) ||
            !std::isxdigit(static_cast<unsigned char>(text[pos + 1])))
            return {};
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])));
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos + 1])));
        pos += 2;
        if (i < 5) {
            if (pos >= text.size() || text[pos] != ':')
                return {};
            ++pos;
        }
    }
    return pos == text.size() ? out : std::string();
}

}  // namespace

std::string AdapterAddress(int index, const fs::path& interfacesFolder)
{
    struct Interface {
        long ifindex;
        std::string address;
    };
    std::vector<Interface> interfaces;
    std::error_code error;
    // The error_code overload makes a missing or unreadable folder yield no entries instead of
    // throwing, and the result is then empty.
    for (const auto& entry : fs::directory_iterator(interfacesFolder, error)) {
        const auto folder = entry.path();
        if (folder.filename() == "lo" || firstLine(folder / "type") == std::to_string(loopbackType))
            continue;
        auto address = sixByteAddress(firstLine(folder / "address"));
        if (address.empty())
            continue;
        long ifindex = 0;
        // stol throws on text that does not start with a number, so such an interface is left out
        // rather than failing the whole call.
        try {
            ifindex = std::stol(firstLine(folder / "ifindex"));
        } catch (const std::exception&) {
            continue;
        }
        interfaces.push_back({ifindex, std::move(address)});
    }
    // Sorting by ifindex makes index count interfaces in kernel order rather than listing order;
    // with ifindex 2, 3 and 5 kept, index 1 gives the interface whose ifindex is 3.
    std::sort(interfaces.begin(), interfaces.end(),
              [](const Interface& a, const Interface& b) { return a.ifindex < b.ifindex; });
    if (index < 0 || static_cast<std::size_t>(index) >= interfaces.size())
        return {};
    return interfaces[static_cast<std::size_t>(index)].address;
}

}  // namespace platform
