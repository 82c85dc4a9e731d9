// Contact sheet of the rendered art, for a person to check: every picture on one page, and the player
// with its placeholder texts and glyphs over the default background.
// Usage: contact_sheet <sheet.png> <player.png> <resource folder> <skin folder>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Width of the sheet in pixels: add() wraps a cell that would pass kSheetWidth - kMargin, and main
// crops the canvas to this width.
constexpr int kSheetWidth = 1520;
// Gap at the sheet's edges and between cells; every row starts at x = kMargin.
constexpr int kMargin = 16;

// An unreadable file is reported on stderr but the null image is still returned, so one bad
// picture leaves an empty cell instead of stopping the run.
QImage load(const QString& path)
{
    QImage image(path);
    if (image.isNull())
        std::fprintf(stderr, "contact_sheet: cannot read %s\n", qPrintable(path));
    return image;
}

// Squares alternate white and light grey counted from r's own corner, so each cell starts with
// white; the clip trims the last squares at the right and bottom.
void checker(QPainter& p, const QRect& r)
{
    p.save();
    p.setClipRect(r);
    for (int y = r.top(); y < r.bottom(); y += 8)
        for (int x = r.left(); x < r.right(); x += 8)
            p.fillRect(x, y, 8, 8, ((x - r.left()) / 8 + (y - r.top()) / 8) % 2 ? QColor(0xcc, 0xcc, 0xcc) : Qt::white);
    p.restore();
}

// Lays pictures out left to right in rows, each with a caption under it.
class Sheet {
public:
    // The painter draws straight into the caller's canvas while the Sheet lives; main scopes the
    // Sheet so painting has ended before the canvas is cropped and saved.
    explicit Sheet(QImage& canvas) : m_painter(&canvas)
    {
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    }

    void heading(const QString& text)
    {
        // newRow() adds no height to an empty row, so a heading right after another heading leaves
        // no gap.
        newRow();
        m_painter.setPen(QColor(0x22, 0x22, 0x22));
        m_painter.setFont(QFont(u"Noto Sans CJK SC"_s, 15, QFont::Bold));
        m_painter.drawText(kMargin, m_y + 20, text);
        // The text's baseline is 20 pixels down and the heading takes 32, so the next cells start
        // below it.
        m_y += 32;
    }

    // background: invalid colour means a checker board (shows transparency).
    void add(const QImage& image, const QString& caption, double scale, const QColor& background = {},
             const QImage& ground = {})
    {
        // Scaled size, never below 1 x 1; e.g. the 1 x 1 P3 at scale 40 becomes 40 x 40.
        const QSize size = (QSizeF(image.size()) * scale).toSize().expandedTo(QSize(1, 1));
        // Cells are at least 90 pixels wide so the caption has room; a narrower picture is centred
        // in its cell.
        const int cellWidth = std::max(size.width(), 90);
        // Wraps before drawing; e.g. at m_x = 1400 a 110-wide cell would end at 1510, past 1504,
        // so it moves to the next row.
        if (m_x + cellWidth > kSheetWidth - kMargin)
            newRow();
        const QRect frame(m_x, m_y, cellWidth, size.height());
        // A ground picture wins over the colour: the part of it at (200, 180) with the frame's
        // size is shown behind the picture.
        if (!ground.isNull())
            m_painter.drawImage(frame, ground, QRect(QPoint(200, 180), frame.size()));
        else if (background.isValid())
            m_painter.fillRect(frame, background);
        else
            checker(m_painter, frame);
        // Centring, e.g. a 64-wide picture in a 90-wide cell starts 13 pixels in.
        m_painter.drawImage(QRect(QPoint(m_x + (cellWidth - size.width()) / 2, m_y), size), image);
        m_painter.setPen(QColor(0x44, 0x44, 0x44));
        m_painter.setFont(QFont(u"DejaVu Sans"_s, 8));
        m_painter.drawText(QRect(m_x, m_y + size.height() + 2, cellWidth + 40, 30), Qt::AlignLeft | Qt::TextWordWrap,
                           caption);
        m_x += cellWidth + kMargin;
        // The row keeps the tallest cell's height plus 32 pixels for its caption.
        m_rowHeight = std::max(m_rowHeight, size.height() + 32);
    }

    void newRow()
    {
        // Only a row that holds a cell moves y down, by its height plus 8.
        if (m_x > kMargin)
            m_y += m_rowHeight + 8;
        m_x = kMargin;
        m_rowHeight = 0;
    }

    // Closes the open row and returns the y below it, which main uses as the height to crop to.
    int bottom()
    {
        newRow();
        return m_y;
    }

private:
    QPainter m_painter;
    int m_x = kMargin;
    int m_y = kMargin;
    int m_rowHeight = 0;
};

void text(QPainter& p, const QRect& r, const QString& s, int size, bool bold, int flags,
          const QColor& colour = Qt::white)
{
    QFont font(u"Tahoma"_s);
    // The size is taken in points and turned into pixels as size * 4 / 3 - 2, in integers; e.g. 11
    // gives 12 pixels and 20 gives 24.
    font.setPixelSize(size * 4 / 3 - 2);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, flags, s);
}

// A glyph fitted into its box and centred, as a picture button lays it out.
void glyph(QPainter& p, const QImage& image, const QRectF& box, double opacity = 0.8)
{
    // Aspect ratio is kept: e.g. a 64 x 32 glyph in a 32 x 32 box becomes 32 x 16, centred
    // vertically.
    const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    p.save();
    p.setOpacity(opacity);
    p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
    p.restore();
}

// The player panel with its placeholder state, the listen-again thumbnail and the share strip shown.
QImage player(const QImage& background, const QString& res, const QString& skin)
{
    QImage out(734, 500, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // The background is stretched over the whole panel whatever its size, so a solid fill works as
    // well as P1.
    p.drawImage(QRect(0, 0, 734, 500), background);
    const auto s = [&](const char* name) { return load(skin + u'/' + QString::fromUtf8(name)); };
    // Every y below is an offset from c.
    const int c = 86;  // top of the client layout

    glyph(p, s("Return.png"), QRectF(20, 3, 56, 47));
    glyph(p, s("close.png"), QRectF(714, 0, 16, 16), 1.0);
    text(p, QRect(300, 0, 67, 32), u"设置"_s, 11, false, Qt::AlignCenter, QColor(0xE0, 0xE0, 0xE0));
    text(p, QRect(367, 0, 67, 32), u"反馈"_s, 11, false, Qt::AlignCenter, QColor(0xE0, 0xE0, 0xE0));
    text(p, QRect(175, c, 200, 25), u"当前频道：温暖冬日"_s, 13, false, Qt::AlignHCenter | Qt::AlignTop);

    // Translucent frame 5 pixels wider on each side than the 240 x 240 cover drawn into it.
    p.fillRect(QRect(152, c + 26, 250, 250), QColor(255, 255, 255, 0x96));
    p.drawImage(QRect(157, c + 31, 240, 240), s("b.jpg"));
    // Dark strip over the cover's bottom 50 pixels, holding the download glyph and the time.
    p.fillRect(QRect(157, c + 221, 240, 50), QColor(0, 0, 0, 0x64));
    glyph(p, s("down2.png"), QRectF(157 + 202 + 3, c + 221 + 3, 32, 32));
    text(p, QRect(157, c + 235, 50, 25), u"-00:00"_s, 14, false, Qt::AlignCenter);

    text(p, QRect(418, c + 25, 307, 30), u"Say Hello"_s, 20, true, Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRect(418, c + 63, 307, 20), u"《These Friends Of Mine》"_s, 11, false, Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRect(418, c + 90, 307, 25), u"Mira Solen"_s, 14, true, Qt::AlignLeft | Qt::AlignVCenter);
    const QStringList lyrics = {u"窗外的雪落在旧年的路口"_s, u"你说新年要一起看烟火"_s,
                                u"灯笼亮起 整条街都红了"_s, u"我把愿望写在掌心里"_s, u"等钟声敲响那一刻"_s};
    // Lines sit 26 pixels apart; index 1 stands for the current line, larger, bold and amber, the
    // others 11-point and slightly transparent.
    for (int i = 0; i < lyrics.size(); ++i)
        text(p, QRect(418, c + 181 + i * 26, 307, 24), lyrics.at(i), i == 1 ? 13 : 11, i == 1,
             Qt::AlignLeft | Qt::AlignVCenter, i == 1 ? QColor(0xFF, 0xE0, 0x8A) : QColor(255, 255, 255, 220));

    // The listen-again thumbnail is framed like the cover, with a 4-pixel border.
    p.fillRect(QRect(32, c + 168, 108, 108), QColor(255, 255, 255, 0x96));
    p.drawImage(QRect(36, c + 172, 100, 100), load(res + u"/pictures/P4.jpg"_s));

    glyph(p, s("pause.png"), QRectF(155, c + 345, 44, 47));
    glyph(p, s("next1.png"), QRectF(221, c + 299, 90, 93));
    glyph(p, s("volume_on.png"), QRectF(349, c + 358, 32, 32));
    glyph(p, s("share.png"), QRectF(477, c + 347, 32, 32));
    const char* nets[] = {"q.png", "qz.png", "rr.png", "sina.png", "qw.png"};
    const int netX[] = {50, 85, 120, 155, 188};
    // Each icon's x is 481 + netX[i], so the first sits at 531 and the last at 669, all at y = c +
    // 348.
    for (int i = 0; i < 5; ++i)
        glyph(p, s(nets[i]), QRectF(470 + 46 - 35 + netX[i], c + 344 + 1 + 3, 32, 32));
    return out;
}

QImage loadingPanel(const QString& res)
{
    QImage out(734, 500, QImage::Format_ARGB32_Premultiplied);
    // The same dark colour the sheet later uses as P5's ground.
    out.fill(QColor(0x11, 0x09, 0x0F));
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // The origin moves to the disc's centre (367, 266), half the panel's width, so the rotation
    // turns the disc in place.
    p.translate(367, 86 + 80 + 100);
    p.rotate(30);
    p.drawImage(QRect(-100, -100, 200, 200), load(res + u"/pictures/P5.png"_s));
    // Cleared before the label so the text stays upright.
    p.resetTransform();
    text(p, QRect(267, 86 + 301, 200, 50), u"Loading. . ."_s, 16, true, Qt::AlignCenter);
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Qt's argument list includes the program's name, so the four paths make five entries.
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: contact_sheet <sheet.png> <player.png> <resource folder> <skin folder>\n");
        return 1;
    }
    const QString res = args.at(3);
    const QString skin = args.at(4);
    const QImage p1 = load(res + u"/pictures/P1.jpg"_s);

    // A two by two grid of 734 x 500 panels with 10-pixel gutters: P1, blue and green backgrounds,
    // then the loading panel at (744, 510).
    QImage mock(734 * 2 + 10, 500 * 2 + 10, QImage::Format_ARGB32_Premultiplied);
    mock.fill(Qt::white);
    {
        QPainter p(&mock);
        p.drawImage(0, 0, player(p1, res, skin));
        QImage solid(734, 500, QImage::Format_ARGB32_Premultiplied);
        solid.fill(QColor(0x1B, 0xA0, 0xE1));
        p.drawImage(744, 0, player(solid, res, skin));
        solid.fill(QColor(0x6D, 0x87, 0x64));
        p.drawImage(0, 510, player(solid, res, skin));
        p.drawImage(744, 510, loadingPanel(res));
    }
    // A failed save ends the run with 1 before the sheet is made.
    if (!mock.save(args.at(2)))
        return 1;

    // Tall enough for every row; cropped at the end to the height used.
    QImage canvas(kSheetWidth, 4000, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(0xF4, 0xF4, 0xF4));
    int height = 0;
    {
        Sheet sheet(canvas);
        sheet.heading(u"Pictures carried by the window"_s);
        sheet.add(p1, u"P1.jpg 734x500"_s, 1.0);
        sheet.add(load(res + u"/pictures/P2.jpg"_s), u"P2.jpg 734x500"_s, 1.0);
        struct Item { const char* file; double scale; };
        // Scale per file, chosen so tiny pictures stay visible; P3's one pixel is drawn 40 times
        // larger.
        const Item small[] = {{"P3.png", 40}, {"P4.jpg", 1}, {"P5.png", 1}, {"P6.jpg", 4}, {"P7.jpg", 1},
                              {"P8.png", 3}, {"P9.jpg", 1}};
        for (const Item& item : small) {
            const QImage image = load(res + u"/pictures/"_s + QString::fromUtf8(item.file));
            sheet.add(image, u"%1 %2x%3 (x%4)"_s.arg(QString::fromUtf8(item.file)).arg(image.width())
                                 .arg(image.height()).arg(item.scale), item.scale);
        }
        sheet.add(load(res + u"/pictures/P5.png"_s), u"P5 on the loading panel"_s, 1.0, QColor(0x11, 0x09, 0x0F));
        // P8 is drawn over a region of p1, the ground argument, at three times its size.
        sheet.add(load(res + u"/pictures/P8.png"_s), u"P8 on P2 (x3)"_s, 3.0, {}, p1);

        sheet.heading(u"Program icon"_s);
        // Each size is shown twice, on the checker board and on dark grey, largest first.
        for (int size : {256, 48, 32, 16}) {
            const QImage icon = load(res + u"/icons/lumbra5-%1.png"_s.arg(size));
            sheet.add(icon, u"%1 px"_s.arg(size), 1.0);
            sheet.add(icon, u"%1 px dark"_s.arg(size), 1.0, QColor(0x30, 0x30, 0x30));
        }
        sheet.add(load(res + u"/icons/lumbra5-16.png"_s), u"16 px x6"_s, 6.0);

        // Only the skin folder's own files, sorted by name; entryList does not go into bg, so
        // year_2014.png appears only under Skin pictures.
        const QStringList glyphs = QDir(skin).entryList({u"*.png"_s, u"*.jpg"_s}, QDir::Files, QDir::Name);
        // The first entry is an invalid colour, but for g == 0 the p1 ground is passed and takes
        // its place.
        const QColor grounds[] = {QColor(), QColor(0x1B, 0xA0, 0xE1), QColor(0xF1, 0xA3, 0x0B), QColor(0x11, 0x09, 0x0F)};
        const char* groundNames[] = {"on P1", "on blue", "on amber", "on dark"};
        for (int g = 0; g < 4; ++g) {
            sheet.heading(u"Skin glyphs %1"_s.arg(QString::fromUtf8(groundNames[g])));
            for (const QString& name : glyphs) {
                // The cover is left out of the glyph rows and shown once under Skin pictures.
                if (name == u"b.jpg")
                    continue;
                const QImage image = load(skin + u'/' + name);
                // Glyphs at most 32 wide are doubled so their detail shows.
                const double scale = image.width() <= 32 ? 2.0 : 1.0;
                sheet.add(image, u"%1 %2x%3"_s.arg(name).arg(image.width()).arg(image.height()), scale,
                          grounds[g], g == 0 ? p1 : QImage());
            }
        }
        sheet.heading(u"Skin pictures"_s);
        sheet.add(load(skin + u"/b.jpg"_s), u"b.jpg"_s, 1.0);
        const QImage bg = load(skin + u"/bg/year_2014.png"_s);
        sheet.add(bg, u"bg/year_2014.png %1x%2 (x0.5)"_s.arg(bg.width()).arg(bg.height()), 0.5);
        height = sheet.bottom();
    }
    // The canvas is cropped to the used height plus a margin; the exit code is 0 only when the
    // sheet is saved.
    return canvas.copy(0, 0, kSheetWidth, height + kMargin).save(args.at(1)) ? 0 : 1;
}
