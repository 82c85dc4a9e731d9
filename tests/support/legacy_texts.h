// Lyric texts as people keep them in the code pages of their Windows, shared by the tests of every
// reader of such text.
#pragma once

#include <string>
#include <vector>

namespace lumbra_test {

// Lyrics of a few hundred characters, written here in UTF-8; tests turn them into the legacy set
// with iconv.
struct LegacyText {
    const char* charset;   // what iconv writes it in
    const char* detected;  // the set it must be read in (Windows' superset of the common name)
    std::string utf8;
};

inline const std::vector<LegacyText>& legacyTexts()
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

}  // namespace lumbra_test
