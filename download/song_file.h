// Where a song download goes: the song's download page address, and a file name made from the
// song's title that always stays inside the download folder.
#pragma once

#include <QString>

namespace download {

// The song's link with "/download" put in before its first "?", or in front of the whole address
// when it has no query.
QString downloadPageAddress(const QString& songAddress);

// The title as a file name without its extension: "/", "\", NUL and control characters become "_",
// the bidirectional controls (which can make "3pm.exe" read as "exe.mp3") are left out, an empty or
// dots-only name becomes "_", and the name is cut at a character boundary so that
// name + " (999).mp3.part" fits the usual 255-byte limit of a file name.
QString safeSongName(const QString& title);

// The name a browser gives a file whose name is taken: the n-th choice of "<folder>/小雨.mp3" is
// "<folder>/小雨 (n).mp3"; the first is the path itself.
QString numberedPath(const QString& path, int n);

struct SongFile {
    QString finalPath;  // <folder>/<name>.mp3
    QString partPath;   // <folder>/<name>.mp3.part, the first choice of the file written meanwhile
};

// The download folder is used as stored, so one ending in "/" gives "//" (harmless here).
SongFile songFileFor(const QString& savePath, const QString& title);

}  // namespace download
