// The real line and text editors over one view's text boxes and memos (typing, selection, input
// methods, what screen readers read): made as the elements appear, kept in their place, look and
// state, and the scene's focus following theirs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>

namespace scene {

class EditBase;
class SceneView;

class EditorOverlay : public QObject {
public:
    explicit EditorOverlay(SceneView& view);
    ~EditorOverlay() override;

    // The editor over `edit`, or nullptr.
    QWidget* editorFor(const EditBase& edit) const;
    // Brings the editors in line with the view's elements at the next turn of the event loop.
    void scheduleSync();
    // Hides the editors and lets them go; the overlay stays empty from then on.
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    QWidget* makeEditor(EditBase& edit);

    SceneView& m_view;
    bool m_pending = false;
    bool m_closed = false;
    std::map<const EditBase*, QPointer<QWidget>> m_editors;
};

} // namespace scene
