// Where a song download goes: the song's download page address, and a file name made from the
// song's title that always stays inside the download folder.
#pragma once

#include <QString>

namespace download {

// The song's link with "/download" put in before its first "?", or in front of the whole address
// when it has no query.
QString downloadPageAddress(const QString& songAddress);

// The title as a file name without its extension: "/", "\", NUL and control characters become "_",
// an empty or dots-only name becomes "_", and the name is cut at a character boundary so that
// name + ".mp3.part" fits the usual 255-byte limit of a file name.
QString safeSongName(const QString& title);

struct SongFile {
    QString finalPath;  // <folder>/<name>.mp3
    QString partPath;   // <folder>/<name>.mp3.part, written while the transfer runs
};

// The download folder is used as stored, so one ending in "/" gives "//" (harmless here).
SongFile songFileFor(const QString& savePath, const QString& title);

}  // namespace download
