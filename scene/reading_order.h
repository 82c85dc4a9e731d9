// The order in which people read a window's elements, shared by the Tab chain and the tree that
// screen readers see: siblings in rows from top to bottom and left to right within a row, each
// followed by what it holds (so a column of a two-column panel is read to its end first).
#pragma once

#include "scene/element.h"

#include <functional>
#include <vector>

namespace scene {

// Sorts siblings into reading order. Siblings whose tops lie above the middle of a row's first
// element join that row.
void sortInReadingOrder(std::vector<Element*>& siblings);

// Visits the shown descendants of `container` in reading order; `visit` returns whether to go on
// into the element's own children. Popups inside are skipped: they have windows of their own.
void visitInReadingOrder(const Element& container, const std::function<bool(Element&)>& visit);

// Whether `e` shows: it and its containers up to the window that draws it are visible and not
// faded out.
bool isShown(const Element& e);

// The elements of `renderRoot` that Tab stops at, in reading order.
std::vector<Element*> tabChain(const Element& renderRoot);

} // namespace scene
