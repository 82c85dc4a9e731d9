/*
 * Checks the process-level helpers: the single-instance lock of IsFirstInstance, RunProgram,
 * conversion between UTF-8 and the locale's charset, the 32-on-64-bit test behind IsWin64, and the
 * executable's own path. IsFirstInstance is also checked from forked children, whose exit codes
 * report the answer. This way a lock held in one process is seen from another, and a lock taken in
 * a child ends with it. Environment variables set through EnvironmentValue choose where the lock
 * lives and which locale applies.
 */
#include "platform/system.h"
#include "platform/system_detail.h"

#include "tests/platform/environment_value.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

using testing::EnvironmentValue;
using testing::readFile;

// The instance check of a fresh process: its exit code says whether it was first.
bool firstInOtherProcess(std::string_view name)
{
    // The child exits with 0 for first and 1 otherwise; exiting ends its process and with it any
    // lock it took.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(IsFirstInstance(name) ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that did not exit normally counts as not first.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(IsFirstInstance, OneHolderPerSessionUntilItEnds)
{
    testing::TempFolder runtime;
    // The lock file is made in XDG_RUNTIME_DIR, here a temporary folder, as "<name>.lock".
    EnvironmentValue environment("XDG_RUNTIME_DIR", runtime.path().string());
    const std::string name = "lumbra.invalid-8AEEC543-1CDC-42BB-95E0-3D5F3A22043C";

    EXPECT_TRUE(firstInOtherProcess(name));  // that process ended, and its lock with it
    // The test process now takes the lock and holds it for the rest of its life.
    EXPECT_TRUE(IsFirstInstance(name));
    EXPECT_TRUE(std::filesystem::exists(runtime / (name + ".lock")));
    // While it holds the lock, neither a child nor a second call in the same process is first;
    // another name has its own lock.
    EXPECT_FALSE(firstInOtherProcess(name));
    EXPECT_FALSE(IsFirstInstance(name));
    EXPECT_TRUE(firstInOtherProcess("another-name"));
}

// 0: first, 1: another instance holds the lock, 2: the check failed with an error.
int instanceCheckInOtherProcess(std::string_view name)
{
    // Exit code 2 is kept for a check that threw std::system_error; an abnormal end gives -1.
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            ::_exit(IsFirstInstance(name) ? 0 : 1);
        } catch (const std::system_error&) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without a runtime folder the lock lives in a private folder of the user's; whatever another user
// could plant is an error of the check, never "another instance".
TEST(IsFirstInstance, WithoutARuntimeFolderTheLockIsPrivateAndPlantsAreErrors)
{
    const std::string name = "lumbra.invalid-8AEEC543-1CDC-42BB-95E0-3D5F3A22043C";
    // The private folder is named after the user's numeric id.
    const std::string folderName = "lumbra-" + std::to_string(::getuid());
    // EnvironmentValue restores XDG_RUNTIME_DIR afterwards; unsetenv then removes it, so the
    // variable is absent rather than empty.
    EnvironmentValue noRuntime("XDG_RUNTIME_DIR", "");
    ::unsetenv("XDG_RUNTIME_DIR");
    {
        testing::TempFolder temp;
        // The private folder goes under TMPDIR, here a temporary folder.
        EnvironmentValue tmpdir("TMPDIR", temp.path().string());
        EXPECT_EQ(instanceCheckInOtherProcess(name), 0);
        struct stat info {};
        ASSERT_EQ(::lstat((temp / folderName).c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The folder is made owner-only, 0700.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_TRUE(std::filesystem::exists(temp / folderName / (name + ".lock")));
        // The first child's lock ended with it, so the test process can take the lock, and the
        // next child then sees 1.
        EXPECT_TRUE(IsFirstInstance(name));
        EXPECT_EQ(instanceCheckInOtherProcess(name), 1);
    }
    // Each plant makes one shape at the private folder's path before the check runs.
    struct Plant {
        const char* what;
        std::function<void(const std::filesystem::path& folder, const std::filesystem::path& elsewhere)> make;
    };
    const Plant plants[] = {
        {"the folder is a link", [](const auto& folder, const auto& elsewhere) {
             std::filesystem::create_directory_symlink(elsewhere, folder);
         }},
        {"the folder is open to others", [](const auto& folder, const auto&) {
             std::filesystem::create_directory(folder);
             ::chmod(folder.c_str(), 0777);
         }},
        {"the folder is a file", [](const auto& folder, const auto&) { testing::writeFile(folder, ""); }},
        {"the lock is a link", [&](const auto& folder, const auto& elsewhere) {
             std::filesystem::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             // The lock name is a link to a file that does not exist in the other folder.
             std::filesystem::create_symlink(elsewhere / "target", folder / (name + ".lock"));
         }},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        testing::TempFolder temp;
        testing::TempFolder elsewhere;
        ::chmod(elsewhere.path().c_str(), 0700);
        plant.make(temp / folderName, elsewhere.path());
        EnvironmentValue tmpdir("TMPDIR", temp.path().string());
        // Every shape must end in std::system_error, never in "another instance".
        EXPECT_EQ(instanceCheckInOtherProcess(name), 2);
        // The check must not have followed the lock link and created its target.
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "target"));
    }
}

TEST(RunProgram, PassesArgumentsAndNoDescriptorButTheStandardThree)
{
    testing::TempFolder folder;
    // A descriptor without close-on-exec, as a careless library might leave one.
    const int leaked = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(leaked, 0);
    // Descriptor number 47 is fixed so the listing can be searched for it.
    ASSERT_EQ(::dup2(leaked, 47), 47);
    ::close(leaked);

    const auto out = folder / "out";
    // The one argument string is split as a command line into -c, the script, "first arg" and
    // second; sh -c gives the words after the script to $0 and $1. The script writes its own
    // descriptor list and the arguments to a temporary file and renames it, so the file appears
    // complete.
    RunProgram("/bin/sh", "-c \"ls /proc/$$/fd > '" + out.string() + ".tmp'; printf '%s|' \\\"$0\\\" \\\"$1\\\" >> '" +
                              out.string() + ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() +
                              "'\" \"first arg\" second");
    ::close(47);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The started program writes the file from its own process; nothing here is told, so it is looked for.
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto listing = readFile(out);
    EXPECT_NE(listing.find("first arg|second|"), std::string::npos) << listing;
    // The descriptor listing is everything before the arguments.
    std::string descriptors = listing.substr(0, listing.find("first arg"));
    // Descriptor 47 must not have reached the program.
    EXPECT_EQ(descriptors.find("47"), std::string::npos) << descriptors;
}

TEST(Ansi, LocaleCharsetWithQuestionMarksForTheRest)
{
    // Each character the target charset lacks, and each invalid UTF-8 byte, becomes one "?".
    const struct {
        const char* charset;
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"ISO-8859-1", "Café 中", "Caf\xE9 ?"},
        {"GB18030", "小雨 ü", "\xD0\xA1\xD3\xEA \xA8\xB9"},
        {"ANSI_X3.4-1968", "a€b", "a?b"},
        {"UTF-8", "ok \xFF!", "ok ?!"},  // broken input too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(detail::toCharset(c.utf8, c.charset), c.bytes);
    }
    EXPECT_EQ(detail::fromCharset("Caf\xE9", "ISO-8859-1"), "Café");
    EXPECT_EQ(detail::fromCharset("\xD0\xA1", "GB18030"), "小");

    {
        // Under a UTF-8 locale, ToAnsi and FromAnsi leave the text unchanged.
        EnvironmentValue utf8("LC_ALL", "C.UTF-8");
        EXPECT_EQ(ToAnsi("小雨"), "小雨");
        EXPECT_EQ(FromAnsi("小雨"), "小雨");
    }
    {
        EnvironmentValue plain("LC_ALL", "C");
        EXPECT_EQ(ToAnsi("/home/小雨/x"), "/home/?" "?/x");
    }
}

TEST(IsWin64, OnlyThirtyTwoBitProcessesOnSixtyFourBitKernels)
{
    // isWin64For takes the pointer size and the kernel's machine name; among these cases it is
    // true only for a 4-byte pointer on x86_64 or ia64.
    EXPECT_TRUE(detail::isWin64For(4, "x86_64"));
    EXPECT_TRUE(detail::isWin64For(4, "ia64"));
    EXPECT_FALSE(detail::isWin64For(4, "i686"));
    EXPECT_FALSE(detail::isWin64For(4, "aarch64"));
    EXPECT_FALSE(detail::isWin64For(8, "x86_64"));
    // A 64-bit build is never the 32-on-64 case.
    if (sizeof(void*) == 8) {
        EXPECT_FALSE(IsWin64());
    }
}

TEST(ProgramFolder, IsTheFolderOfThisExecutable)
{
    // The test binary is named platform_test, and ProgramFolder is its folder with a trailing
    // slash.
    EXPECT_EQ(ExecutablePath().filename(), "platform_test");
    EXPECT_EQ(ProgramFolder(), ExecutablePath().parent_path().string() + "/");
}

}  // namespace
}  // namespace platform
