/*
 * Builds the lyric list box's lines and restyles them. makeLine makes a hidden item whose labels
 * are found again by binding name through lineLabel and translationLabel. appendLine adds an item
 * and fits its text, and applyLook sets a font and colour before refitting. fitText bounds the
 * text by the label's capacity, then elides it to the label's width.
 */
#include "lyrics/lyric_items.h"

#include "scene/kinds.h"

#include <QColor>
#include <QFontMetricsF>

#include <memory>

namespace lyrics {

std::unique_ptr<scene::ListItem> makeLine(const QString& text, const QString& translation)
{
    // Made complete before it joins the box, so the box lays it out once.
    auto item = std::make_unique<scene::ListItem>();
    item->setHorizontalAlign(scene::TextAlign::Near);
    item->setVisible(false);
    // Example: a line alone is 20 high; with a translation it is 20 + 16 = 36.
    item->setHeight(translation.isEmpty() ? kLineHeight : kLineHeight + kTranslationHeight);
    auto& label = item->add<scene::Label>();
    label.setBindingName(kLineBinding.toString());
    label.setHeight(kLineHeight);
    // With a translation the line keeps the top 20 px, and the translation label, set to Client,
    // fills the 16 px below.
    label.setAlign(translation.isEmpty() ? scene::Align::Client : scene::Align::Top);
    label.setText(text);
    label.setHorizontalAlign(scene::TextAlign::Near);
    if (!translation.isEmpty()) {
        auto& under = item->add<scene::Label>();
        under.setBindingName(kTranslationBinding.toString());
        under.setAlign(scene::Align::Client);
        under.setFontSize(kTranslationLook.fontSize);
        under.setTextColor(QColor::fromRgba(kTranslationLook.color));
        under.setHorizontalAlign(scene::TextAlign::Near);
        under.setText(translation);
    }
    return item;
}

scene::ListItem& appendLine(scene::ListBox& box, const QString& text)
{
    // The label gets its width from the box's layout, so fitting waits until the item has joined
    // the box.
    scene::ListItem& added = box.addItem(makeLine(text));
    if (scene::TextElement* label = lineLabel(added))
        fitText(*label, text);
    return added;
}

scene::TextElement* lineLabel(scene::ListItem& item)
{
    // The result is nullptr when the binding is missing or is not a text element.
    return dynamic_cast<scene::TextElement*>(item.FindBinding(kLineBinding));
}

scene::TextElement* translationLabel(scene::ListItem& item)
{
    return dynamic_cast<scene::TextElement*>(item.FindBinding(kTranslationBinding));
}

void applyLook(scene::TextElement& label, const LineLook& look, const QString& text)
{
    label.setBold(look.bold);
    label.setFontSize(look.fontSize);
    label.setTextColor(QColor::fromRgba(look.color));
    // The fit runs after the font change because the metrics depend on the new size and weight.
    fitText(label, text);
}

void fitText(scene::TextElement& label, const QString& text)
{
    const qreal width = label.width();
    // With a zero width (not yet laid out) or an empty text there is nothing to measure, so the
    // text is set unchanged.
    if (width <= 0 || text.isEmpty()) {
        label.setText(text);
        return;
    }
    const QFontMetricsF metrics(label.font());
    // Measuring costs as much as the text is long; no more than one row's worth is ever shown.
    const qsizetype capacity = scene::TextElement::capacity(label.font(), QSizeF(width, label.height()), false);
    // Example: with a capacity of 40 and a 200-character text, only 40 characters plus an ellipsis
    // are measured.
    const QString cut = text.size() > capacity ? text.left(capacity) + QChar(0x2026) : text;
    QString shown = metrics.horizontalAdvance(cut) <= width ? cut : metrics.elidedText(cut, Qt::ElideRight, width);
    // Setting the same text again is skipped, so an unchanged fit leaves the label untouched.
    if (shown != label.text())
        label.setText(std::move(shown));
}

}  // namespace lyrics
