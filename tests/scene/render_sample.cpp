// Renders the sample form to a PNG so a person can look at it:
//   scene_render_sample OUT.png [panel] [device-pixel-ratio] [popup]
// panel is one of pnFmPlay (default), pnlMain, pnSet; popup (MessagePopup1, vgpPopvolume) is drawn
// into a second file OUT-popup.png as its window would show it.
#include "tests/scene/sample_pictures.h"
#include "scene/form_loader.h"
#include "scene/kinds.h"
#include "scene/renderer.h"
#include "scene/scene.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

// Arguments are read by position, so a device pixel ratio can only be given after a panel, and a
// popup only after both.
int main(int argc, char** argv)
{
    // The application object is made first because Qt's image and text painting needs one to
    // exist.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [panel] [dpr] [popup]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString panel = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("pnFmPlay");
    // Text that is not a number becomes 0, which makes an empty image whose save fails, so the
    // program returns 1.
    const qreal dpr = argc > 3 ? QString::fromLocal8Bit(argv[3]).toDouble() : 1.0;
    const QString popupName = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();

    auto form = scene::loadFormFile(scene::sample::formPath(), scene::sample::picture);
    for (const QString& e : form.errors)
        std::fprintf(stderr, "%s\n", qPrintable(e));
    if (!form.root)
        return 1;
    scene::Scene s;
    s.setStyleBook(scene::sample::styles());
    s.setRoot(std::move(form.root));
    // Only the named panel stays visible; a name not among these three hides all of them.
    for (const char* name : {"pnFmPlay", "pnlMain", "pnSet"})
        if (auto* e = s.findByName(QString::fromLatin1(name)))
            e->setVisible(panel == QLatin1String(name));
    if (auto* disc = s.findByName(u"imgDisc"))
        disc->setRotation(30);

    auto render = [&](const scene::Element& root, const QString& path) {
        // The image is sized in device pixels, e.g. 734 x 500 at ratio 2 gives 1468 x 1000, while
        // setDevicePixelRatio lets the renderer keep drawing in element units.
        QImage img((QSizeF(root.width(), root.height()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        scene::Renderer(s).render(p, root, QRectF(0, 0, root.width(), root.height()));
        p.end();
        return img.save(path);
    };
    if (!render(*s.root(), out))
        return 1;
    if (!popupName.isEmpty()) {
        auto* popup = s.find<scene::Popup>(popupName);
        if (!popup)
            return 1;
        popup->open();
        if (auto* share = s.findByName(u"rgl_share"))
            share->setVisible(true);
        // The popup's animations are jumped to their end so the file shows it fully open rather
        // than its first frame.
        s.animator().finishAllFor(*popup);
        QString popupOut = out;
        // Every ".png" in the path is replaced, so "out.png" becomes "out-popup.png".
        popupOut.replace(QStringLiteral(".png"), QStringLiteral("-popup.png"));
        if (!render(*popup, popupOut))
            return 1;
    }
    return 0;
}
