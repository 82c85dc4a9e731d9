// The main window for keyboard and screen-reader users: what its elements are called and where Tab
// stops, the player's shortcuts (named in the hints), Escape leaving a panel, and a tree for
// assistive technology that leaves the hidden page out.
#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace mainwindow { struct MainForm; }

namespace app {

class WindowAccess : public QObject {
    Q_OBJECT
public:
    // `page` is the hidden web page's widget: it never takes the keyboard. Every shortcut acts by
    // clicking the element it stands for, so it passes the same handler gate as the pointer.
    WindowAccess(QWidget& window, mainwindow::MainForm& form, QWidget& page);

    // The play button is named after what a press does next: "暂停" while playing, else "播放".
    void playStateChanged(int playState);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameElements();
    void nameSwatches();
    void showShortcutsInHints();
    bool shortcut(const QKeyEvent& key);

    mainwindow::MainForm& f;
};

// Makes the main window list only its scene and the application leave out windows kept from readers:
// the hidden page stays out of the tree, in the main window or in a window of its own. The
// application's own interface comes from here only when this runs before the application is made.
void installMainWindowAccessibility();

}  // namespace app
