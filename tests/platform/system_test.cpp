#include "platform/system.h"
#include "platform/system_detail.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

using testing::readFile;

class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentValue()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The instance check of a fresh process: its exit code says whether it was first.
bool firstInOtherProcess(std::string_view name)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(IsFirstInstance(name) ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(IsFirstInstance, OneHolderPerSessionUntilItEnds)
{
    testing::TempFolder runtime;
    EnvironmentValue environment("XDG_RUNTIME_DIR", runtime.path().string());
    const std::string name = "lumbra.invalid-8AEEC543-1CDC-42BB-95E0-3D5F3A22043C";

    EXPECT_TRUE(firstInOtherProcess(name));  // that process ended, and its lock with it
    EXPECT_TRUE(IsFirstInstance(name));
    EXPECT_TRUE(std::filesystem::exists(runtime / (name + ".lock")));
    EXPECT_FALSE(firstInOtherProcess(name));
    EXPECT_FALSE(IsFirstInstance(name));
    EXPECT_TRUE(firstInOtherProcess("another-name"));
}

TEST(RunProgram, PassesArgumentsAndNoDescriptorButTheStandardThree)
{
    testing::TempFolder folder;
    // A descriptor without close-on-exec, as a careless library might leave one.
    const int leaked = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(::dup2(leaked, 47), 47);
    ::close(leaked);

    const auto out = folder / "out";
    RunProgram("/bin/sh", "-c \"ls /proc/$$/fd > '" + out.string() + ".tmp'; printf '%s|' \\\"$0\\\" \\\"$1\\\" >> '" +
                              out.string() + ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() +
                              "'\" \"first arg\" second");
    ::close(47);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto listing = readFile(out);
    EXPECT_NE(listing.find("first arg|second|"), std::string::npos) << listing;
    std::string descriptors = listing.substr(0, listing.find("first arg"));
    EXPECT_EQ(descriptors.find("47"), std::string::npos) << descriptors;
}

TEST(Ansi, LocaleCharsetWithQuestionMarksForTheRest)
{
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
    EXPECT_TRUE(detail::isWin64For(4, "x86_64"));
    EXPECT_TRUE(detail::isWin64For(4, "ia64"));
    EXPECT_FALSE(detail::isWin64For(4, "i686"));
    EXPECT_FALSE(detail::isWin64For(4, "aarch64"));
    EXPECT_FALSE(detail::isWin64For(8, "x86_64"));
    if (sizeof(void*) == 8) {
        EXPECT_FALSE(IsWin64());
    }
}

TEST(ProgramFolder, IsTheFolderOfThisExecutable)
{
    EXPECT_EQ(ExecutablePath().filename(), "platform_test");
    EXPECT_EQ(ProgramFolder(), ExecutablePath().parent_path().string() + "/");
}

}  // namespace
}  // namespace platform
