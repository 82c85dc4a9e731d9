/*
 * Builds the main window's scene in two stages. buildTree loads the form from the program
 * resources, decodes the pictures the form refers to and resolves the MainForm fields. assemble
 * then turns that tree into a MainScene with the style book, root and handlers. PendingMainScene
 * runs buildTree on a worker thread and assembles on take(), while loadMainScene does both stages
 * on the calling thread.
 */
#include "mainwindow/main_scene.h"

#include <QFile>

#include "assets/pictures.h"
#include "mainwindow/styles.h"
#include "scene/picture.h"

namespace mainwindow {

namespace {

// Maps a picture reference from the form to one of the pictures compiled into the program; an
// unknown reference, or one that fails to load, gives nullopt.
std::optional<scene::Picture> decodeCarriedPicture(const QString& ref)
{
    // Built on the first call; a function-local static is initialised only once even when first
    // calls run concurrently, as they can from the worker thread.
    static const QHash<QString, std::string_view> pictures = {
        {QStringLiteral("P1"), lumbra::assets::kP1}, {QStringLiteral("P2"), lumbra::assets::kP2},
        {QStringLiteral("P3"), lumbra::assets::kP3}, {QStringLiteral("P4"), lumbra::assets::kP4},
        {QStringLiteral("P5"), lumbra::assets::kP5}, {QStringLiteral("P6"), lumbra::assets::kP6},
        {QStringLiteral("P7"), lumbra::assets::kP7}, {QStringLiteral("P8"), lumbra::assets::kP8},
        {QStringLiteral("P9"), lumbra::assets::kP9}};
    const auto found = pictures.constFind(ref);
    if (found == pictures.constEnd())
        return std::nullopt;
    scene::Picture picture;
    if (!picture.loadFromFile(QString::fromLatin1(found->data(), qsizetype(found->size()))))
        return std::nullopt;
    return picture;
}

PendingMainScene::Tree buildTree()
{
    QFile file(QStringLiteral(":/forms/main_form.json"));
    file.open(QIODevice::ReadOnly);
    // Many elements share a picture (the empty glyph above all): each is decoded once and shared.
    QHash<QString, std::optional<scene::Picture>> decoded;
    // Misses are cached too, so a reference that failed once is not retried; the lambda returns
    // the optional by value.
    const auto carriedPicture = [&decoded](const QString& ref) {
        auto found = decoded.find(ref);
        if (found == decoded.end())
            found = decoded.insert(ref, decodeCarriedPicture(ref));
        return *found;
    };
    PendingMainScene::Tree tree;
    tree.loaded = scene::loadForm(file.readAll(), carriedPicture);
    // Problems start with the loader's own errors. Names are resolved only when a root was
    // produced, so a failed load reports no missing names.
    tree.problems = tree.loaded.errors;
    if (tree.loaded.root)
        tree.problems << resolveMainForm(*tree.loaded.root, tree.form);
    return tree;
}

std::unique_ptr<MainScene> assemble(PendingMainScene::Tree tree, QStringList* problems,
                                    std::unique_ptr<scene::TimeSource> time)
{
    auto result = std::make_unique<MainScene>(std::move(time));
    result->scene.setStyleBook(styleBook());
    // Copies the pointers; they keep pointing at the same elements because the root that owns them
    // is moved into the scene right after.
    result->form = tree.form;
    if (tree.loaded.root)
        result->scene.setRoot(std::move(tree.loaded.root));
    result->handlers = std::move(tree.loaded.handlers);
    // problems is optional; the list is copied out only when a pointer is given.
    if (problems)
        *problems = tree.problems;
    return result;
}

}  // namespace

// buildTree starts at once on a new thread, away from the scene's clock, which assemble creates
// later.
PendingMainScene::PendingMainScene() : m_tree(std::async(std::launch::async, buildTree)) {}

// Destroying a future obtained from std::async waits for its task, so dropping a PendingMainScene
// without calling take() blocks until buildTree ends.
PendingMainScene::~PendingMainScene() = default;
PendingMainScene::PendingMainScene(PendingMainScene&&) noexcept = default;
PendingMainScene& PendingMainScene::operator=(PendingMainScene&&) noexcept = default;

std::unique_ptr<MainScene> PendingMainScene::take(QStringList* problems, std::unique_ptr<scene::TimeSource> time)
{
    // future::get waits for the tree and rethrows any exception from buildTree; it also leaves the
    // future without a shared state, which is why take works only once.
    return assemble(m_tree.get(), problems, std::move(time));
}

std::unique_ptr<MainScene> loadMainScene(QStringList* problems, std::unique_ptr<scene::TimeSource> time)
{
    return assemble(buildTree(), problems, std::move(time));
}

void loadGlyph(scene::PictureButton* button, const QString& path)
{
    scene::Picture picture;
    if (picture.loadFromFile(path))
        button->setGlyph(picture);
}

void loadImage(scene::Image* image, const QString& path)
{
    scene::Picture picture;
    if (picture.loadFromFile(path))
        image->setPicture(picture);
}

void loadSkin(MainForm& f, const QString& programFolder)
{
    // programFolder is joined as it is, so it must end with a separator.
    const QString skin = programFolder + QStringLiteral("skin/");
    loadGlyph(f.btn_qzone, skin + QStringLiteral("qz.png"));
    loadGlyph(f.btn_t_sina, skin + QStringLiteral("sina.png"));
    loadGlyph(f.btn_renren, skin + QStringLiteral("rr.png"));
    loadGlyph(f.btn_t_weibo, skin + QStringLiteral("qw.png"));
    loadGlyph(f.btn_qq, skin + QStringLiteral("q.png"));
    loadGlyph(f.btn_share_slide, skin + QStringLiteral("share.png"));
    loadGlyph(f.btnFmListTop_Close, skin + QStringLiteral("close.png"));
    // The two close buttons, and the two return buttons below, each load the same file separately.
    loadGlyph(f.btnltFmPlayTop_Close, skin + QStringLiteral("close.png"));
    loadGlyph(f.btnFmListTop_Return, skin + QStringLiteral("Return.png"));
    loadGlyph(f.btnltFmPlayTop_Return, skin + QStringLiteral("Return.png"));
    loadGlyph(f.btnFmPlay_Play, skin + QStringLiteral("pause.png"));
    loadGlyph(f.btnFmPlay_Next, skin + QStringLiteral("next1.png"));
    loadGlyph(f.btnFmPlay_Volume, skin + QStringLiteral("volume_on.png"));
    loadGlyph(f.btnDownload, skin + QStringLiteral("down2.png"));
    loadImage(f.imgAlbum, skin + QStringLiteral("b.jpg"));
}

}  // namespace mainwindow
