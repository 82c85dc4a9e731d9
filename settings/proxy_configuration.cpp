/*
 * Turns the port text typed into the panel into a port number, or nothing when it is not a plain
 * decimal from 1 to 65535.
 */
#include "settings/proxy_configuration.h"

namespace settings {

std::optional<quint16> parsePort(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass, so signs, inner blanks and other digits are refused before the
    // conversion.
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const uint number = trimmed.toUInt(&ok, 10);
    if (!ok || number == 0 || number > 65535)
        return std::nullopt;
    return static_cast<quint16>(number);
}

}  // namespace settings
