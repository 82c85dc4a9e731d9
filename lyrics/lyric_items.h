// The lines of the lyric list box: how one is made, and the three looks a line goes through.
#pragma once

#include <QRgb>
#include <QString>

#include <memory>

namespace scene {
class ListBox;
class ListItem;
class TextElement;
}

namespace lyrics {

inline constexpr float kLineHeight = 20;
inline constexpr QStringView kLineBinding = u"lyric";
// A bilingual line: its translation in a smaller row under it.
inline constexpr float kTranslationHeight = 16;
inline constexpr QStringView kTranslationBinding = u"translation";

struct LineLook {
    float fontSize;
    bool bold;
    QRgb color;
};

// The line the page is singing.
inline constexpr LineLook kCurrentLook{14, true, 0xFFFFFFFF};
// Lines already sung.
inline constexpr LineLook kPassedLook{12, false, 0xFFDDDEDE};
// The translation under a line.
inline constexpr LineLook kTranslationLook{10, false, 0xFFB4B4B4};
// The sung part of the current line while it sweeps word by word.
inline constexpr QRgb kSungColor = 0xFFFFC94A;

// A hidden 20 px item holding one near-aligned label that fills it and shows `text` (not yet cut
// to the label's width: that needs the box's layout). With a translation the item is taller and
// shows it in a second label under the line.
std::unique_ptr<scene::ListItem> makeLine(const QString& text, const QString& translation = {});

// Appends a line made by makeLine and cuts its text to the label.
scene::ListItem& appendLine(scene::ListBox& box, const QString& text);

// The label of a line, or nullptr when the item holds none.
scene::TextElement* lineLabel(scene::ListItem& item);
// The label of a line's translation, or nullptr.
scene::TextElement* translationLabel(scene::ListItem& item);

// Gives the label a look and shows `text` in it, cut with an ellipsis where the look's font makes it
// wider than the label (a lyric line keeps to one row of the box).
void applyLook(scene::TextElement& label, const LineLook& look, const QString& text);

// Shows `text` in the label's current font, cut with an ellipsis when it is too wide.
void fitText(scene::TextElement& label, const QString& text);

}  // namespace lyrics
