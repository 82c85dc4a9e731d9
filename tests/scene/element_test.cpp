// Element tree: alignment order, property paths, lookups, list boxes and hit testing.
#include "scene/kinds.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

using namespace scene;

namespace {

// Adds a named Layout to the parent and applies the alignment after the bounds, so the alignment
// starts from the position given here.
Layout& addLayout(Element& parent, const char* name, float x, float y, float w, float h, Align align)
{
    auto& l = parent.add<Layout>(QString::fromLatin1(name));
    l.setBounds(x, y, w, h);
    l.setAlign(align);
    return l;
}

} // namespace

// Padding reads as left, top, right, bottom. Edges take their strips in add order: top gets y 2
// and leaves 25 used from above; bottom sits at 200 - 30 = 170. Left and right share the 145 rows
// between them, and client fills the remaining 300 - 40 - 50 = 210 columns. Centre sits in the
// middle of that client area: x 40 + (210 - 20) / 2 = 135, y 25 + (145 - 10) / 2 = 92.5.
TEST(Align, EdgesClientAndCentreShareTheParentInOrder)
{
    Layout root(QStringLiteral("root"));
    root.setSize(300, 200);
    auto& top = addLayout(root, "top", 0, 0, 10, 20, Align::Top);
    top.setPadding({0, 2, 0, 3});
    auto& bottom = addLayout(root, "bottom", 0, 0, 10, 30, Align::Bottom);
    auto& left = addLayout(root, "left", 0, 0, 40, 10, Align::Left);
    auto& right = addLayout(root, "right", 0, 0, 50, 10, Align::Right);
    auto& client = addLayout(root, "client", 0, 0, 1, 1, Align::Client);
    auto& centre = addLayout(root, "centre", 0, 0, 20, 10, Align::Center);

    struct Case { Element* e; QRectF want; };
    const Case cases[] = {
        {&top, {0, 2, 300, 20}},
        {&bottom, {0, 170, 300, 30}},
        {&left, {0, 25, 40, 145}},
        {&right, {250, 25, 50, 145}},
        {&client, {40, 25, 210, 145}},
        {&centre, {135, 92.5, 20, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e->name().toStdString());
        EXPECT_EQ(c.e->boundsInParent(), c.want);
    }
    // A parent resize lays its children out again.
    root.setSize(400, 200);
    // With width 400, right moves to 400 - 50 = 350 and keeps its rows.
    EXPECT_EQ(right.boundsInParent(), QRectF(350, 25, 50, 145));
}

// Children with the same alignment are stacked by their position, and by add order where positions
// are equal.
TEST(Align, SameAlignmentKeepsPositionOrderAndAddOrderOnTies)
{
    Layout column(QStringLiteral("column"));
    column.setSize(140, 500);
    auto& a = addLayout(column, "a", 0, 0, 10, 23, Align::Top);
    auto& b = addLayout(column, "b", 0, 0, 10, 35, Align::Top); // same position as a: added later, goes below
    EXPECT_EQ(a.y(), 0);
    EXPECT_EQ(b.y(), 23);

    // A new button goes to the bottom first, then to the top: it lands below the others.
    auto& c = addLayout(column, "c", 0, 0, 10, 35, Align::Bottom);
    c.setPadding({0, 2, 0, 0});
    c.setAlign(Align::Top);
    EXPECT_EQ(c.y(), 23 + 35 + 2);

    // Columns: aligned right first, then left, they run left to right in the order made.
    Layout list(QStringLiteral("list"));
    list.setSize(734, 414);
    std::vector<Layout*> columns;
    for (int i = 0; i < 3; ++i) {
        auto& col = addLayout(list, "col", 0, 0, 140, 10, Align::Right);
        col.setPadding({5, 0, 0, 0});
        col.setAlign(Align::Left);
        columns.push_back(&col);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(columns[std::size_t(i)]->x(), 5 + i * 145) << i;

    // Moving a top-aligned child above another reorders them.
    b.setY(-1);
    EXPECT_EQ(b.y(), 0);
    EXPECT_EQ(a.y(), 35);
}

// Each case sets a value through a path written in a different case, then reads it back through
// the getter and through the path.
TEST(Properties, PathsAreCaseInsensitiveAndUnknownOnesRefused)
{
    Rectangle r;
    struct Case { const char16_t* path; float value; float (Element::*get)() const; };
    const Case cases[] = {
        {u"Position.X", 12, &Element::x},      {u"position.y", 34, &Element::y},
        {u"WIDTH", 56, &Element::width},       {u"height", 78, &Element::height},
        {u"Opacity", 0.25f, &Element::opacity}, {u"RotateAngle", 90, &Element::rotation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.path).toStdString());
        ASSERT_TRUE(r.setFloatProperty(QStringView(c.path), c.value));
        EXPECT_FLOAT_EQ((r.*c.get)(), c.value);
        EXPECT_FLOAT_EQ(*r.floatProperty(QStringView(c.path)), c.value);
    }
    // An unknown path returns false on set and no value on read.
    EXPECT_FALSE(r.setFloatProperty(u"Position.Z", 1));
    EXPECT_FALSE(r.floatProperty(u"colour").has_value());
    // Value 300 is clamped to the range's top of 255, yet the set still returns true.
    TrackBar t;
    t.setRange(0, 255);
    EXPECT_TRUE(t.setFloatProperty(u"value", 300));
    EXPECT_EQ(t.value(), 255); // clamped to the range
}

// List items are stacked in add order by their own heights, and a Client-aligned label fills its
// item's width.
TEST(Tree, FindBindingFindByNameAndListItems)
{
    Scene s;
    auto root = std::make_unique<Background>(QStringLiteral("Root1"));
    auto& box = root->add<ListBox>(QStringLiteral("lyricsbox"));
    box.setSize(307, 10000);
    s.setRoot(std::move(root));
    for (int i = 0; i < 3; ++i) {
        auto& item = box.addItem(std::make_unique<ListItem>());
        item.setHeight(20);
        auto& label = item.add<Label>();
        label.setBindingName(QStringLiteral("lyric"));
        label.setAlign(Align::Client);
        label.setText(QString::number(i));
    }
    EXPECT_EQ(box.count(), 3);
    ASSERT_NE(box.itemByIndex(2), nullptr);
    // With three items of height 20, the item at index 2 starts at y 40.
    EXPECT_EQ(box.itemByIndex(2)->y(), 40); // stacked in order, each with its own height
    auto* label = dynamic_cast<Label*>(box.itemByIndex(1)->FindBinding(u"lyric"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), u"1");
    EXPECT_EQ(label->width(), 307); // fills the item
    // An index outside 0 to count - 1 gives null; so does index 0 after clear.
    EXPECT_EQ(box.itemByIndex(-1), nullptr);
    EXPECT_EQ(box.itemByIndex(3), nullptr);
    EXPECT_EQ(box.itemByIndex(0)->FindBinding(u"nothing"), nullptr);
    EXPECT_EQ(s.findByName(u"lyricsbox"), &box);
    box.clear();
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.itemByIndex(0), nullptr);
}

// Hit testing skips labels and list items unless they are made hit-testable, picks the topmost
// child under the point, and skips disabled or hidden subtrees.
TEST(HitTest, RespectsVisibleEnabledAndPerKindDefaults)
{
    Scene s;
    auto root = std::make_unique<Background>();
    root->setSize(200, 200);
    auto& layout = root->add<Layout>();
    layout.setBounds(0, 0, 200, 200);
    auto& label = layout.add<Label>();
    label.setBounds(0, 0, 50, 50);
    auto& item = layout.add<ListItem>();
    item.setBounds(50, 0, 50, 50);
    auto& button = layout.add<Button>();
    button.setBounds(100, 0, 50, 50);
    auto& inner = button.add<Text>(); // inside the button, drawn above it
    inner.setBounds(0, 0, 20, 20);
    auto& rotated = layout.add<Rectangle>();
    // The rectangle's centre is (140, 110); turned 90 degrees it covers x 130 to 150 and y 70 to
    // 150. So (140, 85) hits it and (110, 110) does not.
    rotated.setBounds(100, 100, 80, 20);
    rotated.setRotation(90);
    Element* r = root.get();
    s.setRoot(std::move(root));

    EXPECT_EQ(s.hitTest(*r, {10, 10}), nullptr); // label: not hit-testable
    EXPECT_EQ(s.hitTest(*r, {60, 10}), nullptr); // list item: not hit-testable
    EXPECT_EQ(s.hitTest(*r, {130, 30}), &button);
    // (105, 5) lies inside both the button and its child text at (100..120, 0..20); the child
    // wins.
    EXPECT_EQ(s.hitTest(*r, {105, 5}), &inner);
    label.setHitTest(true);
    EXPECT_EQ(s.hitTest(*r, {10, 10}), &label);
    // A rectangle turned 90 degrees about its centre stands upright.
    EXPECT_EQ(s.hitTest(*r, {140, 85}), &rotated);
    EXPECT_EQ(s.hitTest(*r, {110, 110}), nullptr);

    button.setEnabled(false);
    EXPECT_EQ(s.hitTest(*r, {105, 5}), nullptr); // disabled: neither it nor its children
    button.setEnabled(true);
    layout.setVisible(false);
    EXPECT_EQ(s.hitTest(*r, {130, 30}), nullptr); // hidden with its parent
}

// Removing an element from the tree clears it from the scene's hover and focus.
TEST(Tree, RemovingElementsClearsInteractionState)
{
    Scene s;
    auto root = std::make_unique<Background>();
    auto& b = root->add<Button>();
    s.setRoot(std::move(root));
    s.setHovered(&b);
    s.setFocus(&b);
    s.root()->clearChildren();
    EXPECT_EQ(s.hovered(), nullptr);
    EXPECT_EQ(s.focused(), nullptr);
}
