/*
 * Holds SplitCommandLine to the Windows argument-splitting rules, each case pairing a text with
 * the argument list it must give. Base64Encode is checked on the standard alphabet, on every
 * padding length and on a long input.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    // Outside quotes, spaces and tabs separate arguments and runs of them collapse, so leading and
    // trailing blanks add nothing and an empty text gives an empty list.
    const struct {
        std::string_view text;
        Args arguments;
    } cases[] = {
        {R"("QUJD" "aHR0cDovL3g=")", {"QUJD", "aHR0cDovL3g="}},  // the upfetch contract
        {"  a\tb  c ", {"a", "b", "c"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(a\\b c\d)", {R"(a\\b)", R"(c\d)"}},                   // backslashes without a quote stay
        {R"(a\\"b c" d)", {R"(a\b c)", "d"}},                      // 2n backslashes: n, and the quote opens
        {R"(a\"b c)", {R"(a"b)", "c"}},                            // 2n+1: n, and a literal quote
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"("" x)", {"", "x"}},                                    // an empty argument
        {R"("a""b" c)", {R"(a"b c)"}},                             // a doubled quote inside quotes
        {R"("C:\Program Files\" x)", {R"(C:\Program Files" x)"}},
        {R"("trailing\\")", {R"(trailing\)"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Whole lists are compared, so an extra argument from a trailing blank, or a lost empty
        // quoted pair, fails the case.
        EXPECT_EQ(SplitCommandLine(c.text), c.arguments);
    }
}

TEST(Base64Encode, StandardAlphabetWithPadding)
{
    // One input byte gives two characters and ==, two bytes give three and =, three give four with
    // no padding. The 0xFB 0xFF bytes reach the two symbols after the letters and digits, and the
    // long case must come back as one line with no breaks inserted.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
        {"/opt/Lumbra5/Lumbra5 with a path long enough to need more than one line in MIME",
         "L29wdC9MdW1icmE1L0x1bWJyYTUgd2l0aCBhIHBhdGggbG9uZyBlbm91Z2ggdG8gbmVlZCBtb3JlIHRoYW4gb25lIGxpbmUgaW4gTUlNRQ=="},
    };
    for (const auto& [plain, encoded] : cases) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(Base64Encode(plain), encoded);
    }
}

}  // namespace
}  // namespace platform
