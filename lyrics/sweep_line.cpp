/*
 * Paints the sung part of a lyric label by overlaying a coloured copy cut at a sweep point. The
 * constructor measures each character's edge and works out where the text starts for the label's
 * alignment. It then builds a clipping layout the size of the label, holding a label that copies
 * the font, alignment and text, and hands it to the label's parent. setSung turns a fractional
 * character count into an x by interpolating between edges, and SweepClip repaints only the strip
 * the point crossed. The destructor takes the clip back out of the parent.
 */
#include "lyrics/sweep_line.h"

#include "scene/kinds.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace lyrics {

// Shows its children only left of the sweep point: the sung part.
class SweepClip : public scene::Layout {
public:
    bool clipsChildren() const override { return true; }
    QRectF childClipRect() const override { return {0, 0, m_sweepX, height()}; }
    float sweepX() const { return m_sweepX; }

    void setSweepX(float x)
    {
        // An unchanged point returns at once and requests no repaint.
        if (x == m_sweepX)
            return;
        // The copy is cut exactly at the sweep point, shadow and all: no pixel outside the strip
        // between the two points changes. A pixel either side covers the antialiased edge.
        const float left = std::min(x, m_sweepX);
        const float right = std::max(x, m_sweepX);
        m_sweepX = x;
        // Example: moving from 40 to 52 repaints x 39 to 53, a width of 14.
        update(QRectF(left - 1, 0, right - left + 2, height()));
    }

private:
    float m_sweepX = 0;
};

SweepLine::SweepLine(scene::TextElement& label, QColor sungColor) : m_label(label)
{
    const QString& text = label.text();
    const QFontMetricsF metrics(label.font());
    m_edges.reserve(std::size_t(text.size()) + 1);
    // Each prefix is measured, giving text.size() + 1 edges, where the last edge is the full
    // width.
    for (qsizetype i = 0; i <= text.size(); ++i)
        m_edges.push_back(float(metrics.horizontalAdvance(text.left(i))));
    const float width = m_edges.back();
    // m_start shifts the edges by the alignment: a 120 px text in a 200 px label centred starts at
    // 40.
    switch (label.horizontalAlign()) {
    case scene::TextAlign::Near: m_start = 0; break;
    case scene::TextAlign::Center: m_start = (label.width() - width) / 2; break;
    case scene::TextAlign::Far: m_start = label.width() - width; break;
    }

    auto clip = std::make_unique<SweepClip>();
    clip->setHitTest(false);
    clip->setBounds(label.x(), label.y(), label.width(), label.height());
    auto& sung = clip->add<scene::Label>();
    sung.setHitTest(false);
    sung.setBounds(0, 0, label.width(), label.height());
    sung.setFontFamily(label.fontFamily());
    sung.setFontSize(label.fontSize());
    sung.setBold(label.bold());
    sung.setHorizontalAlign(label.horizontalAlign());
    sung.setVerticalAlign(label.verticalAlign());
    sung.setWordWrap(label.wordWrap());
    sung.setStyleName(label.styleName());
    sung.setTextColor(sungColor);
    sung.setText(text);
    // The parent owns the clip; only a raw pointer is kept so the destructor can remove it.
    m_clip = static_cast<SweepClip*>(&label.parent()->addChild(std::move(clip)));
}

SweepLine::~SweepLine()
{
    m_clip->takeFromParent();
}

float SweepLine::xOf(double characters) const
{
    // The count is clamped to between 0 and the character count. Example: edges 0, 8, 15, 20 and
    // 1.5 characters give whole 1 and x = m_start + 8 + 0.5 × 7 = m_start + 11.5. At the end,
    // whole is the last index and right equals left.
    const double c = std::clamp(characters, 0.0, double(m_edges.size() - 1));
    const std::size_t whole = std::size_t(std::floor(c));
    const float left = m_edges[whole];
    const float right = whole + 1 < m_edges.size() ? m_edges[whole + 1] : left;
    return m_start + left + float(c - double(whole)) * (right - left);
}

void SweepLine::setSung(double characters)
{
    // A count of zero or less puts the point at 0, and a negative x (text wider than a Far-aligned
    // label) is held at 0.
    m_clip->setSweepX(characters <= 0 ? 0 : std::max(0.0f, xOf(characters)));
}

float SweepLine::sweepX() const
{
    return m_clip->sweepX();
}

}  // namespace lyrics
