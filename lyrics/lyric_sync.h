// Keeps the player panel's lyric list box in step with the line the service page is singing, and
// copies the page's remaining time; one tick of the lyric timer does all of it.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lyrics/karaoke.h"
#include "lyrics/sweep_line.h"
#include "scene/animation.h"

namespace mainwindow { struct MainForm; }
namespace page {
class PageHost;
struct LyricSnapshot;
}
namespace scene {
class ListItem;
class TextElement;
}

namespace lyrics {

class LyricSync {
public:
    // Tells screen readers which line of the list box is the current one, for as long as it lives.
    LyricSync(mainwindow::MainForm& form, page::PageHost& wbParse, SongClock::Now now = {});
    ~LyricSync();
    LyricSync(const LyricSync&) = delete;
    LyricSync& operator=(const LyricSync&) = delete;

    // What the page sings now, for every view that sweeps it; the list box is one of them.
    Karaoke& karaoke() { return m_karaoke; }
    const Karaoke& karaoke() const { return m_karaoke; }
    // The sweep over the current line of the list box, while it has one.
    const SweepLine* listSweep() const { return m_sweep.get(); }

    // The line list exists from this start-up step until releaseLyricLines(); a tick outside that
    // time does nothing at all.
    void createLyricLines();
    void releaseLyricLines();

    // One tick of the lyric timer. Raises page::PageError where the page cannot give what the tick
    // reads: without the lyric container nothing changes (the line list is left empty); without the
    // time element the lyric work is done and the remaining time keeps its text.
    void tmrLrcStartTimer();

    // Reads the page's lines into lyricLines; the index of the line marked "current" (the last such
    // one), 0 when none is.
    std::int32_t getLyrics();

    // Appends one line, hidden, to the list box.
    void loadLyrics(const QString& line);

    // The page's line texts as the last tick read them; none before the start-up step and after close.
    std::optional<QStringList> lyricLines;
    // The song title the list box was last built for.
    QString lastLyricSong;
    // The line last highlighted as current.
    std::int32_t currentLyricIndex = 0;

private:
    std::int32_t takeLyrics(const page::LyricSnapshot& snapshot);
    void rebuild();
    void follow(std::int32_t idx);
    void fadeInAhead(const std::vector<scene::ListItem*>& items, std::int32_t idx);
    void fadeOutBehind(const std::vector<scene::ListItem*>& items, std::int32_t idx);
    void scrollUp(float distance);
    // Puts the sweep over the current line when the karaoke sings that line word by word.
    void sweepCurrent(scene::TextElement* label, std::size_t index);
    void highlight(const std::vector<scene::ListItem*>& items, std::int32_t idx);
    void markCurrent(scene::ListItem& line);
    const QString& fullText(std::size_t index, const QString& shown) const;

    // The current line's look as last applied. Measuring the line to fit it is most of a paused
    // tick's work; it is done again only when the line, or anything drawn of it, changed since.
    struct AppliedLook {
        const scene::TextElement* label = nullptr;
        std::uint64_t paintRevision = 0;
        std::uint64_t sceneRevision = 0;
    };
    AppliedLook m_currentLook;

    mainwindow::MainForm& m_form;
    page::PageHost& m_wbParse;
    // Texts of the box's lines as loaded; a label may show a shortened form.
    std::vector<QString> m_boxTexts;
    // Translations of the page's lines as the last tick read them, by line.
    std::vector<QString> m_translations;
    Karaoke m_karaoke;
    std::unique_ptr<SweepLine> m_sweep;
    QString m_sweptText;  // the label's text the sweep was made for
    scene::AnimationId m_scroll = 0;
    bool m_inTick = false;
    // The line highlighted as current, while it is in the box: a reader's selected line.
    scene::ListItem* m_currentLine = nullptr;
};

}  // namespace lyrics
