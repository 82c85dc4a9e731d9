// The form loader: the sample form with every kind, handler binding, and errors it reports.
#include "tests/scene/sample_pictures.h"
#include "scene/form_loader.h"
#include "scene/kinds.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <set>

using namespace scene;

namespace {

// Adds e's kind and, recursively, the kinds of all its descendants to the set.
void collectKinds(const Element& e, std::set<Kind>& kinds)
{
    kinds.insert(e.kind());
    for (int i = 0; i < e.childCount(); ++i)
        collectKinds(*e.child(i), kinds);
}

} // namespace

TEST(FormLoader, SampleFormLoadsEveryKindWithItsProperties)
{
    auto form = loadFormFile(sample::formPath(), sample::picture);
    ASSERT_TRUE(form.ok()) << form.errors.join(u'\n').toStdString();
    std::set<Kind> kinds;
    collectKinds(*form.root, kinds);
    // The comparison counts on Kind values running from zero up to FloatAnimation, so every kind
    // must be present.
    EXPECT_EQ(kinds.size(), std::size_t(Kind::FloatAnimation) + 1) << "every kind appears in the sample";

    Scene s;
    s.setStyleBook(sample::styles());
    s.setRoot(std::move(form.root));
    auto* album = s.find<Image>(u"imgAlbum");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->boundsInParent(), QRectF(5, 5, 240, 240)); // centred in its frame
    auto* bar = s.find<Rectangle>(u"RectangleFloat");
    EXPECT_EQ(bar->boundsInParent(), QRectF(0, 190, 240, 50)); // along the bottom
    EXPECT_EQ(bar->fillColorText(), u"#64000000");
    // findByName looks up any element by name; the find<T> calls also give the element as that
    // kind.
    EXPECT_EQ(s.findByName(u"ltFmPlay_Client")->boundsInParent(), QRectF(0, 86, 734, 414));
    auto* open = s.find<SpeedButton>(u"btnOpenDir");
    EXPECT_EQ(open->boundsInParent(), QRectF(179, 0, 32, 29));
    auto* volume = s.find<TrackBar>(u"VolumeTrackBar");
    EXPECT_EQ(volume->value(), 20);
    EXPECT_EQ(volume->orientation(), Orientation::Vertical);
    EXPECT_TRUE(s.find<PictureButton>(u"btnltFmPlayTop_Return")->hasGlyph());
    // A glyph of one pixel counts as no glyph.
    EXPECT_FALSE(s.find<PictureButton>(u"btnFmPlay_Set")->hasGlyph()); // the 1-pixel placeholder
    EXPECT_EQ(s.find<PictureButton>(u"btn_cancer")->modalResult(), 2);
    EXPECT_TRUE(s.find<FloatAnimation>(u"imgDiscAnimation")->isRunning()); // starts with the scene
    EXPECT_FALSE(s.findByName(u"lyricsbox")->hitTest());
    EXPECT_TRUE(s.find<TextBox>(u"PasswordTextBox")->password());
    EXPECT_FALSE(s.findByName(u"vgpShare")->visible()); // popups start closed
}

// Binding resolves each handler name in the form through the map; any binding whose name is not in
// the map is returned as "element.event: handler".
TEST(FormLoader, BindsHandlersByNameAndListsTheUnresolved)
{
    auto form = loadFormFile(sample::formPath(), sample::picture);
    ASSERT_TRUE(form.ok());
    int clicks = 0;
    HandlerMap map;
    for (const auto& b : form.handlers)
        map.insert(b.handler, [&](Element&) { ++clicks; });
    // Removing one name leaves exactly one binding unresolved, which the next check expects.
    map.remove(QStringLiteral("btnFmPlay_NextClick"));
    const QStringList unresolved = bindHandlers(*form.root, form.handlers, map);
    EXPECT_EQ(unresolved, QStringList{QStringLiteral("btnFmPlay_Next.click: btnFmPlay_NextClick")});
    // Play's click handler is still in the map, so clicking it counts once.
    form.root->findByName(u"btnFmPlay_Play")->click();
    EXPECT_EQ(clicks, 1);
}

// Each case holds one mistake, and the expected text must appear among the errors the loader
// returns.
TEST(FormLoader, ReportsMistakes)
{
    struct Case { const char* json; const char* expected; };
    // In order the cases are: malformed JSON, a wrong format value, an unknown kind, a misspelt
    // key, a colour word instead of a colour, a picture name the resolver cannot find, and an
    // unknown event name.
    const Case cases[] = {
        {"{", "form:"},
        {R"({"format":"other","root":{"kind":"layout"}})", "format must be"},
        {R"({"format":"lumbra-form/1","root":{"kind":"blob"}})", "unknown kind"},
        {R"({"format":"lumbra-form/1","root":{"kind":"layout","widht":3}})", "unknown key \"widht\""},
        {R"({"format":"lumbra-form/1","root":{"kind":"rectangle","fill":"red"}})", "bad colour"},
        {R"({"format":"lumbra-form/1","root":{"kind":"image","picture":"nope"}})", "picture not found"},
        {R"({"format":"lumbra-form/1","root":{"kind":"button","events":{"clack":"x"}}})", "unknown event"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto form = loadForm(QByteArray(c.json), sample::picture);
        EXPECT_FALSE(form.ok());
        // The joined error list is searched, so other errors may be reported alongside the
        // expected one.
        EXPECT_TRUE(form.errors.join(u'\n').contains(QString::fromUtf8(c.expected)))
            << form.errors.join(u'\n').toStdString();
    }
}
