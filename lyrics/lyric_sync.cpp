#include "lyrics/lyric_sync.h"

#include "lyrics/lyric_items.h"
#include "page/page_host.h"
#include "page/service_page.h"
#include "scene/kinds.h"
#include "mainwindow/main_form.h"
#include "scene/scene.h"

#include <QScopedValueRollback>

#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace lyrics {

namespace {

constexpr QPointF kBoxHome{418, 182};
constexpr int kLinesAhead = 4;        // the current line and the three after it
constexpr int kLinesKeptAbove = 3;    // lines above the current one that stay lit
constexpr double kFadeInSeconds = 0.4;
constexpr double kFadeOutSeconds = 0.2;
constexpr double kScrollSeconds = 0.4;

std::vector<scene::ListItem*> itemsOf(const scene::ListBox& box)
{
    std::vector<scene::ListItem*> items;
    items.reserve(std::size_t(box.childCount()));
    for (int i = 0; i < box.childCount(); ++i)
        if (box.child(i)->kind() == scene::Kind::ListItem)
            items.push_back(static_cast<scene::ListItem*>(box.child(i)));
    return items;
}

}  // namespace

LyricSync::LyricSync(mainwindow::MainForm& form, page::PageHost& wbParse, SongClock::Now now)
    : m_form(form), m_wbParse(wbParse), m_karaoke(std::move(now))
{
    QObject::connect(&m_karaoke, &Karaoke::frame, &m_karaoke, [this] {
        if (m_sweep)
            m_sweep->setSung(m_karaoke.sung());
    });
    scene::AccessInfo info = m_form.lyricsbox->accessInfo();
    info.current = [this]() -> const scene::Element* { return m_currentLine; };
    m_form.lyricsbox->setAccessInfo(std::move(info));
}

LyricSync::~LyricSync()
{
    scene::AccessInfo info = m_form.lyricsbox->accessInfo();
    info.current = nullptr;
    m_form.lyricsbox->setAccessInfo(std::move(info));
}

void LyricSync::createLyricLines()
{
    lyricLines.emplace();
}

void LyricSync::releaseLyricLines()
{
    lyricLines.reset();
}

void LyricSync::tmrLrcStartTimer()
{
    // A tick can only come in while another waits on the page if the caller bypasses the handler
    // gate; it has nothing to add then.
    if (!lyricLines || m_inTick)
        return;
    const QScopedValueRollback inTick(m_inTick, true);

    lyricLines->clear();
    // The lines and the time in one round trip; each result is what its own query would give.
    // While the page's lines and time stand still (paused), the tick works on the copy of the last
    // answer and costs no round trip.
    const page::Read timeRead(page::service::kRemainingTime);
    const page::LyricSnapshot snapshot =
        m_wbParse.lyricSnapshot(page::service::kLyrics, {&timeRead, 1}, page::PageHost::kMaxLyricLines,
                                page::Reuse::WhileUnchanged);
    if (!lyricLines)
        return;  // closed while the page answered
    const std::int32_t idx = takeLyrics(snapshot);

    if (m_form.txtSongTitle->text() != lastLyricSong)
        rebuild();
    follow(idx);

    if (snapshot.extra.empty())
        throw page::PageError("the page did not read the remaining time");
    m_form.txtRemainTime->setText(snapshot.extra.front().get().left(m_form.txtRemainTime->capacity()));
}

std::int32_t LyricSync::getLyrics()
{
    if (!lyricLines)
        throw std::logic_error("the lyric line list does not exist");
    lyricLines->clear();
    const page::LyricSnapshot snapshot = m_wbParse.lyricSnapshot(page::service::kLyrics);
    return takeLyrics(snapshot);
}

std::int32_t LyricSync::takeLyrics(const page::LyricSnapshot& snapshot)
{
    if (!lyricLines)
        throw std::logic_error("the lyric line list was released");
    if (!snapshot.lines)
        m_karaoke.clear();
    const std::vector<page::LyricLine>& lines = snapshot.get();
    std::int32_t result = -1;
    lyricLines->reserve(qsizetype(lines.size()));
    m_translations.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lyricLines->append(lines[i].text);
        if (!lines[i].translation.isEmpty()) {
            m_translations.resize(lines.size());
            m_translations[i] = lines[i].translation;
        }
        if (lines[i].className == u"current")
            result = std::int32_t(i);
    }
    m_karaoke.take(lines, result, snapshot.media);
    return std::max(result, 0);
}

void LyricSync::loadLyrics(const QString& line)
{
    appendLine(*m_form.lyricsbox, line);
    m_boxTexts.push_back(line);
}

void LyricSync::rebuild()
{
    scene::ListBox& box = *m_form.lyricsbox;
    // A scroll still running would carry the new song's box away from its place.
    if (m_scroll != 0 && box.scene())
        box.scene()->animator().stop(m_scroll, false);
    m_scroll = 0;
    m_currentLine = nullptr;
    m_sweep.reset();
    box.clear();
    // One pass: the box is laid out once for all lines, not once per line.
    std::vector<std::unique_ptr<scene::ListItem>> lines;
    lines.reserve(std::size_t(lyricLines->size()));
    for (qsizetype i = 0; i < lyricLines->size(); ++i)
        lines.push_back(makeLine(lyricLines->at(i), std::size_t(i) < m_translations.size() ? m_translations[std::size_t(i)] : QString()));
    box.addItems(std::move(lines));
    // Lines are cut to the box's width when they first show (fadeInAhead), not all at once here.
    m_boxTexts.assign(lyricLines->cbegin(), lyricLines->cend());
    lastLyricSong = m_form.txtSongTitle->text();
    box.setPosition(kBoxHome);
    currentLyricIndex = 0;
}

void LyricSync::follow(std::int32_t idx)
{
    const std::vector<scene::ListItem*> items = itemsOf(*m_form.lyricsbox);
    if (idx < 0 || std::size_t(idx) >= items.size())
        return;
    fadeInAhead(items, idx);
    if (idx > currentLyricIndex) {
        fadeOutBehind(items, idx);
        // 20 px a line; a bilingual line's translation row adds its own height.
        const std::size_t from = std::size_t(std::max(currentLyricIndex, 0));
        const float distance = from < items.size() ? items[std::size_t(idx)]->y() - items[from]->y()
                                                   : float(20 * (idx - currentLyricIndex));
        scrollUp(distance);
    }
    highlight(items, idx);
}

void LyricSync::fadeInAhead(const std::vector<scene::ListItem*>& items, std::int32_t idx)
{
    const std::size_t end = std::min(items.size(), std::size_t(idx) + kLinesAhead);
    for (std::size_t i = std::size_t(idx); i < end; ++i) {
        scene::ListItem& item = *items[i];
        if (item.visible())
            continue;
        if (scene::TextElement* label = lineLabel(item))
            fitText(*label, fullText(i, label->text()));
        if (scene::TextElement* under = translationLabel(item))
            fitText(*under, under->text());
        item.setOpacity(0);
        item.setVisible(true);
        scene::AnimateFloat(item, u"Opacity", 1, kFadeInSeconds);
    }
}

void LyricSync::fadeOutBehind(const std::vector<scene::ListItem*>& items, std::int32_t idx)
{
    if (idx <= kLinesKeptAbove)
        return;
    scene::Scene* scene = m_form.lyricsbox->scene();
    const std::size_t last = std::size_t(idx - kLinesKeptAbove - 1);
    for (std::size_t j = 0; j <= last && j < items.size(); ++j) {
        scene::ListItem& item = *items[j];
        // Hidden lines do not animate; lines already out with nothing moving them stay as they are.
        if (!item.visible())
            continue;
        if (scene) {
            scene::Animator& animator = scene->animator();
            if (item.opacity() == 0 && animator.runningOn(item, scene::prop::Opacity) == 0)
                continue;
            // A fade-in still running would otherwise bring the line back after the fade-out.
            animator.stopOn(item, scene::prop::Opacity);
        }
        scene::AnimateFloat(item, u"Opacity", 0, kFadeOutSeconds);
    }
}

void LyricSync::scrollUp(float distance)
{
    scene::ListBox& box = *m_form.lyricsbox;
    // Ticks that come faster than the scroll (deferred behind a page call) must still land on
    // whole lines: the unfinished move is completed first.
    if (m_scroll != 0 && box.scene())
        box.scene()->animator().stop(m_scroll, true);
    m_scroll = scene::AnimateFloat(box, u"position.y", box.y() - distance, kScrollSeconds);
}

void LyricSync::sweepCurrent(scene::TextElement* label, std::size_t index)
{
    const bool wanted = label && m_karaoke.sweeps() && m_karaoke.text() == fullText(index, label->text());
    if (!wanted) {
        m_sweep.reset();
        return;
    }
    if (!m_sweep || &m_sweep->label() != label || m_sweptText != label->text()) {
        m_sweep.reset();
        m_sweep = std::make_unique<SweepLine>(*label, QColor::fromRgba(kSungColor));
        m_sweptText = label->text();
    }
    m_sweep->setSung(m_karaoke.sung());
}

void LyricSync::highlight(const std::vector<scene::ListItem*>& items, std::int32_t idx)
{
    scene::TextElement* current = lineLabel(*items[std::size_t(idx)]);
    if (!current)
        return;
    if (idx > 0) {
        for (std::int32_t d = currentLyricIndex; d < idx; ++d) {
            if (d < 0 || std::size_t(d) >= items.size())
                continue;
            if (scene::TextElement* passed = lineLabel(*items[std::size_t(d)]))
                applyLook(*passed, kPassedLook, fullText(std::size_t(d), passed->text()));
        }
    }
    // An element that left the scene moves the scene's revision on, so an address met again is the same line.
    const scene::Scene* scene = current->scene();
    const bool applied = scene && m_currentLook.label == current && m_currentLook.paintRevision == current->paintRevision()
                         && m_currentLook.sceneRevision == scene->revision();
    if (!applied) {
        // The sweep's copy goes first: it is made for the look it sits over.
        m_sweep.reset();
        applyLook(*current, kCurrentLook, fullText(std::size_t(idx), current->text()));
        m_currentLook = {current, current->paintRevision(), scene ? scene->revision() : 0};
    }
    sweepCurrent(current, std::size_t(idx));
    currentLyricIndex = idx;
    markCurrent(*items[std::size_t(idx)]);
}

void LyricSync::markCurrent(scene::ListItem& line)
{
    // A reader hears the current line move: the line left and the line reached change state.
    scene::Scene* lines = line.scene();
    if (!lines || &line == m_currentLine)
        return;
    if (scene::ListItem* left = std::exchange(m_currentLine, &line))
        lines->notify(*left, scene::SceneChange::State);
    lines->notify(line, scene::SceneChange::State);
}

const QString& LyricSync::fullText(std::size_t index, const QString& shown) const
{
    return index < m_boxTexts.size() ? m_boxTexts[index] : shown;
}

}  // namespace lyrics
