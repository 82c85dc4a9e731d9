// One song as the service page shows it, built from the single batched read of the player panel:
// the window's panel, the play-status reports and the desktop's media controls all take this value.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace player {

struct Song {
    QString title;
    QString album;
    QString artist;
    QString channel;
    // The remaining play time as the page writes it ("-03:25"); the panel shows this text.
    QString remainingText;
    // The first read of a song comes within a second or two of its start, so the remaining time it
    // finds stands for the song's length; none when the page does not know it yet.
    std::optional<std::chrono::microseconds> length;
    QString coverAddress;
};

// The page's remaining time ("-03:25", "03:25", "1:02:03"); nullopt when the text is no time or
// says zero (the page shows "-00:00" before it knows).
std::optional<std::chrono::microseconds> remainingTime(const QString& text);

}  // namespace player
