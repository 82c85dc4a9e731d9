/*
 * Named style records that add() replaces by exact name and find() looks up without regard to
 * case, plus colour helpers that mix, parse and format ARGB text.
 */
#include "scene/style_book.h"

#include <algorithm>

namespace scene {

bool triggerHolds(Trigger t, const Element& e)
{
    switch (t) {
    case Trigger::Hover: return e.isHovered();
    case Trigger::HoverNotPressed: return e.isHovered() && !e.isPressed();
    case Trigger::Pressed: return e.isPressed();
    case Trigger::Focused: return e.isFocused();
    case Trigger::Checked: return e.isChecked();
    }
    // A value outside the listed triggers never holds.
    return false;
}

void StyleBook::add(StyleRecord record)
{
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const StyleRecord& r) { return r.name == record.name; });
    // A record with the same name is replaced where it stands, so the book's order stays the same.
    if (it != m_records.end())
        *it = std::move(record);
    else
        m_records.push_back(std::move(record));
}

const StyleRecord* StyleBook::find(QStringView name) const
{
    // An empty name finds nothing, even when a record has an empty name.
    if (name.isEmpty())
        return nullptr;
    // Names are compared ignoring case here but exactly in add(), so "Foo" and "foo" can both be
    // stored, and the earlier one is returned.
    for (const auto& r : m_records)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

QColor mixColor(const QColor& from, const QColor& to, float p)
{
    // The channels are not premultiplied. For example, mixing opaque black with transparent white
    // at 0.5 gives mid grey at half alpha.
    p = std::clamp(p, 0.0f, 1.0f);
    auto lerp = [p](float a, float b) { return a + (b - a) * p; };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QColor colorFromArgbText(QStringView text)
{
    if (text.size() != 9 || text[0] != u'#')
        return {};
    bool ok = false;
    // With base 16, any non-hex digit fails. For example, "#80FF0000" gives alpha 0x80 with pure
    // red.
    const uint argb = text.mid(1).toUInt(&ok, 16);
    if (!ok)
        return {};
    return QColor::fromRgba(argb);
}

QString argbText(const QColor& color)
{
    // The value is padded to 8 digits so that a zero alpha keeps its leading zeros.
    return QStringLiteral("#%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace scene
