/*
 * Checks that fileForCommand writes a desktop entry whose Exec line carries a command through the
 * entry format's quoting, and that commandFromFile reads the same command back. commandFromFile is
 * also fed entries written by hand, with CRLF line ends, blanks around the equals sign, field
 * codes and other groups.
 */
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

namespace platform::desktop_entry {
namespace {

TEST(DesktopEntry, RunCommandsSurviveTheExecLine)
{
    const struct {
        std::string command;
        // Quotes are added when the path holds a space or a character that needs escaping. A
        // percent sign is doubled even outside quotes, and inside quotes $, the double quote and
        // the backtick take two backslashes while a backslash takes four.
        std::string execLine;  // as it stands in the file
    } cases[] = {
        {"/opt/Lumbra5/Lumbra5 registry", "Exec=/opt/Lumbra5/Lumbra5 registry"},
        {"/home/a b/Lumbra5 registry", "Exec=\"/home/a b/Lumbra5\" registry"},
        {"/home/x/100%/Lumbra5 registry", "Exec=/home/x/100%%/Lumbra5 registry"},
        {"/home/x/100% b/Lumbra5 registry", "Exec=\"/home/x/100%% b/Lumbra5\" registry"},
        {"/home/$USER/\"q\"/Lumbra5 registry", "Exec=\"/home/\\\\$USER/\\\\\"q\\\\\"/Lumbra5\" registry"},
        {"/home/back\\slash`/Lumbra5 registry", "Exec=\"/home/back\\\\\\\\slash\\\\`/Lumbra5\" registry"},
        {"/opt/Lumbra5/Lumbra5", "Exec=/opt/Lumbra5/Lumbra5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto file = fileForCommand(c.command);
        // Newlines on both sides make the Exec line stand whole on a line of its own.
        EXPECT_NE(file.find("\n" + c.execLine + "\n"), std::string::npos) << file;
        EXPECT_EQ(commandFromFile(file), c.command);
    }
}

TEST(DesktopEntry, ReadsEntriesWrittenByOthers)
{
    // The %U field code is dropped, and the quoted path and the argument come back joined by one
    // space.
    EXPECT_EQ(commandFromFile("[Desktop Entry]\r\nName=x\r\nExec = \"/a b/c\" registry %U\r\n"), "/a b/c registry");
    // Only the Exec key of the Desktop Entry group counts.
    EXPECT_EQ(commandFromFile("[Other]\nExec=/wrong\n[Desktop Entry]\nExec=/right\n"), "/right");
    // An unclosed quote, like a missing Exec key, gives nullopt rather than part of a command.
    EXPECT_EQ(commandFromFile("[Desktop Entry]\nExec=\"/unclosed\n"), std::nullopt);
    EXPECT_EQ(commandFromFile("[Desktop Entry]\nName=no exec\n"), std::nullopt);
}

}  // namespace
}  // namespace platform::desktop_entry
