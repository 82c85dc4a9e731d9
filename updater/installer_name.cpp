/*
 * Builds installer paths from the folder, a generated number and the extension, retrying until
 * lstat finds no entry of that name. The generator state lives in the namer, so successive calls
 * continue one sequence.
 */
#include "updater/installer_name.h"

#include <sys/stat.h>

namespace upfetch {
namespace {

std::string trimControlAndBlank(std::string_view text)
{
    const auto keep = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && !keep(text[begin]))
        ++begin;
    while (end > begin && !keep(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool exists(const std::string& name)
{
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

}  // namespace

InstallerNamer::InstallerNamer(std::filesystem::path tempFolder)
{
    std::string folder = tempFolder.native();
    folder = folder.substr(0, folder.find('\0'));
    m_folder = trimControlAndBlank(folder);
    // An empty folder stays empty, so names are then relative to the working directory.
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder.push_back('/');
}

std::uint32_t InstallerNamer::nextNumber()
{
    m_seed = m_seed * 134775813u + 1u;
    // Scales the 32-bit state into 0..2147483646. After the first step the seed is 1, and (1 *
    // 2147483647) >> 32 gives 0.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_seed) * 2147483647u) >> 32);
}

std::string InstallerNamer::MakeInstallerName(std::string_view extension)
{
    for (;;) {
        std::string name = m_folder + std::to_string(nextNumber()) + std::string(extension);
        if (!exists(name))
            return name;
    }
}

}  // namespace upfetch
