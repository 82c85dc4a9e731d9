// How the channel list is read from the service page's HTML: two patterns in which every
// quantifier is lazy and "." matches line breaks, applied to the HTML with only A to Z lower-cased.
#pragma once

#include <QString>

#include <vector>

namespace player {

struct ChannelGroup {
    QString name;
    std::vector<QString> channels;
    friend bool operator==(const ChannelGroup&, const ChannelGroup&) = default;
};

// The groups in the (already lower-cased) HTML of the page's channel list.
std::vector<ChannelGroup> parseChannelGroups(const QString& html);

// Only A to Z change case; every other letter, Chinese ones included, stays as it is.
QString asciiLower(QString text);
QString asciiUpper(QString text);

}  // namespace player
