// What a process holds: its proportional size where the kernel tells it, else its resident size.
#include "platform/process_memory.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using platform::processMemoryBytes;
using platform::testing::TempFolder;

// Creates the parent folders first, so each fake process folder appears with its first file. The
// stream is a temporary and is closed at the end of the statement, before any read.
void write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Builds a fake proc tree. Pid 10 has both files and expects its Pss of 2500 kB, that is 2,560,000
// bytes. Pid 11 has only statm and expects its second field, 90 resident pages, times the page
// size.
TEST(ProcessMemory, ReadsTheProportionalSizeElseTheResidentSize)
{
    TempFolder proc;
    write(proc / "10" / "smaps_rollup", "00400000-7ffd [rollup]\nRss:  4000 kB\nPss:  2500 kB\nPss_Anon: 1 kB\n");
    write(proc / "10" / "statm", "100 90 1 1 0 1 0\n");
    write(proc / "11" / "statm", "100 90 1 1 0 1 0\n");
    write(proc / "12" / "smaps_rollup", "Pss: many kB\n");
    write(proc / "13" / "statm", "garbage\n");

    const std::uint64_t page = std::uint64_t(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(processMemoryBytes(10, proc.path()), 2500u * 1024);
    EXPECT_EQ(processMemoryBytes(11, proc.path()), 90 * page);
    // Unparsable numbers, a missing process folder and pid 0 all give no value rather than zero.
    EXPECT_EQ(processMemoryBytes(12, proc.path()), std::nullopt);
    EXPECT_EQ(processMemoryBytes(13, proc.path()), std::nullopt);
    EXPECT_EQ(processMemoryBytes(14, proc.path()), std::nullopt) << "a process that is gone";
    EXPECT_EQ(processMemoryBytes(0, proc.path()), std::nullopt);
}

TEST(ProcessMemory, TheRunningProcessHoldsSomething)
{
    // Without a root argument the real proc tree is read; 100 KiB is only a loose lower bound.
    const auto held = processMemoryBytes(getpid());
    ASSERT_TRUE(held);
    EXPECT_GT(*held, 100u * 1024);
}

}  // namespace
