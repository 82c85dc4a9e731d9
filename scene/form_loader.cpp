/*
 * Builds an element tree from a JSON form document and collects every problem as a line of text
 * instead of stopping at the first one. loadForm checks the format tag, then a Loader walks the
 * objects recursively: each object's kind creates the element, after which the common keys and the
 * keys of every family the element belongs to are applied, and every key nobody read is reported.
 * Event handlers are not attached while loading; they are returned as name bindings, which
 * bindHandlers later resolves against elements found by name and a map of handlers. Pictures come
 * through a resolver, by default one that reads files next to the form.
 */
#include "scene/form_loader.h"

#include "scene/kinds.h"
#include "scene/style_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace scene {

namespace {

// JSON event keys and their events; sceneEventName reads the same table in reverse.
const std::pair<const char*, SceneEvent> kEvents[] = {
    {"click", SceneEvent::Click},           {"mouseEnter", SceneEvent::MouseEnter},
    {"mouseLeave", SceneEvent::MouseLeave}, {"enterFocus", SceneEvent::EnterFocus},
    {"killFocus", SceneEvent::KillFocus},   {"change", SceneEvent::Change},
};

// The keys of one element object; remembers which were read, so that the rest can be reported.
class Keys {
public:
    // Holds a reference to the object, so a Keys must not outlive it.
    explicit Keys(const QJsonObject& o) : m_o(o) {}

    // Only has() marks a key as read; value, num, flag and str do not, so every read has to be
    // guarded by has() or the key is reported as unknown.
    bool has(const char16_t* key)
    {
        const QString k = QString::fromUtf16(key);
        if (!m_o.contains(k))
            return false;
        m_used.insert(k);
        return true;
    }
    // Missing keys and wrong types give Qt's JSON defaults: 0, false or an empty string.
    QJsonValue value(const char16_t* key) const { return m_o.value(QString::fromUtf16(key)); }
    float num(const char16_t* key) const { return float(value(key).toDouble()); }
    bool flag(const char16_t* key) const { return value(key).toBool(); }
    QString str(const char16_t* key) const { return value(key).toString(); }
    // The keys no reader asked for, in the object's order.
    QStringList unused() const
    {
        QStringList keys;
        for (auto it = m_o.begin(); it != m_o.end(); ++it)
            if (!m_used.count(it.key()))
                keys << it.key();
        return keys;
    }

private:
    const QJsonObject& m_o;
    // The loader reads kind, name and children directly, so they start out marked as read.
    std::set<QString> m_used{QStringLiteral("kind"), QStringLiteral("name"), QStringLiteral("children")};
};

class Loader {
public:
    // Errors and handler bindings go straight into the caller's result.
    Loader(const PictureResolver& pictures, FormLoadResult& out) : m_pictures(pictures), m_out(out) {}

    std::unique_ptr<Element> element(const QJsonObject& o, const QString& where);

private:
    // Example of a location: an element named "ok" under an unnamed root of kind layout reports as
    // "/layout/ok: ...".
    void error(const QString& where, const QString& what) { m_out.errors << where + QStringLiteral(": ") + what; }
    std::unique_ptr<Element> create(const QString& kind);
    Picture picture(const QJsonValue& ref, const QString& where);
    std::optional<QColor> color(const QJsonValue& v, const QString& where);
    TextAlign textAlign(const QJsonValue& v, const QString& where);

    // The keys every element takes, then those of each kind that has keys of its own.
    void common(Element& e, Keys& k, const QString& name, const QString& where);
    void rectangle(Rectangle& r, Keys& k, const QString& where);
    void text(TextElement& t, Keys& k, const QString& where);
    void image(Image& i, Keys& k, const QString& where);
    void pictureButton(PictureButton& pb, Keys& k, const QString& where);
    void trackBar(TrackBar& tb, Keys& k);
    void popup(Popup& p, Keys& k, const QString& where);
    void floatAnimation(FloatAnimation& a, Keys& k);
    void children(Element& e, const QJsonObject& o, const QString& where);

    const PictureResolver& m_pictures;
    FormLoadResult& m_out;
};

// Kind names must match exactly, case included; an unknown kind gives nullptr.
std::unique_ptr<Element> Loader::create(const QString& kind)
{
    if (kind == u"background") return std::make_unique<Background>();
    if (kind == u"rectangle") return std::make_unique<Rectangle>();
    if (kind == u"layout") return std::make_unique<Layout>();
    if (kind == u"text") return std::make_unique<Text>();
    if (kind == u"label") return std::make_unique<Label>();
    if (kind == u"image") return std::make_unique<Image>();
    if (kind == u"pictureButton") return std::make_unique<PictureButton>();
    if (kind == u"button") return std::make_unique<Button>();
    if (kind == u"speedButton") return std::make_unique<SpeedButton>();
    if (kind == u"checkBox") return std::make_unique<CheckBox>();
    if (kind == u"textBox") return std::make_unique<TextBox>();
    if (kind == u"memo") return std::make_unique<Memo>();
    if (kind == u"listBox") return std::make_unique<ListBox>();
    if (kind == u"listItem") return std::make_unique<ListItem>();
    if (kind == u"trackBar") return std::make_unique<TrackBar>();
    if (kind == u"popup") return std::make_unique<Popup>();
    if (kind == u"messagePopup") return std::make_unique<MessagePopup>();
    if (kind == u"floatAnimation") return std::make_unique<FloatAnimation>();
    return nullptr;
}

// An empty reference and a missing resolver give the same error; every failure returns an empty
// Picture, so loading goes on.
Picture Loader::picture(const QJsonValue& ref, const QString& where)
{
    const QString name = ref.toString();
    if (name.isEmpty() || !m_pictures) {
        error(where, QStringLiteral("picture reference missing"));
        return {};
    }
    if (auto p = m_pictures(name))
        return *p;
    error(where, QStringLiteral("picture not found: ") + name);
    return {};
}

// "none" gives no colour without an error; any other text goes to colorFromArgbText, and an
// invalid result is reported and also gives no colour.
std::optional<QColor> Loader::color(const QJsonValue& v, const QString& where)
{
    if (v.toString() == u"none")
        return std::nullopt;
    const QColor c = colorFromArgbText(v.toString());
    if (!c.isValid()) {
        error(where, QStringLiteral("bad colour ") + v.toString());
        return std::nullopt;
    }
    return c;
}

// An unknown value is reported and falls back to Center, the same result as an explicit "center".
TextAlign Loader::textAlign(const QJsonValue& v, const QString& where)
{
    const QString s = v.toString();
    if (s == u"near") return TextAlign::Near;
    if (s == u"far") return TextAlign::Far;
    if (s != u"center")
        error(where, QStringLiteral("bad text alignment ") + s);
    return TextAlign::Center;
}

void Loader::common(Element& e, Keys& k, const QString& name, const QString& where)
{
    // Geometry first, so that alignment sees the design size.
    float x = k.has(u"x") ? k.num(u"x") : 0, y = k.has(u"y") ? k.num(u"y") : 0;
    // A missing width or height keeps the size the kind was constructed with.
    float w = k.has(u"width") ? k.num(u"width") : e.width(), h = k.has(u"height") ? k.num(u"height") : e.height();
    e.setBounds(x, y, w, h);
    if (k.has(u"padding")) {
        // The four numbers are taken in the order left, top, right, bottom.
        const QJsonArray a = k.value(u"padding").toArray();
        if (a.size() != 4)
            error(where, QStringLiteral("padding needs four numbers"));
        else
            e.setPadding({float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble()), float(a[3].toDouble())});
    }
    if (k.has(u"align")) {
        static const QHash<QString, Align> aligns{
            {QStringLiteral("none"), Align::None}, {QStringLiteral("top"), Align::Top},
            {QStringLiteral("bottom"), Align::Bottom}, {QStringLiteral("left"), Align::Left},
            {QStringLiteral("right"), Align::Right}, {QStringLiteral("client"), Align::Client},
            {QStringLiteral("center"), Align::Center}};
        // Align names must be lower case exactly.
        if (auto it = aligns.find(k.str(u"align")); it != aligns.end())
            e.setAlign(*it);
        else
            error(where, QStringLiteral("bad align ") + k.str(u"align"));
    }
    if (k.has(u"visible")) e.setVisible(k.flag(u"visible"));
    if (k.has(u"enabled")) e.setEnabled(k.flag(u"enabled"));
    if (k.has(u"hitTest")) e.setHitTest(k.flag(u"hitTest"));
    if (k.has(u"opacity")) e.setOpacity(k.num(u"opacity"));
    if (k.has(u"rotation")) e.setRotation(k.num(u"rotation"));
    // Any cursor value other than "hand" gives the arrow, without an error.
    if (k.has(u"cursor")) e.setCursor(k.str(u"cursor") == u"hand" ? CursorShape::Hand : CursorShape::Arrow);
    if (k.has(u"hint")) e.setHint(k.str(u"hint"));
    if (k.has(u"showHint")) e.setShowHint(k.flag(u"showHint"));
    if (k.has(u"style")) e.setStyleName(k.str(u"style"));
    if (k.has(u"binding")) e.setBindingName(k.str(u"binding"));
    // Each known event records the element's name, the event and the handler name for
    // bindHandlers; the handler names are not checked here.
    if (k.has(u"events")) {
        const QJsonObject ev = k.value(u"events").toObject();
        for (auto it = ev.begin(); it != ev.end(); ++it) {
            bool known = false;
            for (const auto& [key, event] : kEvents)
                if (it.key() == QLatin1String(key)) {
                    m_out.handlers.push_back({name, event, it.value().toString()});
                    known = true;
                }
            if (!known)
                error(where, QStringLiteral("unknown event ") + it.key());
        }
    }
}

void Loader::rectangle(Rectangle& r, Keys& k, const QString& where)
{
    // fill is an object with a picture and a wrap (anything other than "stretch" tiles), the
    // string "none", or a colour text; a bad colour is reported and leaves the fill unchanged.
    if (k.has(u"fill")) {
        const QJsonValue f = k.value(u"fill");
        if (f.isObject()) {
            const QJsonObject fo = f.toObject();
            r.setFillPicture(picture(fo.value(u"picture"), where),
                             fo.value(u"wrap").toString() == u"stretch" ? PictureWrap::Stretch : PictureWrap::Tile);
        } else if (f.toString() == u"none") {
            r.setFillNone();
        } else if (auto c = color(f, where)) {
            r.setFillColor(*c);
        }
    }
    // The optional colour is passed straight through, so "none" and a bad colour both pass
    // nullopt.
    if (k.has(u"outline")) r.setOutline(color(k.value(u"outline"), where));
    if (k.has(u"radius")) r.setCornerRadius(k.num(u"radius"));
}

void Loader::text(TextElement& t, Keys& k, const QString& where)
{
    // text and caption set the same value; when both are present, caption wins because it is
    // applied last.
    if (k.has(u"text")) t.setText(k.str(u"text"));
    if (k.has(u"caption")) t.setText(k.str(u"caption"));
    if (k.has(u"fontSize")) t.setFontSize(k.num(u"fontSize"));
    if (k.has(u"bold")) t.setBold(k.flag(u"bold"));
    if (k.has(u"fontFamily")) t.setFontFamily(k.str(u"fontFamily"));
    if (k.has(u"color")) t.setTextColor(color(k.value(u"color"), where));
    if (k.has(u"hAlign")) t.setHorizontalAlign(textAlign(k.value(u"hAlign"), where));
    if (k.has(u"vAlign")) t.setVerticalAlign(textAlign(k.value(u"vAlign"), where));
    if (k.has(u"wordWrap")) t.setWordWrap(k.flag(u"wordWrap"));
}

void Loader::image(Image& i, Keys& k, const QString& where)
{
    if (k.has(u"picture")) i.setPicture(picture(k.value(u"picture"), where));
    // Any fit other than "stretch" gives Fit.
    if (k.has(u"fit")) i.setFit(k.str(u"fit") == u"stretch" ? ImageFit::Stretch : ImageFit::Fit);
}

void Loader::pictureButton(PictureButton& pb, Keys& k, const QString& where)
{
    if (k.has(u"glyph")) pb.setGlyph(picture(k.value(u"glyph"), where));
    // The three values start from the button's current ones and are applied in one call, so a form
    // that sets only glyphSize keeps the current layout and padding.
    GlyphLayout layout = pb.glyphLayout();
    float size = pb.glyphSize(), pad = pb.glyphPadding();
    if (k.has(u"glyphLayout")) layout = k.str(u"glyphLayout") == u"left" ? GlyphLayout::Left : GlyphLayout::Centred;
    if (k.has(u"glyphSize")) size = k.num(u"glyphSize");
    if (k.has(u"glyphPadding")) pad = k.num(u"glyphPadding");
    pb.setGlyphLayout(layout, size, pad);
}

void Loader::trackBar(TrackBar& tb, Keys& k)
{
    const float mn = k.has(u"min") ? k.num(u"min") : tb.minimum();
    const float mx = k.has(u"max") ? k.num(u"max") : tb.maximum();
    // The range is set before the value, so the value is applied under the form's range rather
    // than the default one.
    tb.setRange(mn, mx);
    if (k.has(u"value")) tb.setValue(k.num(u"value"));
    if (k.has(u"orientation"))
        tb.setOrientation(k.str(u"orientation") == u"vertical" ? Orientation::Vertical : Orientation::Horizontal);
}

void Loader::popup(Popup& p, Keys& k, const QString& where)
{
    if (k.has(u"placement")) {
        // The placement object's inner keys are not tracked by Keys. A missing side keeps the
        // current placement without an error, and a missing offsetX still sets the offset, to 0.
        const QJsonObject pl = k.value(u"placement").toObject();
        p.setPlacementTarget(pl.value(u"target").toString());
        const QString side = pl.value(u"side").toString();
        if (side == u"right") p.setPlacement(Placement::Right);
        else if (side == u"top") p.setPlacement(Placement::Top);
        else if (side == u"center") p.setPlacement(Placement::Center);
        else if (side == u"bottom") p.setPlacement(Placement::Bottom);
        else if (!side.isEmpty()) error(where, QStringLiteral("bad placement side ") + side);
        p.setHorizontalOffset(float(pl.value(u"offsetX").toDouble()));
    }
    if (k.has(u"staysOpen")) p.setStaysOpen(k.flag(u"staysOpen"));
    if (k.has(u"takesFocus")) p.setTakesFocus(k.flag(u"takesFocus"));
}

void Loader::floatAnimation(FloatAnimation& a, Keys& k)
{
    if (k.has(u"property")) a.setPropertyName(k.str(u"property"));
    // from and to are set together, each defaulting to the animation's current value.
    a.setValues(k.has(u"from") ? k.num(u"from") : a.startValue(), k.has(u"to") ? k.num(u"to") : a.stopValue());
    if (k.has(u"duration")) a.setDuration(k.value(u"duration").toDouble());
    if (k.has(u"loop")) a.setLoop(k.flag(u"loop"));
    if (k.has(u"interpolation"))
        a.setInterpolation(k.str(u"interpolation") == u"quadratic" ? Interpolation::Quadratic : Interpolation::Linear);
    // The running key sets whether the animation starts by itself.
    if (k.has(u"running")) a.setAutoStart(k.flag(u"running"));
}

void Loader::children(Element& e, const QJsonObject& o, const QString& where)
{
    // Children that fail to load are skipped after their error is logged. List items under a list
    // box go through addItem; everything else goes through addChild.
    for (const QJsonValue& c : o.value(u"children").toArray()) {
        if (auto child = element(c.toObject(), where)) {
            if (e.kind() == Kind::ListBox && child->kind() == Kind::ListItem)
                static_cast<ListBox&>(e).addItem(std::unique_ptr<ListItem>(static_cast<ListItem*>(child.release())));
            else
                e.addChild(std::move(child));
        }
    }
}

// Builds one element and its subtree. The location names the element, or its kind when it has no
// name. Unknown keys are reported after every family has read its keys and before the children
// load, so a parent's errors come ahead of its children's.
std::unique_ptr<Element> Loader::element(const QJsonObject& o, const QString& parentWhere)
{
    const QString kind = o.value(u"kind").toString();
    const QString name = o.value(u"name").toString();
    const QString where = parentWhere + u'/' + (name.isEmpty() ? kind : name);
    std::unique_ptr<Element> e = create(kind);
    if (!e) {
        error(where, QStringLiteral("unknown kind \"%1\"").arg(kind));
        return nullptr;
    }
    e->setName(name);
    Keys keys(o);
    common(*e, keys, name, where);
    // A kind takes the keys of every family it belongs to, in this order.
    if (auto* r = dynamic_cast<Rectangle*>(e.get()))
        rectangle(*r, keys, where);
    if (auto* t = dynamic_cast<TextElement*>(e.get()))
        text(*t, keys, where);
    if (auto* i = dynamic_cast<Image*>(e.get()))
        image(*i, keys, where);
    if (auto* b = dynamic_cast<ButtonBase*>(e.get()); b && keys.has(u"modalResult"))
        b->setModalResult(keys.value(u"modalResult").toInt());
    if (auto* pb = dynamic_cast<PictureButton*>(e.get()))
        pictureButton(*pb, keys, where);
    if (auto* c = dynamic_cast<CheckBox*>(e.get()); c && keys.has(u"checked"))
        c->setChecked(keys.flag(u"checked"));
    if (auto* ed = dynamic_cast<EditBase*>(e.get())) {
        if (keys.has(u"readOnly")) ed->setReadOnly(keys.flag(u"readOnly"));
        if (keys.has(u"password")) ed->setPassword(keys.flag(u"password"));
    }
    if (auto* tb = dynamic_cast<TrackBar*>(e.get()))
        trackBar(*tb, keys);
    if (auto* p = dynamic_cast<Popup*>(e.get()))
        popup(*p, keys, where);
    if (auto* a = dynamic_cast<FloatAnimation*>(e.get()))
        floatAnimation(*a, keys);
    for (const QString& key : keys.unused())
        error(where, QStringLiteral("unknown key \"%1\" for kind %2").arg(key, kind));

    children(*e, o, where);
    return e;
}

} // namespace

// An event missing from kEvents gives an empty string.
QString sceneEventName(SceneEvent event)
{
    for (const auto& [key, ev] : kEvents)
        if (ev == event)
            return QLatin1String(key);
    return {};
}

// A parse failure or a different format tag returns one error and no root. Otherwise root can
// still be null, for example when the root's kind is unknown.
FormLoadResult loadForm(QByteArrayView json, const PictureResolver& pictures)
{
    FormLoadResult result;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (doc.isNull()) {
        result.errors << QStringLiteral("form: ") + parseError.errorString();
        return result;
    }
    const QJsonObject top = doc.object();
    if (top.value(u"format").toString() != u"lumbra-form/1") {
        result.errors << QStringLiteral("form: format must be \"lumbra-form/1\"");
        return result;
    }
    Loader loader(pictures, result);
    result.root = loader.element(top.value(u"root").toObject(), QString());
    return result;
}

FormLoadResult loadFormFile(const QString& path, const PictureResolver& pictures)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FormLoadResult result;
        result.errors << path + QStringLiteral(": cannot open");
        return result;
    }
    const QDir base = QFileInfo(path).absoluteDir();
    // Without a resolver from the caller, picture references are file paths relative to the form's
    // folder.
    PictureResolver byFile = [base](const QString& ref) -> std::optional<Picture> {
        Picture p;
        if (p.loadFromFile(base.filePath(ref)))
            return p;
        return std::nullopt;
    };
    return loadForm(file.readAll(), pictures ? pictures : byFile);
}

// A binding needs an element with that name under root (root included) and a non-empty handler in
// the map. Any other binding is skipped and listed as "element.event: handler", for example
// "ok.click: onOk"; the list of these is returned.
QStringList bindHandlers(Element& root, const std::vector<HandlerBinding>& bindings, const HandlerMap& map)
{
    QStringList unresolved;
    for (const HandlerBinding& b : bindings) {
        Element* e = root.findByName(b.element);
        auto it = map.find(b.handler);
        if (!e || it == map.end() || !*it) {
            unresolved << QStringLiteral("%1.%2: %3").arg(b.element, sceneEventName(b.event), b.handler);
            continue;
        }
        e->setHandler(b.event, *it);
    }
    return unresolved;
}

} // namespace scene
