// The command line the web engine starts with. The engine would otherwise register a media player
// of its own on the session bus for the hidden page's audio and take the media keys, so the
// desktop could pause the page behind the program's back.
#pragma once

#include <QByteArray>

namespace page {

// `flags` (the engine's QTWEBENGINE_CHROMIUM_FLAGS) with the engine's media-key and media-session
// handling switched off; the caller's own flags, disabled features included, are kept.
QByteArray withoutEngineMediaControls(const QByteArray& flags);

// Applies withoutEngineMediaControls to this process's environment; call before the engine starts.
void switchOffEngineMediaControls();

}  // namespace page
