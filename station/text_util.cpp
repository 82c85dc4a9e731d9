/*
 * Turns raw bytes and plain strings into the forms the station's pages and song data need:
 * HTML-escaped text, ASCII upper case, percent-encoded URL parts, and UTF-8 from text files and
 * tag frames. decodeTextFile takes UTF-16 from a byte order mark and hands all other bytes to
 * platform::text. latin1TagTexts makes one charset judgement over all of a song's texts and
 * decodes each text with it. The functions keep no state.
 */
#include "station/text_util.h"

#include "platform/legacy_text.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace station {

std::string htmlEscape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string asciiUpper(std::string_view s)
{
    // Only bytes a to z change; bytes of multibyte UTF-8 lie outside that range and stay
    // untouched.
    std::string out(s);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string percentEncode(std::string_view s)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        // The unsigned byte lets values above 0x7F index the hex table by their nibbles: a space
        // (0x20) gives "%20", and byte 0xE4 gives "%E4".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

namespace {

QByteArrayView view(std::string_view s) { return QByteArrayView(s.data(), static_cast<qsizetype>(s.size())); }

// Broken sequences become U+FFFD.
std::string decoded(QStringDecoder::Encoding encoding, std::string_view bytes)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder(view(bytes));
    return text.toStdString();
}

}  // namespace

std::string decodeTextFile(std::string_view bytes)
{
    // The bytes are read unsigned so they compare against 0xFF and 0xFE whatever the sign of char.
    const auto *u = reinterpret_cast<const unsigned char *>(bytes.data());
    if (bytes.size() >= 2 && u[0] == 0xFF && u[1] == 0xFE)
        return decoded(QStringDecoder::Utf16LE, bytes.substr(2));
    if (bytes.size() >= 2 && u[0] == 0xFE && u[1] == 0xFF)
        return decoded(QStringDecoder::Utf16BE, bytes.substr(2));
    // substr on a shorter input yields a shorter string, so the comparison just fails and nothing
    // reads past the end.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return platform::text::decodeUndeclared(bytes);
}

std::vector<std::string> latin1TagTexts(const std::vector<std::string> &bytes)
{
    std::string all;
    // The texts are joined with newlines so detectCharset judges them as one sample, not name by
    // name.
    for (const auto &text : bytes)
        all += text + '\n';
    const std::string charset = platform::text::detectCharset(all);
    std::vector<std::string> texts;
    texts.reserve(bytes.size());
    for (const auto &text : bytes)
        texts.push_back(platform::text::decodeCharset(text, charset));
    return texts;
}

}  // namespace station
