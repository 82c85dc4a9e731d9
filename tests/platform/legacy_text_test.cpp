#include "platform/legacy_text.h"
#include "platform/system_detail.h"

#include "tests/platform/environment_value.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

// Texts as people keep them in the code pages of their Windows: settings, lyrics and notes of a few
// hundred characters, written here in UTF-8 and turned into the legacy set by iconv.
struct LegacyText {
    const char* charset;   // what iconv writes it in
    const char* detected;  // the set it must be read in (Windows' superset of the common name)
    std::string utf8;
};

const std::vector<LegacyText>& legacyTexts()
{
    static const std::vector<LegacyText> texts{
        {"WINDOWS-1252", "WINDOWS-1252",
         "[ti:Le café du matin]\r\n[ar:Élodie Marchand]\r\n"
         "[00:01.00]Au café de la gare, où l'été s'attarde encore,\r\n"
         "[00:05.20]je compte les années qui passent sans un bruit.\r\n"
         "[00:09.40]Crème brûlée, crêpes, et ce vieux piano désaccordé,\r\n"
         "[00:13.60]la fenêtre est ouverte sur les rues de Besançon.\r\n"
         "[00:17.80]Ma sœur me répète qu'il faudra bien partir un jour — « peut-être ».\r\n"
         "[00:22.00]Über die Brücke, naß und grün: Größe, Mühe, Straßen… 12 €.\r\n"},
        {"BIG5", "CP950",
         "[ti:雨後的港灣]\n[ar:陳家豪]\n"
         "[00:01.00]雨後的港灣飄著淡淡的霧\n"
         "[00:05.20]漁船慢慢駛進安靜的碼頭\n"
         "[00:09.40]我們曾經在這裡許下願望\n"
         "[00:13.60]說好每年春天都要回來\n"
         "[00:17.80]如今只剩海風輕輕吹過\n"
         "[00:22.00]帶走了所有說不出口的話\n"},
        {"SHIFT_JIS", "CP932",
         "[ti:夏の終わりに]\n[ar:佐藤みなみ]\n"
         "[00:01.00]夏の終わりの夕暮れに\n"
         "[00:05.20]君と歩いた海辺の道\n"
         "[00:09.40]波の音だけが聞こえていた\n"
         "[00:13.60]さよならを言えないまま\n"
         "[00:17.80]花火の光が消えていく\n"
         "[00:22.00]いつかまたここで会えるかな\n"},
        {"GBK", "GB18030",
         "[ti:晚风里的城市]\n[ar:林小雨]\n"
         "[00:01.00]晚风吹过安静的街道\n"
         "[00:05.20]路灯一盏一盏亮起来\n"
         "[00:09.40]我在窗前数着远处的星星\n"
         "[00:13.60]想起那年夏天你说过的话\n"
         "[00:17.80]时间走得太快我们都来不及告别\n"
         "[00:22.00]明天的太阳还会照在这座城市\n"},
        {"EUC-KR", "CP949",
         "[ti:첫눈 오는 날]\n[ar:김하늘]\n"
         "[00:01.00]첫눈이 내리는 저녁에\n"
         "[00:05.20]우리는 작은 카페에 앉아\n"
         "[00:09.40]따뜻한 차를 마시며 웃었지\n"
         "[00:13.60]창밖의 거리는 하얗게 변하고\n"
         "[00:17.80]너의 목소리가 아직도 들려\n"
         "[00:22.00]다시 그 겨울로 돌아갈 수 있다면\n"},
        {"WINDOWS-1251", "WINDOWS-1251",
         "[ti:Песня о далёкой родине]\n[ar:Анна Соколова]\n"
         "[00:01.00]Над рекой туман и тишина,\n"
         "[00:05.20]в старом доме светится окно.\n"
         "[00:09.40]Мы с тобой не виделись давно,\n"
         "[00:13.60]но я помню всё, как будто вчера.\n"},
    };
    return texts;
}

// The detector, not the user's language, decides for text long enough to judge: whatever the
// tie-breaker, each text is read back exactly.
TEST(LegacyText, RealTextsAreReadInTheirOwnSet)
{
    for (const auto& text : legacyTexts()) {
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
