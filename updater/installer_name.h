// Free file names for downloaded installers in the temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace upfetch {

// Names come from a generator seeded with 0 in every run, so the first candidate is always "0<ext>";
// each call goes on with the numbers where the previous one stopped.
class InstallerNamer {
public:
    explicit InstallerNamer(std::filesystem::path tempFolder);

    // The next generator name that names no existing file (a dangling link counts as existing).
    std::string MakeInstallerName(std::string_view extension);

    // The generator itself: the next number in 0..2147483646.
    std::uint32_t nextNumber();

private:
    std::string m_folder;
    std::uint32_t m_seed = 0;
};

}  // namespace upfetch
