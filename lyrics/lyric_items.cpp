#include "lyrics/lyric_items.h"

#include "scene/kinds.h"

#include <QColor>
#include <QFontMetricsF>

#include <memory>

namespace lyrics {

scene::ListItem& appendLine(scene::ListBox& box, const QString& text)
{
    // Made complete before it joins the box, so the box lays its items out once per line.
    auto item = std::make_unique<scene::ListItem>();
    item->setHorizontalAlign(scene::TextAlign::Near);
    item->setVisible(false);
    item->setHeight(kLineHeight);
    auto& label = item->add<scene::Label>();
    label.setBindingName(kLineBinding.toString());
    label.setAlign(scene::Align::Client);
    label.setText(text);
    label.setHorizontalAlign(scene::TextAlign::Near);
    scene::ListItem& added = box.addItem(std::move(item));
    fitText(label, text);
    return added;
}

scene::TextElement* lineLabel(scene::ListItem& item)
{
    return dynamic_cast<scene::TextElement*>(item.FindBinding(kLineBinding));
}

void applyLook(scene::TextElement& label, const LineLook& look, const QString& text)
{
    label.setBold(look.bold);
    label.setFontSize(look.fontSize);
    label.setTextColor(QColor::fromRgba(look.color));
    fitText(label, text);
}

void fitText(scene::TextElement& label, const QString& text)
{
    const qreal width = label.width();
    if (width <= 0 || text.isEmpty()) {
        label.setText(text);
        return;
    }
    const QFontMetricsF metrics(label.font());
    QString shown = metrics.horizontalAdvance(text) <= width ? text
                                                              : metrics.elidedText(text, Qt::ElideRight, width);
    if (shown != label.text())
        label.setText(std::move(shown));
}

}  // namespace lyrics
