// Renders the main window offscreen in each of its states to PNG files, so a person can check the
// look: loading, player, channel list, the three settings tabs, the share strip, the feedback and
// volume popups (drawn into the picture where their windows would open).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "scene/main/main_scene.h"
#include "scene/renderer.h"

using namespace mainwindow;

namespace {

QPointF topLeftIn(const scene::Element& element, const scene::Element& root)
{
    return element.mapTo(&root, {0, 0});
}

// Where a popup's window opens, in window coordinates: beside its target by its placement.
QPointF popupPlace(const scene::Popup& popup, const scene::Element& root)
{
    const scene::Element* target = popup.placementTarget();
    if (!target)
        return topLeftIn(popup, root);
    const QPointF t = topLeftIn(*target, root);
    switch (popup.placement()) {
    case scene::Placement::Right:
        return {t.x() + target->width() + popup.horizontalOffset(), t.y()};
    case scene::Placement::Top:
        return {t.x() + popup.horizontalOffset(), t.y() - popup.height()};
    case scene::Placement::Center:
    case scene::Placement::Bottom:
        break;
    }
    if (popup.kind() == scene::Kind::MessagePopup)
        return {t.x() + (target->width() - popup.width()) / 2, t.y() + target->height()};
    return {t.x() + popup.horizontalOffset(), t.y() + target->height()};
}

void saveAt(MainScene& main, const QString& file, std::initializer_list<scene::Popup*> popups, qreal ratio)
{
    QImage image(QSize(734, 500) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene::Renderer renderer(main.scene);
    const scene::Element& root = *main.scene.root();
    renderer.render(painter, root, QRectF(0, 0, 734, 500));
    for (scene::Popup* popup : popups) {
        const bool wasVisible = popup->visible();
        popup->setVisible(true);
        painter.save();
        painter.translate(popupPlace(*popup, root));
        renderer.render(painter, *popup, QRectF(0, 0, popup->width(), popup->height()));
        painter.restore();
        popup->setVisible(wasVisible);
    }
    painter.end();
    if (!image.save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
}

// Each state at one and at two device pixels per unit ("2-player.png", "2-player@2x.png"): at 2
// the vector parts, the text and the skin's own art are drawn at device resolution.
void save(MainScene& main, const QString& file, std::initializer_list<scene::Popup*> popups = {})
{
    saveAt(main, file, popups, 1);
    QString doubled = file;
    doubled.insert(doubled.lastIndexOf(u'.'), QStringLiteral("@2x"));
    saveAt(main, doubled, popups, 2);
}

void showPanel(MainForm& f, scene::Rectangle* panel)
{
    for (scene::Rectangle* p : {f.pnlMain, f.pnFmPlay, f.pnSet, f.pnFmList}) {
        p->setVisible(p == panel);
        p->setX(0);
    }
}

void showTab(MainForm& f, scene::Rectangle* tab)
{
    for (scene::Rectangle* t : {f.RectShow, f.RectNormal, f.RectNet})
        t->setVisible(t == tab);
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <program folder with skin/> <output folder>\n", argv[0]);
        return 2;
    }
    QStringList problems;
    auto main = loadMainScene(&problems);
    for (const QString& problem : problems)
        std::fprintf(stderr, "form: %s\n", qPrintable(problem));
    MainForm& f = main->form;
    loadSkin(f, QString::fromLocal8Bit(argv[1]) + u'/');
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    save(*main, out + QStringLiteral("/1-loading.png"));

    showPanel(f, f.pnFmPlay);
    f.lastAlbum_bg->setVisible(true);
    save(*main, out + QStringLiteral("/2-player.png"));
    f.rgl_share->setVisible(true);
    save(*main, out + QStringLiteral("/3-share-strip.png"), {f.vgpShare});
    f.rgl_share->setVisible(false);
    save(*main, out + QStringLiteral("/4-volume.png"), {f.vgpPopvolume});
    save(*main, out + QStringLiteral("/5-feedback.png"), {f.MessagePopup1});

    showPanel(f, f.pnFmList);
    save(*main, out + QStringLiteral("/6-channel-list.png"));

    showPanel(f, f.pnSet);
    showTab(f, f.RectShow);
    save(*main, out + QStringLiteral("/7-settings-display.png"));
    showTab(f, f.RectNormal);
    save(*main, out + QStringLiteral("/8-settings-general.png"));
    showTab(f, f.RectNet);
    save(*main, out + QStringLiteral("/9-settings-network.png"));
    return problems.isEmpty() ? 0 : 1;
}
