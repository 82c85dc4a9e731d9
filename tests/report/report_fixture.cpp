/*
 * Builds a throwaway world for report tests: a folder per fixture holding an adapter tree laid out
 * like the kernel's per-interface files, a registry backed by two hive files and an autostart
 * folder, and report sources aimed at a given base address. Tests add interfaces, then take
 * sources to hand to the report code.
 */
#include "tests/report/report_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace report_testing {
namespace {

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    // Overwrites any existing file; a failed write is not reported.
    std::ofstream(path) << text;
}

}  // namespace

ReportFixture::ReportFixture()
{
    // The process id keeps folders apart across processes, the counter keeps them apart across
    // fixtures in one process.
    static std::atomic<int> serial = 0;
    m_folder = std::filesystem::temp_directory_path() /
               ("lumbra-report-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    // Clears anything left under the same name before the layout is built.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder / "net");
    std::filesystem::create_directories(m_folder / "config" / "autostart");
    platform::RegistryLocations locations;
    locations.userHive = m_folder / "config" / "user.reg";
    locations.machineHive = m_folder / "config" / "machine.reg";
    locations.autostartDir = m_folder / "config" / "autostart";
    // Every user name resolves to an empty folder.
    locations.userDir = [](std::string_view) { return std::string(); };
    m_registry = platform::makeHiveRegistry(locations);
    // With no proxy set, requests go straight to the test server on 127.0.0.1.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
}

ReportFixture::~ReportFixture()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_folder, ignored);
}

void ReportFixture::addInterface(const std::string& name, int ifindex, const std::string& address, int type)
{
    const auto dir = m_folder / "net" / name;
    std::filesystem::create_directories(dir);
    writeFile(dir / "address", address + "\n");
    writeFile(dir / "ifindex", std::to_string(ifindex) + "\n");
    writeFile(dir / "type", std::to_string(type) + "\n");
    writeFile(dir / "addr_len", "6\n");
    // Interfaces of type 772, such as lo, get flags 0x9; all others get 0x1003.
    writeFile(dir / "flags", type == 772 ? "0x9\n" : "0x1003\n");
}

void ReportFixture::addUsualInterfaces()
{
    addInterface("lo", 1, "00:00:00:00:00:00", 772);
    addInterface("eth0", 2, "00:e0:4c:68:12:ab");
}

report::ReportSources ReportFixture::sources(const std::string& base) const
{
    report::ReportSources sources;
    sources.interfacesFolder = m_folder / "net";
    // The running test binary stands in as the program's executable.
    sources.executable = std::filesystem::read_symlink("/proc/self/exe");
    sources.registry = m_registry;
    sources.playStatusUrl = base + "/index.php/Player/index.html";
    sources.statisticsUrl = base + "/";
    sources.feedbackUrl = base + "/bbs/wp-comments-post.php";
    sources.limits = {10'000, 60'000};
    return sources;
}

std::string bodyOf(const std::string& request)
{
    // Everything after the first blank line; a request with no blank line gives an empty body,
    // e.g. "POST / HTTP/1.1\r\n\r\na=1" gives "a=1".
    const auto end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

}  // namespace report_testing
