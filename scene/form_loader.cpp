#include "form_loader.h"

#include "kinds.h"
#include "style_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace scene {

namespace {

const std::pair<const char*, SceneEvent> kEvents[] = {
    {"click", SceneEvent::Click},           {"mouseEnter", SceneEvent::MouseEnter},
    {"mouseLeave", SceneEvent::MouseLeave}, {"enterFocus", SceneEvent::EnterFocus},
    {"killFocus", SceneEvent::KillFocus},   {"change", SceneEvent::Change},
};

class Loader {
public:
    Loader(const PictureResolver& pictures, FormLoadResult& out) : m_pictures(pictures), m_out(out) {}

    std::unique_ptr<Element> element(const QJsonObject& o, const QString& where);

private:
    void error(const QString& where, const QString& what) { m_out.errors << where + QStringLiteral(": ") + what; }
    std::unique_ptr<Element> create(const QString& kind);
    Picture picture(const QJsonValue& ref, const QString& where);
    std::optional<QColor> color(const QJsonValue& v, const QString& where);
    TextAlign textAlign(const QJsonValue& v, const QString& where);

    const PictureResolver& m_pictures;
    FormLoadResult& m_out;
};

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

TextAlign Loader::textAlign(const QJsonValue& v, const QString& where)
{
    const QString s = v.toString();
    if (s == u"near") return TextAlign::Near;
    if (s == u"far") return TextAlign::Far;
    if (s != u"center")
        error(where, QStringLiteral("bad text alignment ") + s);
    return TextAlign::Center;
}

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
    std::set<QString> used{QStringLiteral("kind"), QStringLiteral("name"), QStringLiteral("children")};
    auto has = [&](const char16_t* key) {
        const QString k = QString::fromUtf16(key);
        if (!o.contains(k))
            return false;
        used.insert(k);
        return true;
    };
    auto num = [&](const char16_t* key) { return float(o.value(QString::fromUtf16(key)).toDouble()); };
    auto flag = [&](const char16_t* key) { return o.value(QString::fromUtf16(key)).toBool(); };
    auto str = [&](const char16_t* key) { return o.value(QString::fromUtf16(key)).toString(); };

    // Geometry first, so that alignment sees the design size.
    float x = has(u"x") ? num(u"x") : 0, y = has(u"y") ? num(u"y") : 0;
    float w = has(u"width") ? num(u"width") : e->width(), h = has(u"height") ? num(u"height") : e->height();
    e->setBounds(x, y, w, h);
    if (has(u"padding")) {
        const QJsonArray a = o.value(u"padding").toArray();
        if (a.size() != 4)
            error(where, QStringLiteral("padding needs four numbers"));
        else
            e->setPadding({float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble()), float(a[3].toDouble())});
    }
    if (has(u"align")) {
        static const QHash<QString, Align> aligns{
            {QStringLiteral("none"), Align::None}, {QStringLiteral("top"), Align::Top},
            {QStringLiteral("bottom"), Align::Bottom}, {QStringLiteral("left"), Align::Left},
            {QStringLiteral("right"), Align::Right}, {QStringLiteral("client"), Align::Client},
            {QStringLiteral("center"), Align::Center}};
        if (auto it = aligns.find(str(u"align")); it != aligns.end())
            e->setAlign(*it);
        else
            error(where, QStringLiteral("bad align ") + str(u"align"));
    }
    if (has(u"visible")) e->setVisible(flag(u"visible"));
    if (has(u"enabled")) e->setEnabled(flag(u"enabled"));
    if (has(u"hitTest")) e->setHitTest(flag(u"hitTest"));
    if (has(u"opacity")) e->setOpacity(num(u"opacity"));
    if (has(u"rotation")) e->setRotation(num(u"rotation"));
    if (has(u"cursor")) e->setCursor(str(u"cursor") == u"hand" ? CursorShape::Hand : CursorShape::Arrow);
    if (has(u"hint")) e->setHint(str(u"hint"));
    if (has(u"showHint")) e->setShowHint(flag(u"showHint"));
    if (has(u"style")) e->setStyleName(str(u"style"));
    if (has(u"binding")) e->setBindingName(str(u"binding"));
    if (has(u"events")) {
        const QJsonObject ev = o.value(u"events").toObject();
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

    if (auto* r = dynamic_cast<Rectangle*>(e.get())) {
        if (has(u"fill")) {
            const QJsonValue f = o.value(u"fill");
            if (f.isObject()) {
                const QJsonObject fo = f.toObject();
                r->setFillPicture(picture(fo.value(u"picture"), where),
                                  fo.value(u"wrap").toString() == u"stretch" ? PictureWrap::Stretch : PictureWrap::Tile);
            } else if (f.toString() == u"none") {
                r->setFillNone();
            } else if (auto c = color(f, where)) {
                r->setFillColor(*c);
            }
        }
        if (has(u"outline")) r->setOutline(color(o.value(u"outline"), where));
        if (has(u"radius")) r->setCornerRadius(num(u"radius"));
    }
    if (auto* t = dynamic_cast<TextElement*>(e.get())) {
        if (has(u"text")) t->setText(str(u"text"));
        if (has(u"caption")) t->setText(str(u"caption"));
        if (has(u"fontSize")) t->setFontSize(num(u"fontSize"));
        if (has(u"bold")) t->setBold(flag(u"bold"));
        if (has(u"fontFamily")) t->setFontFamily(str(u"fontFamily"));
        if (has(u"color")) t->setTextColor(color(o.value(u"color"), where));
        if (has(u"hAlign")) t->setHorizontalAlign(textAlign(o.value(u"hAlign"), where));
        if (has(u"vAlign")) t->setVerticalAlign(textAlign(o.value(u"vAlign"), where));
        if (has(u"wordWrap")) t->setWordWrap(flag(u"wordWrap"));
    }
    if (auto* i = dynamic_cast<Image*>(e.get())) {
        if (has(u"picture")) i->setPicture(picture(o.value(u"picture"), where));
        if (has(u"fit")) i->setFit(str(u"fit") == u"stretch" ? ImageFit::Stretch : ImageFit::Fit);
    }
    if (auto* b = dynamic_cast<ButtonBase*>(e.get()))
        if (has(u"modalResult")) b->setModalResult(o.value(u"modalResult").toInt());
    if (auto* pb = dynamic_cast<PictureButton*>(e.get())) {
        if (has(u"glyph")) pb->setGlyph(picture(o.value(u"glyph"), where));
        GlyphLayout layout = pb->glyphLayout();
        float size = pb->glyphSize(), pad = pb->glyphPadding();
        if (has(u"glyphLayout")) layout = str(u"glyphLayout") == u"left" ? GlyphLayout::Left : GlyphLayout::Centred;
        if (has(u"glyphSize")) size = num(u"glyphSize");
        if (has(u"glyphPadding")) pad = num(u"glyphPadding");
        pb->setGlyphLayout(layout, size, pad);
    }
    if (auto* c = dynamic_cast<CheckBox*>(e.get()))
        if (has(u"checked")) c->setChecked(flag(u"checked"));
    if (auto* ed = dynamic_cast<EditBase*>(e.get())) {
        if (has(u"readOnly")) ed->setReadOnly(flag(u"readOnly"));
        if (has(u"password")) ed->setPassword(flag(u"password"));
    }
    if (auto* tb = dynamic_cast<TrackBar*>(e.get())) {
        const float mn = has(u"min") ? num(u"min") : tb->minimum();
        const float mx = has(u"max") ? num(u"max") : tb->maximum();
        tb->setRange(mn, mx);
        if (has(u"value")) tb->setValue(num(u"value"));
        if (has(u"orientation"))
            tb->setOrientation(str(u"orientation") == u"vertical" ? Orientation::Vertical : Orientation::Horizontal);
    }
    if (auto* p = dynamic_cast<Popup*>(e.get())) {
        if (has(u"placement")) {
            const QJsonObject pl = o.value(u"placement").toObject();
            p->setPlacementTarget(pl.value(u"target").toString());
            const QString side = pl.value(u"side").toString();
            if (side == u"right") p->setPlacement(Placement::Right);
            else if (side == u"top") p->setPlacement(Placement::Top);
            else if (side == u"center") p->setPlacement(Placement::Center);
            else if (side == u"bottom") p->setPlacement(Placement::Bottom);
            else if (!side.isEmpty()) error(where, QStringLiteral("bad placement side ") + side);
            p->setHorizontalOffset(float(pl.value(u"offsetX").toDouble()));
        }
        if (has(u"staysOpen")) p->setStaysOpen(flag(u"staysOpen"));
    }
    if (auto* a = dynamic_cast<FloatAnimation*>(e.get())) {
        if (has(u"property")) a->setPropertyName(str(u"property"));
        a->setValues(has(u"from") ? num(u"from") : a->startValue(), has(u"to") ? num(u"to") : a->stopValue());
        if (has(u"duration")) a->setDuration(o.value(u"duration").toDouble());
        if (has(u"loop")) a->setLoop(flag(u"loop"));
        if (has(u"interpolation"))
            a->setInterpolation(str(u"interpolation") == u"quadratic" ? Interpolation::Quadratic : Interpolation::Linear);
        if (has(u"running")) a->setAutoStart(flag(u"running"));
    }
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!used.count(it.key()))
            error(where, QStringLiteral("unknown key \"%1\" for kind %2").arg(it.key(), kind));

    for (const QJsonValue& c : o.value(u"children").toArray()) {
        if (auto child = element(c.toObject(), where)) {
            if (e->kind() == Kind::ListBox && child->kind() == Kind::ListItem)
                static_cast<ListBox&>(*e).addItem(std::unique_ptr<ListItem>(static_cast<ListItem*>(child.release())));
            else
                e->addChild(std::move(child));
        }
    }
    return e;
}

} // namespace

QString sceneEventName(SceneEvent event)
{
    for (const auto& [key, ev] : kEvents)
        if (ev == event)
            return QLatin1String(key);
    return {};
}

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
    PictureResolver byFile = [base](const QString& ref) -> std::optional<Picture> {
        Picture p;
        if (p.loadFromFile(base.filePath(ref)))
            return p;
        return std::nullopt;
    };
    return loadForm(file.readAll(), pictures ? pictures : byFile);
}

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
