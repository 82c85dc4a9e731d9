// The registry as the program uses it, over a hive file and an autostart entry holding any bytes.
// The input is the hive file, optionally followed by "\n--autostart--\n" and the autostart file.
#include "platform/registry.h"
#include "platform/reg_format.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One folder per fuzzing process, removed when the process ends.
struct Scratch {
    fs::path dir;
    Scratch()
    {
        // Memory-backed when the system has it: the file is written on every run.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("lumbra-fuzz-registry-" + std::to_string(::getpid()));
        fs::create_directories(dir / "autostart");
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

void writeFile(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The hive layer reports every skipped line on stderr; thousands of runs a second would drown the log.
struct QuietErrors {
    std::ostringstream sink;
    std::streambuf* saved = std::cerr.rdbuf(sink.rdbuf());
    ~QuietErrors() { std::cerr.rdbuf(saved); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Scratch scratch;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view marker = "\n--autostart--\n";
    const std::size_t split = input.find(marker);
    const std::string_view hiveBytes = input.substr(0, split);
    const fs::path hiveFile = scratch.dir / "user.reg";
    const fs::path autostartFile = scratch.dir / "autostart" / "Lumbra.desktop";
    writeFile(hiveFile, hiveBytes);
    std::error_code ignored;
    fs::remove(autostartFile, ignored);
    if (split != std::string_view::npos)
        writeFile(autostartFile, input.substr(split + marker.size()));

    QuietErrors quiet;
    platform::RegistryLocations locations;
    locations.userHive = hiveFile;
    locations.machineHive = scratch.dir / "machine.reg";
    locations.autostartDir = scratch.dir / "autostart";
    locations.userDir = [](std::string_view) { return std::string(); };
    const auto registry = platform::makeHiveRegistry(locations);

    // A value the file holds must read back through the registry; one per run keeps the runs quick,
    // since every registry call reads the file again.
    const auto parsed = platform::reg::parseRegFile(hiveBytes, "HKEY_CURRENT_USER");
    if (parsed.hive && !parsed.hive->keys().empty()) {
        auto key = parsed.hive->keys().begin();
        std::advance(key, static_cast<std::ptrdiff_t>(size % parsed.hive->keys().size()));
        const std::string valueName = key->second.values.empty() ? std::string("absent") : key->second.values.back().name;
        if (!registry->ReadValueAsTypedText(platform::RootKey::CurrentUser, key->second.path, valueName)) {
            std::fprintf(stderr, "registry lost key %s\n", key->second.path.c_str());
            std::abort();
        }
    }
    if (split != std::string_view::npos)
        registry->ReadValueAsTypedText(platform::RootKey::CurrentUser,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Lumbra");
    return 0;
}
