/*
 * Builds the world the lyric tests run in. Fixture HTML pages are written to a temporary directory
 * and loaded into a hidden page host. The main scene runs on a manual clock, so its animations
 * move only when advance() moves that clock and steps the animator. SetUp() must run before open()
 * or js(), and TearDown() destroys the parts in the reverse of their dependencies. Look and
 * PrintTo let gtest compare a label's size, weight and colour and print them readably.
 */
#include "tests/lyrics/lyric_fixture.h"

#include "scene/kinds.h"
#include "scene/scene_view.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QWebEnginePage>

#include <ostream>

using namespace Qt::StringLiterals;

namespace lyrics::test {

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << u"line %1"_s.arg(i);
    return lines;
}

QString lyricPage(const QStringList& lines, const QString& time)
{
    // The lines go into the script as a compact JSON array, so quotes or backslashes in a line
    // stay inside a string literal; time fills %1 and the array fills %2.
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
    return uR"(<!doctype html><html><head><meta charset="utf-8"><title>Song</title></head><body>
<div id="playerpanel-timeinfo">%1</div>
<ul id="playerpanel-lyrics"></ul>
<script>
const box = () => document.getElementById('playerpanel-lyrics');
function setLines(lines) {
  box().replaceChildren(...lines.map((t) => { const li = document.createElement('li'); li.innerText = t; return li; }));
}
function setCurrent(...idx) {
  Array.from(box().children).forEach((c, i) => { c.className = idx.includes(i) ? 'current' : ''; });
}
function setTime(t) { document.getElementById('playerpanel-timeinfo').innerText = t; }
setLines(%2);
</script></body></html>)"_s.arg(time, json);
}

void LyricFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_window = std::make_unique<QWidget>();
    m_window->resize(734, 500);
    m_gate = std::make_unique<page::HandlerGate>();
    // The raw pointer is taken before ownership moves into the scene, and it stays valid only
    // while m_main lives.
    auto clock = std::make_unique<scene::ManualTimeSource>();
    m_clock = clock.get();
    QStringList problems;
    m_main = mainwindow::loadMainScene(&problems, std::move(clock));
    ASSERT_TRUE(m_main);
    m_main->form.pnlMain->setVisible(false);
    m_main->form.pnFmPlay->setVisible(true);
    // Parenting the view to the window means resetting the window deletes the view too.
    m_view = new scene::SceneView(m_main->scene, m_window.get());
    m_view->resize(734, 500);
    m_host = page::PageHost::createHidden(m_window.get(), m_gate.get());
    m_window->show();
    m_sync = std::make_unique<LyricSync>(m_main->form, *m_host);
    // Without this call a tick changes nothing, so the fixture creates the list up front.
    m_sync->createLyricLines();
}

void LyricFixture::TearDown()
{
    // The controller holds the form and the host, so it goes first; the gate outlives the host it
    // was created with.
    m_sync.reset();
    m_host.reset();
    m_window.reset();  // the view goes with it, before its scene
    m_main.reset();
    m_gate.reset();
}

void LyricFixture::open(const QString& html)
{
    // Each call gets a new name (page1.html, page2.html, …), so every open() navigates to a
    // different URL.
    const QString path = m_dir.filePath(u"page%1.html"_s.arg(++m_pages));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(html.toUtf8());
    file.close();
    ASSERT_TRUE(test_support::navigateAndWait(*m_host, QUrl::fromLocalFile(path).toString()));
}

void LyricFixture::js(const QString& script)
{
    bool done = false;
    // The result callback only sets the flag; waiting on it means the script has run before the
    // test reads the page or ticks.
    m_host->webPage()->runJavaScript(script, [&](const QVariant&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; })) << script.toStdString();
}

void LyricFixture::setCurrent(std::initializer_list<int> lines)
{
    QStringList args;
    for (int line : lines)
        args << QString::number(line);
    // For example, {3, 5} runs "setCurrent(3,5)", and an empty list runs "setCurrent()", which
    // clears every mark.
    js(u"setCurrent(%1)"_s.arg(args.join(u',')));
}

void LyricFixture::setTitle(const QString& title)
{
    m_main->form.txtSongTitle->setText(title);
}

void LyricFixture::advance(double seconds)
{
    m_clock->advance(seconds);
    // Each advance() is exactly one animator step, whatever the length of the step.
    m_main->scene.animator().tick();
}

void LyricFixture::settle()
{
    // 31 frames of 0.033 s give 1.023 s of scene time.
    for (int frame = 0; frame < 31; ++frame)
        advance(0.033);
}

void LyricFixture::tickAt(int line)
{
    setCurrent({line});
    m_sync->tmrLrcStartTimer();
    settle();
}

scene::ListItem& LyricFixture::item(int index) const
{
    scene::ListItem* found = m_main->form.lyricsbox->itemByIndex(index);
    // It throws rather than returning null, so a test fails with the missing index named.
    if (!found)
        throw std::out_of_range("no lyric item " + std::to_string(index));
    return *found;
}

scene::TextElement& LyricFixture::label(int index) const
{
    // The line's text is the child bound as "lyric"; dynamic_cast yields null if that child is no
    // TextElement.
    auto* found = dynamic_cast<scene::TextElement*>(item(index).FindBinding(u"lyric"));
    if (!found)
        throw std::out_of_range("no lyric label " + std::to_string(index));
    return *found;
}

float LyricFixture::boxY() const
{
    return m_main->form.lyricsbox->y();
}

bool LyricFixture::animating(const scene::Element& element, scene::PropertyKey property) const
{
    return m_main->scene.animator().runningOn(element, property) > 0;
}

Look lookOf(const scene::TextElement& label)
{
    std::optional<QRgb> color;
    // A label with no colour of its own gives nullopt, which is what kDefault holds.
    if (label.textColor())
        color = label.textColor()->rgba();
    return Look{label.fontSize(), label.bold(), color};
}

void PrintTo(const Look& look, std::ostream* os)
{
    *os << "{size " << look.size << (look.bold ? " bold" : " regular") << " colour ";
    // std::dec is restored after the colour so later output on the stream is not printed in hex.
    if (look.color)
        *os << std::hex << *look.color << std::dec;
    else
        *os << "default";
    *os << "}";
}

}  // namespace lyrics::test
