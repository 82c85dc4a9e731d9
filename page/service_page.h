// The service page's contract: every element, click point and title of the radio service's player
// page that the program reads or drives, in one place. The built-in station serves a page that keeps
// it, and the station's contract test walks kElements against that page.
#pragma once

#include <QLatin1StringView>
#include <QPoint>
#include <QStringView>

#include <array>

namespace page::service {

// The page's title while it has no song; a change to it is no new song.
inline constexpr QStringView kIdleTitle = u"百度随心听";

// Elements by id: the first element in document order whose id or name is the text.
// Texts of the player panel, read in one batch per song.
inline constexpr QLatin1StringView kSongTitle{"playerpanel-songname-wrapper"};
inline constexpr QLatin1StringView kAlbum{"playerpanel-albumname-wrapper"};
inline constexpr QLatin1StringView kArtist{"playerpanel-artistname-wrapper"};
inline constexpr QLatin1StringView kChannel{"currentchannel-text"};
// The remaining play time, "-mm:ss" ("-00:00" while the page does not know it yet).
inline constexpr QLatin1StringView kRemainingTime{"playerpanel-timeinfo"};
// The cover: the "src" of this element's first child's first child.
inline constexpr QLatin1StringView kCover{"playerpanel-coverimg"};
inline constexpr int kCoverImageDepth = 2;
// The song title's link; its "href" leads to the song's download.
inline constexpr QLatin1StringView kSongLink{"playerpanel-songname"};
// Lyric lines as children; the line being sung has the class "current", exactly.
inline constexpr QLatin1StringView kLyrics{"playerpanel-lyrics"};

// Controls, clicked.
inline constexpr QLatin1StringView kPlayButton{"playerpanel-btnplay"};
inline constexpr QLatin1StringView kSkipButton{"playerpanel-btnskip"};
// The previous song's thumbnail; a click on its first child plays that song again.
inline constexpr QLatin1StringView kReplayThumbnail{"playerpanel-prev-song-img"};
// The channel groups' HTML, read once; a channel is switched to by its link's text.
inline constexpr QLatin1StringView kChannelList{"channellist-bottom"};

// Mute and volume have no ids the program may rely on: they are clicked at these client points of
// the page's 1024 x 768 layout.
inline constexpr QPoint kMutePoint{332, 398};
inline constexpr QPoint kVolumePoint{428, 398};

// Every element above, for the checks that walk the whole contract.
inline constexpr std::array kElements{kSongTitle, kAlbum,      kArtist,      kChannel,         kRemainingTime,
                                      kCover,     kSongLink,   kLyrics,      kPlayButton,      kSkipButton,
                                      kReplayThumbnail, kChannelList};

}  // namespace page::service
