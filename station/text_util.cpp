#include "text_util.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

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

// The text when the bytes are valid in the encoding.
std::optional<QString> strictly(QStringDecoder::Encoding encoding, std::string_view bytes)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder(view(bytes));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> gb18030(std::string_view bytes)
{
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder(view(bytes));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Broken sequences become U+FFFD.
std::string decoded(QStringDecoder::Encoding encoding, std::string_view bytes)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder(view(bytes));
    return text.toStdString();
}

bool isChinese(char16_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || c == 0x00B7 || c == 0x2014 || c == 0x2026 || (c >= 0x2018 && c <= 0x201D);
}

}  // namespace

std::string decodeTextFile(std::string_view bytes)
{
    const auto *u = reinterpret_cast<const unsigned char *>(bytes.data());
    if (bytes.size() >= 2 && u[0] == 0xFF && u[1] == 0xFE)
        return decoded(QStringDecoder::Utf16LE, bytes.substr(2));
    if (bytes.size() >= 2 && u[0] == 0xFE && u[1] == 0xFF)
        return decoded(QStringDecoder::Utf16BE, bytes.substr(2));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (strictly(QStringDecoder::Utf8, bytes))
        return std::string(bytes);
    if (const auto text = gb18030(bytes))
        return text->toStdString();
    return decoded(QStringDecoder::Utf8, bytes);
}

std::string latin1TagText(std::string_view bytes)
{
    bool high = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
            continue;
        high = true;
        // A double-byte GBK character: both bytes high. A high byte before plain ASCII is Latin-1.
        if (i + 1 >= bytes.size() || static_cast<unsigned char>(bytes[i + 1]) < 0x80)
            return QString::fromLatin1(view(bytes)).toStdString();
        ++i;
    }
    if (!high)
        return std::string(bytes);
    if (const auto text = gb18030(bytes)) {
        const bool chinese = std::all_of(text->begin(), text->end(),
                                         [](QChar c) { return c.unicode() < 0x80 || isChinese(c.unicode()); });
        // Two accented letters inside a Latin word ("Größe") pair up too; Chinese names do not
        // sit between Latin letters.
        bool insideLatinWord = false;
        for (qsizetype i = 1; i + 1 < text->size(); ++i)
            if (text->at(i).unicode() >= 0x80 && text->at(i - 1).isLetter() && text->at(i - 1).unicode() < 0x80 &&
                text->at(i + 1).isLetter() && text->at(i + 1).unicode() < 0x80)
                insideLatinWord = true;
        if (chinese && !insideLatinWord)
            return text->toStdString();
    }
    return QString::fromLatin1(view(bytes)).toStdString();
}

}  // namespace station
