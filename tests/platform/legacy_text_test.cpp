#include "platform/legacy_text.h"
#include "platform/system_detail.h"

#include "tests/platform/environment_value.h"
#include "tests/support/legacy_texts.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

// The detector, not the user's language, decides for text long enough to judge: whatever the
// tie-breaker, each text is read back exactly.
TEST(LegacyText, RealTextsAreReadInTheirOwnSet)
{
    for (const auto& text : lumbra_test::legacyTexts()) {
        const std::string bytes = detail::toCharset(text.utf8, text.charset);
        ASSERT_EQ(bytes.find('?'), std::string::npos) << text.charset << " cannot hold the sample";
        for (const char* tieBreaker : {"WINDOWS-1252", "GB18030", "CP932", "WINDOWS-1251"}) {
            SCOPED_TRACE(std::string(text.charset) + " with " + tieBreaker + " as the tie-breaker");
            EXPECT_EQ(detectCharset(bytes, tieBreaker), text.detected);
            EXPECT_EQ(decodeCharset(bytes, detectCharset(bytes, tieBreaker)), text.utf8);
        }
    }
}

// Short texts (a tag, one value) are too short for the detector: the user's set breaks the tie,
// and a set the bytes are not valid in is never taken.
TEST(LegacyText, ShortTextsAreSettledByTheUsersSet)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* tieBreaker;
        const char* charset;
        const char* utf8;
    } cases[] = {
        {"a Western word", "Caf\xE9", "WINDOWS-1252", "WINDOWS-1252", "Café"},
        {"no valid GB18030 under a Chinese locale", "Caf\xE9 cr\xE8me", "GB18030", "WINDOWS-1252", "Café crème"},
        {"pairs like GBK but inside a Latin word", "Gr\xF6\xDF" "e", "GB18030", "WINDOWS-1252", "Größe"},
        {"a GBK name under a Western locale", "\xD6\xDC\xBD\xDC\xC2\xD7", "WINDOWS-1252", "GB18030", "周杰伦"},
        {"a GBK title with ASCII around it", "01 \xD0\xA1\xD3\xEA (Live)", "WINDOWS-1252", "GB18030", "01 小雨 (Live)"},
        {"a Big5 name under a Taiwanese locale", "\xB3\xAF\xAE\x61\xBB\xA8", "CP950", "CP950", "陳家豪"},
        {"a Russian word under a Russian locale", "\xCF\xF0\xE8\xE2\xE5\xF2", "WINDOWS-1251", "WINDOWS-1251", "Привет"},
        {"a Polish word under a Polish locale", "G\xEAsi", "WINDOWS-1250", "WINDOWS-1250", "Gęsi"},
        {"valid UTF-8 stays UTF-8", "Caf\xC3\xA9", "GB18030", "UTF-8", "Café"},
        {"bytes no code page of the list holds", "a\x81!", "GB18030", "ISO-8859-1", "a\xC2\x81!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto charset = detectCharset(c.bytes, c.tieBreaker);
        EXPECT_EQ(charset, c.charset);
        EXPECT_EQ(decodeCharset(c.bytes, charset), c.utf8);
    }
}

// Singer and song names of Chinese collections in GBK: too short for uchardet, which names Greek,
// Thai, Cyrillic DOS sets or nothing for them; under a Western locale they are still GBK.
TEST(LegacyText, ShortGbkNamesStayGbk)
{
    for (const char* name : {"周杰伦", "王菲", "陈奕迅", "邓丽君", "小雨", "晚风", "七里香", "十年", "后来", "林俊杰"}) {
        SCOPED_TRACE(name);
        const std::string bytes = detail::toCharset(name, "GBK");
        EXPECT_EQ(detectCharset(bytes, "WINDOWS-1252"), "GB18030");
        EXPECT_EQ(decodeCharset(bytes, "GB18030"), name);
    }
}

TEST(LegacyText, TheUsersSetIsTheCodePageOfTheirLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "WINDOWS-1252"}, {"de_DE.UTF-8", "WINDOWS-1252"},  {"C.UTF-8", "WINDOWS-1252"},
        {"C", "WINDOWS-1252"},           {"", "WINDOWS-1252"},             {"zh_CN.UTF-8", "GB18030"},
        {"zh_TW.UTF-8", "CP950"},        {"zh_HK.UTF-8", "CP950"},         {"ja_JP.UTF-8", "CP932"},
        {"ko_KR.UTF-8", "CP949"},        {"ru_RU.UTF-8", "WINDOWS-1251"},  {"pl_PL.UTF-8", "WINDOWS-1250"},
        {"sr_RS@latin", "WINDOWS-1250"}, {"sr_RS.UTF-8", "WINDOWS-1251"},  {"el_GR", "WINDOWS-1253"},
        {"zh_CN.GBK", "GBK"},            {"ja_JP.eucJP", "EUCJP"},         {"fr_FR.ISO-8859-15@euro", "ISO-8859-15"},
        {"xx_XX.NOSUCHSET", "WINDOWS-1252"},
    };
    for (const auto& [locale, charset] : cases) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(legacyCharsetOf(locale), charset);
    }

    // LC_ALL over LC_CTYPE over LANG, read by name: the locale need not be installed.
    testing::EnvironmentValue lang("LANG", "ko_KR.UTF-8");
    testing::EnvironmentValue ctype("LC_CTYPE", "ru_RU.UTF-8");
    {
        testing::EnvironmentValue all("LC_ALL", "");
        EXPECT_EQ(legacyCharset(), "WINDOWS-1251");
    }
    testing::EnvironmentValue all("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(legacyCharset(), "CP932");
    EXPECT_EQ(decodeUndeclared("\x83\x6E\x83\x8B"), "ハル");
}

}  // namespace
}  // namespace platform::text
