// Loads an element tree from a form file and binds the handler names it names.
//
// Form format (JSON, UTF-8):
//   { "format": "lumbra-form/1", "root": ELEMENT }
// ELEMENT is an object; "kind" is required, every other key is optional; unknown keys are errors.
//   kind        background | rectangle | layout | text | label | image | pictureButton | button |
//               speedButton | checkBox | textBox | memo | listBox | listItem | trackBar | popup |
//               messagePopup | floatAnimation
//   name, binding, style, hint              strings
//   x, y, width, height, opacity, rotation  numbers
//   align       none | top | bottom | left | right | client | center
//   padding     [left, top, right, bottom]   (space kept around an aligned element)
//   visible, enabled, hitTest, showHint      booleans (hitTest defaults per kind)
//   cursor      arrow | hand
//   events      { "click" | "mouseEnter" | "mouseLeave" | "enterFocus" | "killFocus" | "change": "HandlerName" }
//   children    [ ELEMENT, ... ]            (drawn in order, later above earlier)
// Per kind:
//   rectangle      fill: "#AARRGGBB" | "none" | { "picture": REF, "wrap": "tile" | "stretch" };
//                  outline: "#AARRGGBB" | "none"; radius
//   text, label, listItem, buttons, checkBox, textBox, memo:
//                  text (alias caption), fontSize, bold, fontFamily, color "#AARRGGBB",
//                  hAlign / vAlign: near | center | far, wordWrap
//   image          picture: REF; fit: fit | stretch
//   pictureButton  glyph: REF; glyphLayout: centred | left; glyphSize; glyphPadding
//   buttons        modalResult (closes the enclosing message popup with that result)
//   checkBox       checked
//   textBox, memo  readOnly, password
//   trackBar       min, max, value, orientation: horizontal | vertical
//   popup, messagePopup   placement: { "target": NAME, "side": "bottom" | "right" | "top" | "center",
//                  "offsetX": number }; staysOpen
//   floatAnimation property (path), from, to, duration (seconds), loop, interpolation: linear |
//                  quadratic, running (starts as soon as the tree is in a scene)
// REF names a picture; the caller's resolver turns it into pixels (by default a path relative to
// the form file). An unresolved picture leaves the element's picture empty and is reported.
#pragma once

#include "scene/element.h"
#include "scene/picture.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scene {

struct HandlerBinding {
    QString element;
    SceneEvent event;
    QString handler;
};

struct FormLoadResult {
    std::unique_ptr<Element> root;
    std::vector<HandlerBinding> handlers;
    QStringList errors;
    bool ok() const { return root && errors.isEmpty(); }
};

using PictureResolver = std::function<std::optional<Picture>(const QString& ref)>;

FormLoadResult loadForm(QByteArrayView json, const PictureResolver& pictures);
// Pictures resolve to files relative to the form's folder unless a resolver is given.
FormLoadResult loadFormFile(const QString& path, const PictureResolver& pictures = {});

using HandlerMap = QHash<QString, Handler>;
// Binds each named handler found in `map` to its element's event under `root`. Returns every
// handler name (and every element name) that could not be resolved, as "element.event: name".
QStringList bindHandlers(Element& root, const std::vector<HandlerBinding>& bindings, const HandlerMap& map);

QString sceneEventName(SceneEvent event);

} // namespace scene
