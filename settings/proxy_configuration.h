// The proxy the hidden page goes through: the page host's record that the settings hand over.
#pragma once

#include <QString>

#include <optional>

namespace settings {

struct ProxyConfiguration {
    bool apply = false;
    QString address;
    quint16 port = 0;
    QString user;
    QString password;

    friend bool operator==(const ProxyConfiguration&, const ProxyConfiguration&) = default;
};

// The port typed into the panel: a whole decimal number from 1 to 65535, blanks around it allowed.
std::optional<quint16> parsePort(const QString& text);

}  // namespace settings
