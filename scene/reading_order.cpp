/*
 * Sorts sibling elements into reading order and walks a container's drawn children in that order.
 * sortInReadingOrder sorts by top and then cuts the vector into rows, sorting each row by left
 * edge. visitInReadingOrder applies that sort one level at a time and goes depth first, so an
 * element's children come right after it. tabChain uses it to collect enabled tab stops. isShown
 * walks up the parent chain instead and stops at the first popup.
 */
#include "scene/reading_order.h"

#include "scene/scene_walk.h"

#include <algorithm>

namespace scene {

void sortInReadingOrder(std::vector<Element*>& siblings)
{
    // Stable, so elements with equal tops keep their child order; the row search below needs the
    // vector sorted by top.
    std::stable_sort(siblings.begin(), siblings.end(), [](const Element* a, const Element* b) { return a->y() < b->y(); });
    for (auto rowStart = siblings.begin(); rowStart != siblings.end();) {
        // A row whose first element has y = 10 and height 20 has its middle at 20: a sibling at y
        // = 18 joins the row, one at y = 20 starts the next.
        const float rowMiddle = (*rowStart)->y() + (*rowStart)->height() / 2;
        // Because the vector is sorted by top, the first element at or below the middle ends the
        // row. Each row holds at least its first element, so the loop always advances.
        auto rowEnd = std::find_if(rowStart + 1, siblings.end(), [rowMiddle](const Element* e) { return e->y() >= rowMiddle; });
        std::stable_sort(rowStart, rowEnd, [](const Element* a, const Element* b) { return a->x() < b->x(); });
        rowStart = rowEnd;
    }
}

void visitInReadingOrder(const Element& container, const std::function<bool(Element&)>& visit)
{
    std::vector<Element*> children;
    children.reserve(std::size_t(container.childCount()));
    for (int i = 0; i < container.childCount(); ++i) {
        Element* c = container.child(i);
        if (isDrawn(*c) && c->opacity() > 0)
            children.push_back(c);
    }
    sortInReadingOrder(children);
    for (Element* c : children)
        if (visit(*c))
            visitInReadingOrder(*c, visit);
}

bool isShown(const Element& e)
{
    for (const Element* p = &e; p; p = p->parent()) {
        if (!p->visible() || p->opacity() <= 0)
            return false;
        if (isPopupKind(*p))
            return true;
    }
    return true;
}

std::vector<Element*> tabChain(const Element& renderRoot)
{
    std::vector<Element*> stops;
    if (!renderRoot.visible() || !renderRoot.enabled())
        return stops;
    visitInReadingOrder(renderRoot, [&stops](Element& e) {
        if (!e.enabled())
            return false;
        if (e.isTabStop())
            stops.push_back(&e);
        return true;
    });
    return stops;
}

} // namespace scene
