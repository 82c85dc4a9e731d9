// The main window's scene: the element tree loaded from its form, its fields by name, the pictures
// it carries, and the skin pictures read from the program folder.
#pragma once

#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <vector>

#include "scene/form_loader.h"
#include "mainwindow/main_form.h"
#include "scene/scene.h"

namespace mainwindow {

struct MainScene {
    explicit MainScene(std::unique_ptr<scene::TimeSource> time) : scene(std::move(time)) {}
    scene::Scene scene;
    MainForm form;
    std::vector<scene::HandlerBinding> handlers;
};

// Loads the form compiled into the program. `problems` receives every element or picture that could
// not be resolved (an empty list is the normal case).
std::unique_ptr<MainScene> loadMainScene(QStringList* problems = nullptr,
                                         std::unique_ptr<scene::TimeSource> time = {});

// The form's element tree, built and its pictures decoded on a worker thread while the caller goes
// on (the web engine starting up and loading the page). take() waits for the tree and makes the scene
// on the calling thread, where the scene's clock and animations live.
class PendingMainScene {
public:
    PendingMainScene();
    ~PendingMainScene();
    PendingMainScene(PendingMainScene&&) noexcept;
    PendingMainScene& operator=(PendingMainScene&&) noexcept;

    // Once only; the arguments are those of loadMainScene.
    std::unique_ptr<MainScene> take(QStringList* problems = nullptr, std::unique_ptr<scene::TimeSource> time = {});

    // Everything of the scene that belongs to no thread: elements, decoded pictures, names.
    struct Tree {
        scene::FormLoadResult loaded;
        MainForm form;
        QStringList problems;
    };

private:
    std::future<Tree> m_tree;
};

// Loads a picture file into a glyph, an image or a fill; a missing or broken file changes nothing.
void loadGlyph(scene::PictureButton* button, const QString& path);
void loadImage(scene::Image* image, const QString& path);

// The skin-loading step: fifteen pictures from "<program folder>skin/", in their fixed order.
void loadSkin(MainForm& form, const QString& programFolder);

}  // namespace mainwindow
