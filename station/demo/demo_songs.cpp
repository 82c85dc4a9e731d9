/*
 * Holds the fixed list of demo songs, built once on the first call and handed out by const
 * reference. Each entry names its group and channel, a file name without extension, the tags shown
 * for it, and the recipe values of its tune (style, seed, tempo in beats per minute and length in
 * seconds). Its lyric lines follow, with optional translations and a word-timing flag.
 */
#include "station/demo/demo_songs.h"

namespace demo {

const std::vector<DemoSong> &demoSongs()
{
    // A function-local static is initialised once, thread-safely, on the first call, so the
    // returned reference stays valid until the program exits. The second entry gives a translation
    // for each of its five lyric lines, in order. The fifth passes an empty translation list only
    // so it can set the trailing word-timed flag; the rest keep the member defaults.
    static const std::vector<DemoSong> songs = {
        {"公共频道", "华语", "01 晨光小调", "晨光小调", "鹿鸣合成乐团", "清晨的窗", Style::Ballad, 11, 92, 32,
         {"窗外的鸟叫醒了街角", "Morning light is on the road", "我把昨天折成纸飞机", "让它飞过屋顶和树梢",
          "*啦啦啦 唱一段晨光小调", "*Hum along, the day is new"}},
        {"公共频道", "华语", "02 雨后的街", "雨后的街", "鹿鸣合成乐团", "清晨的窗", Style::Ballad, 23, 84, 30,
         {"雨停了 路灯一盏一盏亮", "水洼里住着另一个月亮", "Footsteps tapping on the stone", "我哼着歌 慢慢走回家",
          "*雨后的街 有一点点甜"},
         {"The rain has stopped, the lamps light up one by one", "Another moon lives in the puddle", "脚步轻敲着石板路",
          "Humming a tune, I walk slowly home", "The street after the rain is a little sweet"}},
        {"公共频道", "ROCK", "01 Iron Bridge", "IRON BRIDGE", "The Square Waves", "VOLTAGE", Style::Rock, 5, 132, 28,
         {"Cross the iron bridge tonight", "Sparks are flying, hold on tight", "钢铁的桥 在风里歌唱",
          "*We don't stop until the light", "*Until the light!"}},
        {"公共频道", "ROCK", "02 Night Engine", "NIGHT ENGINE", "The Square Waves", "VOLTAGE", Style::Rock, 9, 140, 26,
         {"Turn the key and feel it roar", "Eight cylinders, maybe more", "夜里的引擎 不肯睡",
          "*Drive, drive, the road is ours"}},
        {"公共频道", "Billboard", "01 Copper Sky", "Copper Sky", "Lumbra Singers", "Skyline Demo", Style::Pop, 31, 116, 30,
         {"Under a copper sky we meet", "City humming at our feet", "Every window tells a song",
          "*Copper sky, carry me along", "*Oh oh, carry me along"},
         {},
         true},
        {"公共频道", "Billboard", "02 Paper Lanterns", "Paper Lanterns", "Lumbra Singers", "Skyline Demo", Style::Pop, 47, 108, 28,
         {"Paper lanterns in the rain", "Write your name and let it sail", "纸灯笼 飘过了河",
          "*Light it up, light it up again"}},
        {"心情频道", "轻松", "01 午后茶", "午后茶", "慢拍子", "小憩", Style::Calm, 3, 72, 30,
         {"茶杯里 浮着一片云", "猫在窗台上打了个盹", "Slow down, the kettle sings", "*午后的风 轻轻吹"}},
        {"心情频道", "轻松", "02 Slow Tide", "Slow Tide", "慢拍子", "小憩", Style::Calm, 17, 66, 32,
         {"The tide comes in so slow", "Shells are whispering below", "海浪慢慢地来 又慢慢地走",
          "*Breathe in, breathe out, let it go"}},
    };
    // Entries stay in the order written: grouped by group, then by channel, with track numbers
    // leading the file names.
    return songs;
}

}  // namespace demo
