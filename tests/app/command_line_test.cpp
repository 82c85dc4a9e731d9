// --help and --version answer and end the program; every other argument starts it as before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/command_line.h"

using namespace Qt::StringLiterals;
using app::commandLineAnswer;

TEST(CommandLineAnswer, HelpAndVersionAnswerOtherArgumentsStartThePlayer)
{
    // An empty list gives no answer, and so do arguments that only resemble the options: "help"
    // without dashes and single-dash "-version" both start the player.
    EXPECT_FALSE(commandLineAnswer({}));
    EXPECT_FALSE(commandLineAnswer({u"registry"_s}));
    EXPECT_FALSE(commandLineAnswer({u"--unknown"_s, u"help"_s, u"-version"_s}));

    // Help is found wherever it stands: with "registry" first and --version after it, the answer
    // is still the usage text, with exit code 0.
    for (const QStringList& args : {QStringList{u"--help"_s}, QStringList{u"-h"_s},
                                    QStringList{u"registry"_s, u"--help"_s, u"--version"_s}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const auto answer = commandLineAnswer(args);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->second, 0);
        EXPECT_TRUE(answer->first.startsWith(u"Usage: Lumbra5"_s));
        EXPECT_TRUE(answer->first.contains(u"--version"_s));
        EXPECT_TRUE(answer->first.endsWith(u'\n'));
    }
}

TEST(CommandLineAnswer, VersionComesFromTheExecutablesNote)
{
    // This test program carries the same note as Lumbra5.
    const auto own = commandLineAnswer({u"--version"_s});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->second, 0);
    EXPECT_EQ(own->first, u"Lumbra5 "_s + QString::fromLatin1(LUMBRA_VERSION_TEXT) + u"\n"_s);

    // A plain text file named with the process id takes the place of an executable without the
    // note, and the answer falls back to version 0.0.0.0.
    const auto plain = std::filesystem::temp_directory_path() / ("lumbra-no-note-" + std::to_string(getpid()));
    std::ofstream(plain) << "not a program";
    const auto other = commandLineAnswer({u"--version"_s}, plain);
    std::filesystem::remove(plain);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->first, u"Lumbra5 0.0.0.0\n"_s);
}
