// Texts in the locale's character set, the counterpart of the Windows ANSI code page.
#include "platform/system.h"
#include "platform/system_detail.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <optional>

namespace platform::detail {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter()
    {
        if (valid())
            ::iconv_close(m_cd);
    }
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `input`; a sequence that cannot be converted becomes `standIn` and the input
    // moves on by `skip(position)` bytes. `failures` counts such sequences.
    template <typename Skip>
    std::string run(std::string_view input, Skip skip, std::string_view standIn = "?", std::size_t* failures = nullptr)
    {
        std::string out;
        char buffer[4096];
        auto* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const auto result = ::iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (result != static_cast<std::size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ: not representable or invalid; EINVAL: cut off at the end.
            out += standIn;
            if (failures)
                ++*failures;
            const std::size_t step = std::min(inLeft, skip(std::string_view(in, inLeft)));
            in += step;
            inLeft -= step;
            ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        ::iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        return out;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 character at the start of `s` (1 for a byte that starts no whole character).
std::size_t utf8Length(std::string_view s)
{
    std::size_t at = 0;
    utf8::next(s, at);
    return at;
}

std::string asciiOnly(std::string_view s, bool utf8Input)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += s[i++];
        } else {
            out += '?';
            i += utf8Input ? utf8Length(s.substr(i)) : 1;
        }
    }
    return out;
}

}  // namespace

std::string toCharset(std::string_view utf8, const char* charset)
{
    Converter converter(charset, "UTF-8");
    if (!converter.valid())
        return asciiOnly(utf8, true);
    return converter.run(utf8, utf8Length);
}

std::string fromCharset(std::string_view bytes, const char* charset)
{
    Converter converter("UTF-8", charset);
    if (!converter.valid())
        return asciiOnly(bytes, false);
    return converter.run(bytes, [](std::string_view) { return std::size_t{1}; });
}

std::optional<std::string> fromCharsetStrictly(std::string_view bytes, const char* charset)
{
    Converter converter("UTF-8", charset);
    if (!converter.valid())
        return std::nullopt;
    std::size_t failures = 0;
    auto text = converter.run(bytes, [](std::string_view) { return std::size_t{1}; }, "?", &failures);
    if (failures > 0)
        return std::nullopt;
    return text;
}

std::string fromCharsetReplacing(std::string_view bytes, const char* charset)
{
    Converter converter("UTF-8", charset);
    if (!converter.valid())
        return asciiOnly(bytes, false);
    return converter.run(bytes, [](std::string_view) { return std::size_t{1}; }, "\xEF\xBF\xBD");
}

std::string localeCharset()
{
    // The library never changes the process locale; it asks for the environment's own.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", nullptr);
    if (!locale)
        return "ANSI_X3.4-1968";
    std::string charset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return charset;
}

}  // namespace platform::detail

namespace platform {

std::string ToAnsi(std::string_view utf8)
{
    return detail::toCharset(utf8, detail::localeCharset().c_str());
}

std::string FromAnsi(std::string_view ansi)
{
    return detail::fromCharset(ansi, detail::localeCharset().c_str());
}

}  // namespace platform
