// The document operations on small fixture pages: lookups, attributes, late-bound navigation,
// link clicks by text, batched reads, and arguments that try to break out of their literal.
#include "tests/page/page_fixture.h"

#include <QDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace page::test {
namespace {

// Every override in the script, and the fake object, replaces a lookup or read the host could rely
// on; the tests below pass only if the host's world ignores them.
const QString lookupPage = uR"P(<!DOCTYPE html><html id="root"><head><title>lookup</title></head><body>
<div id="dup">first</div>
<div id="dup">second</div>
<input name="onlyname" value="typed">
<p name="early">by name</p><p id="early">by id</p>
<div id="q&quot;b\c&lt;/script&gt;'x">tricky</div>
<a id="ch" href="#" onclick="this.nextElementSibling.textContent += 'real;'; return false">Go</a>
<div id="log"></div>
<script>
  // A page that tries to fool the host: none of this may change what the host sees.
  window.__lumbra = { run: () => ({ ok: true, v: 'evil' }) };
  document.getElementById = () => null;
  Document.prototype.getElementsByName = () => [];
  Object.defineProperty(HTMLElement.prototype, 'innerText', { get() { return 'evil'; } });
  HTMLElement.prototype.click = function () { document.getElementById('log').textContent += 'fake;'; };
  JSON.parse = () => ({});
</script>
</body></html>)P"_s;

using DomAccess = PageFixture;

TEST_F(DomAccess, ElementByIdFindsTheFirstElementByIdOrNameAndPageScriptsCannotInterfere)
{
    open(u"lookup.html"_s, lookupPage);
    // Two elements share "dup", and the one earlier in the document is returned.
    EXPECT_EQ(textOf(u"dup"_s), u"first"_s);
    EXPECT_EQ(textOf(u"early"_s), u"by name"_s) << "a name earlier in the document wins over a later id";
    const auto input = m_host->ElementById(u"onlyname"_s);
    ASSERT_TRUE(input);
    EXPECT_EQ(m_host->ElementAttribute(*input, u"value"_s), u"typed"_s);
    // The id holds a quote, a backslash, a closing script tag and an apostrophe, and it must still
    // be matched as plain text.
    EXPECT_EQ(textOf(uR"P(q"b\c</script>'x)P"_s), u"tricky"_s);
    // Lookup is exact and case-sensitive: a missing id, an empty id, a change of letter case or a
    // leading blank each find nothing.
    for (const QString& id : {u"nothere"_s, u""_s, u"DUP"_s, u" dup"_s}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(m_host->ElementById(id));
    }
    // The page's own click() and innerText overrides live in its world, not in the host's.
    m_host->click(*m_host->ElementById(u"ch"_s));
    // Only the anchor's own onclick ran; had the page's replaced click been used, the log would
    // also hold "fake;".
    EXPECT_EQ(textOf(u"log"_s), u"real;"_s);
}

TEST_F(DomAccess, ArgumentsNeverRunAsScript)
{
    open(u"lookup.html"_s, lookupPage);
    const QString mark = u"document.documentElement.setAttribute('data-pwned', '1')"_s;
    // Each string tries to end its literal by a different route (a quote, a brace, a script tag,
    // an escaped quote, a template, line separators, a NUL) and then run mark.
    const QStringList hostile = {
        u"\"); "_s + mark + u"; (\""_s,
        u"'); "_s + mark + u"; ('"_s,
        u"\"}]}); "_s + mark + u"; //"_s,
        u"</script><script>"_s + mark + u"</script>"_s,
        u"\\\"); "_s + mark + u"; //"_s,
        u"${"_s + mark + u"}`"_s,
        u"\u2028"_s + mark + u"\u2029"_s,
        QString(QChar(0)) + u"\n\r\t"_s + mark,
    };
    // Every operation that takes text is fed each string: a lookup, a click by text, a batched
    // read and an attribute name.
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(m_host->ElementById(text));
        m_host->ClickLinkByText(text);
        const auto results = m_host->readTexts({text});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].value);
        EXPECT_THROW(m_host->ElementAttribute(*m_host->ElementById(u"root"_s), text), PageError);
    }
    // The data-pwned attribute is still missing, so no string ever ran as script.
    EXPECT_THROW(m_host->ElementAttribute(*m_host->ElementById(u"root"_s), u"data-pwned"_s), PageError);
    // An empty log means no click handler ran either.
    EXPECT_EQ(textOf(u"log"_s), QString());
}

const QString attributePage = uR"P(<!DOCTYPE html><html><head><title>attributes</title></head><body>
<a id="rel" href="sub/song.html?id=7&amp;x=1"> link</a>
<a id="abs" href="http://127.0.0.1:9/download?id=1">abs</a>
<img id="pic" src="  covers/a b.png
">
<div id="pad" data-x="
  padded value	 " data-path="sub/song.html"></div>
<div id="playerpanel-coverimg"><div><img src="img/cover.jpg"></div></div>
<div id="spaced"> <span>s</span></div>
<img id="nosrc" src=""><img id="blanksrc" src=" 
 "><a id="nohref" href="">none</a>
</body></html>)P"_s;

TEST_F(DomAccess, ElementAttributeTrimsResolvesAddressesAndFailsOnWhatIsMissing)
{
    open(u"attributes.html"_s, attributePage);
    // The folder's address ends in a slash, so relative addresses resolve inside it.
    const QString base = QUrl::fromLocalFile(m_dir.path() + u"/"_s).toString();
    struct Case {
        QString id;
        QString name;
        QString expected;
    };
    // Attribute names ignore letter case and values are trimmed. Only href and src are resolved
    // against the page address, and spaces in them are percent-encoded.
    const std::vector<Case> cases = {
        {u"rel"_s, u"href"_s, base + u"sub/song.html?id=7&x=1"_s},
        {u"rel"_s, u"HREF"_s, base + u"sub/song.html?id=7&x=1"_s},
        {u"abs"_s, u"href"_s, u"http://127.0.0.1:9/download?id=1"_s},
        {u"pic"_s, u"src"_s, base + u"covers/a%20b.png"_s},
        {u"pad"_s, u"Data-X"_s, u"padded value"_s},
        {u"pad"_s, u"data-path"_s, u"sub/song.html"_s},  // only addresses are resolved
        // No address is no address: resolved, it would name the page itself.
        {u"nosrc"_s, u"src"_s, QString()},
        {u"blanksrc"_s, u"src"_s, QString()},
        {u"nohref"_s, u"href"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.id + u" "_s + c.name).toStdString());
        const auto element = m_host->ElementById(c.id);
        ASSERT_TRUE(element);
        EXPECT_EQ(m_host->ElementAttribute(*element, c.name), c.expected);
    }
    // A missing attribute is an error rather than an empty string, which is how it differs from
    // the empty src cases above.
    EXPECT_THROW(m_host->ElementAttribute(*m_host->ElementById(u"rel"_s), u"title"_s), PageError);
}

TEST_F(DomAccess, LateBoundFirstChildReachesTextNodesToo)
{
    open(u"attributes.html"_s, attributePage);
    const QString base = QUrl::fromLocalFile(m_dir.path() + u"/"_s).toString();
    const Node cover = *m_host->ElementById(u"playerpanel-coverimg"_s);
    // The cover holds a div that holds an img, so two firstchild steps reach it; the img has no
    // child, so a third step throws.
    const Node img = m_host->firstchild(m_host->firstchild(cover));
    EXPECT_EQ(m_host->ElementAttribute(img, u"src"_s), base + u"img/cover.jpg"_s);
    EXPECT_THROW(m_host->firstchild(img), PageError);

    // A blank before the first element makes the first child a text node: it has no
    // attributes, no innerText and cannot be clicked.
    const Node blank = m_host->firstchild(*m_host->ElementById(u"spaced"_s));
    EXPECT_THROW(m_host->ElementAttribute(blank, u"src"_s), PageError);
    EXPECT_THROW(m_host->innerText(blank), PageError);
    EXPECT_THROW(m_host->click(blank), PageError);
    EXPECT_THROW(m_host->children(blank), PageError);
}

TEST_F(DomAccess, HandlesOfAnEarlierDocumentAreRefused)
{
    open(u"attributes.html"_s, attributePage);
    const Node old = *m_host->ElementById(u"rel"_s);
    // Asking twice for the same element gives the same handle.
    EXPECT_EQ(m_host->ElementById(u"rel"_s), old) << "handles stay the same between calls";
    // A new load gives a new document even though the page content is the same. Old handles are
    // refused, and the new handle is different.
    open(u"again.html"_s, attributePage);
    EXPECT_THROW(m_host->innerText(old), PageError);
    EXPECT_NE(m_host->ElementById(u"rel"_s), old);
}

TEST_F(DomAccess, DocumentFailsWithoutAnHtmlDocument)
{
    // An XML document is not HTML, so Document and every lookup fail.
    open(u"data.xml"_s, u"<?xml version=\"1.0\"?><root><item id=\"a\">x</item></root>"_s);
    EXPECT_THROW(m_host->Document(), PageError);
    EXPECT_THROW(m_host->ElementById(u"a"_s), PageError);
    // Markup without a doctype is still parsed as an HTML document.
    open(u"plain.html"_s, u"<p id=a>x</p>"_s);
    EXPECT_NO_THROW(m_host->Document());
}

const QString linksPage = uR"P(<!DOCTYPE html><html><head><title>links</title></head><body>
<a href="#" onclick="rec('a1')">Channel A</a>
<a href="#" onclick="rec('a2')">Channel A</a>
<a href="#" onclick="rec('b')">Channel B</a>
<a onclick="rec('c')">Channel C</a>
<a href="#" onclick="rec('cjk')">华语 经典</a>
<div id="log"></div>
<script>
  function rec(x) { document.getElementById('log').textContent += x + ';'; event.preventDefault(); }
</script>
</body></html>)P"_s;

TEST_F(DomAccess, ClickLinkByTextClicksOnlyTheFirstExactMatch)
{
    open(u"links.html"_s, linksPage);
    struct Case {
        QString text;
        QString logAfter;
    };
    // The log keeps growing from case to case. Only an exact match on text, letter case and
    // blanks, on an anchor that has an href, clicks anything. For the two "Channel A" anchors only
    // the first one fires.
    const std::vector<Case> cases = {
        {u"Channel A"_s, u"a1;"_s},
        {u"channel a"_s, u"a1;"_s},     // letter case differs
        {u" Channel B"_s, u"a1;"_s},    // blanks around
        {u"Channel B "_s, u"a1;"_s},
        {u"Channel C"_s, u"a1;"_s},     // an anchor without address is no link
        {u"Channel"_s, u"a1;"_s},
        {u"华语 经典"_s, u"a1;cjk;"_s},
        {u"Channel B"_s, u"a1;cjk;b;"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        m_host->ClickLinkByText(c.text);
        EXPECT_EQ(textOf(u"log"_s), c.logAfter);
    }

    // When no link matches, nothing happens and nothing is thrown.
    open(u"nolinks.html"_s, u"<!DOCTYPE html><title>none</title><p id=log>quiet</p>"_s);
    EXPECT_NO_THROW(m_host->ClickLinkByText(u"Channel A"_s));
    EXPECT_EQ(textOf(u"log"_s), u"quiet"_s);
}

// The lyric container mixes elements with a comment and a bare text node; only the four p elements
// count as children.
const QString lyricsPage = uR"P(<!DOCTYPE html><html><head><title>lyrics</title></head><body>
<div id="playerpanel-lyrics"><p>one</p><p class="current">two</p><!-- note --><p></p>text<p class="current x">three</p></div>
<div id="empty"></div>
<span id="playerpanel-timeinfo">-03:21</span>
</body></html>)P"_s;

// Lines may carry word stamps and a translation; the song's position is the playing media
// element's, where the page has one in its document.
TEST_F(DomAccess, LyricReadCarriesWordStampsTranslationsAndThePosition)
{
    open(u"words.html"_s, uR"P(<!DOCTYPE html><title>words</title><div id="box">
<p data-words="0:1000 4:1500 8:2000">one two</p><p data-translation="二">two</p><p>three</p></div>
<audio id="idle"></audio>)P"_s);
    // The first line keeps its data-words value as raw text.
    const LyricSnapshot snapshot = m_host->lyricSnapshot(u"box"_s);
    ASSERT_TRUE(snapshot.lines);
    ASSERT_EQ(snapshot.lines->size(), 3u);
    const std::vector<LyricLine>& lines = *snapshot.lines;
    EXPECT_EQ(lines[0].words, u"0:1000 4:1500 8:2000"_s);
    EXPECT_EQ(lines[0].translation, QString());
    EXPECT_EQ(lines[1].text, u"two"_s) << "the translation is no part of the line's text";
    EXPECT_EQ(lines[1].translation, u"二"_s);
    EXPECT_TRUE(lines[2].words.isEmpty() && lines[2].translation.isEmpty());
    ASSERT_TRUE(snapshot.media);
    // An idle audio element still reports a position, given as MediaClock{0, false}.
    EXPECT_EQ(*snapshot.media, (MediaClock{0, false}));

    // Without a media element the snapshot has no position at all.
    open(u"nomedia.html"_s, u"<div id=box><p>one</p></div>"_s);
    EXPECT_FALSE(m_host->lyricSnapshot(u"box"_s).media);
}

TEST_F(DomAccess, BatchedReadsGiveWhatSingleCallsGive)
{
    open(u"lyrics.html"_s, lyricsPage);
    const Node container = *m_host->ElementById(u"playerpanel-lyrics"_s);
    std::vector<LyricLine> single;
    // childCount and childAt give the baseline that the batched reads must match, line by line.
    const int count = m_host->childCount(container);
    for (int i = 0; i < count; ++i) {
        const Node child = m_host->childAt(container, i);
        single.push_back({m_host->innerText(child), m_host->className(child)});
    }
    ASSERT_EQ(single.size(), 4u);
    EXPECT_EQ(m_host->children(container).size(), single.size());
    // Indexes run from 0 to count - 1; count itself is out of range.
    EXPECT_THROW(m_host->childAt(container, count), PageError);

    const Read time{u"playerpanel-timeinfo"_s};
    // One call returns the lines and the extra read of the time text.
    const LyricSnapshot snapshot = m_host->lyricSnapshot(u"playerpanel-lyrics"_s, std::span(&time, 1));
    ASSERT_TRUE(snapshot.lines);
    ASSERT_EQ(snapshot.lines->size(), single.size());
    for (std::size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ((*snapshot.lines)[i].text, single[i].text);
        EXPECT_EQ((*snapshot.lines)[i].className, single[i].className);
    }
    ASSERT_EQ(snapshot.extra.size(), 1u);
    EXPECT_EQ(snapshot.extra[0].get(), u"-03:21"_s);

    // An empty container gives an empty list, not an error.
    EXPECT_TRUE(m_host->lyricSnapshot(u"empty"_s).get().empty());
    const LyricSnapshot missing = m_host->lyricSnapshot(u"nothere"_s, std::span(&time, 1));
    EXPECT_THROW(missing.get(), PageError);
    // Because the container is missing, the extra read is never tried.
    EXPECT_TRUE(missing.extra.empty()) << "reads after a failed step do not happen";

    // Each id in readTexts succeeds or fails on its own. The missing one throws only when its
    // result is read, and the empty element gives an empty string.
    const auto texts = m_host->readTexts({u"playerpanel-timeinfo"_s, u"nothere"_s, u"empty"_s});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].get(), m_host->innerText(*m_host->ElementById(u"playerpanel-timeinfo"_s)));
    EXPECT_THROW(texts[1].get(), PageError);
    EXPECT_EQ(texts[2].get(), QString());

    open(u"attributes.html"_s, attributePage);
    // The last number is how many firstchild steps to take before reading. Two steps reach the
    // cover img; one step on "spaced" lands on a text node and fails.
    const std::vector<Read> cover = {
        {u"playerpanel-coverimg"_s, Read::Member::attribute, u"src"_s, 2},
        {u"spaced"_s, Read::Member::attribute, u"src"_s, 1},
        {u"rel"_s, Read::Member::innerHTML},
    };
    const auto results = m_host->read(cover);
    ASSERT_EQ(results.size(), 3u);
    const Node img = m_host->firstchild(m_host->firstchild(*m_host->ElementById(u"playerpanel-coverimg"_s)));
    EXPECT_EQ(results[0].get(), m_host->ElementAttribute(img, u"src"_s));
    EXPECT_THROW(results[1].get(), PageError);
    // innerHTML keeps the leading blank that attribute reads would trim.
    EXPECT_EQ(results[2].get(), u" link"_s);
}

}  // namespace
}  // namespace page::test
