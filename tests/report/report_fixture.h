// What every report test stands on: a temporary folder with a fixture adapter folder and a real hive,
// and report sources that point at a test server.
#pragma once

#include "platform/registry.h"
#include "report/reports.h"

#include <filesystem>
#include <memory>
#include <string>

namespace report_testing {

class ReportFixture {
public:
    ReportFixture();
    ~ReportFixture();
    ReportFixture(const ReportFixture&) = delete;
    ReportFixture& operator=(const ReportFixture&) = delete;

    // Adds an interface as the kernel shows it: name, ifindex, "aa:bb:.." address, ARPHRD type.
    void addInterface(const std::string& name, int ifindex, const std::string& address, int type = 1);
    // lo (1) and eth0 (2) with the hardware address 00:e0:4c:68:12:ab.
    void addUsualInterfaces();

    platform::Registry& registry() { return *m_registry; }
    // Every endpoint set to the given base address ("http://127.0.0.1:port").
    report::ReportSources sources(const std::string& base) const;
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::shared_ptr<platform::Registry> m_registry;
};

// Body of a captured request (after the blank line).
std::string bodyOf(const std::string& request);

}  // namespace report_testing
