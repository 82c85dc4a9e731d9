// The report request form shared by every report: an ordered field list, its url-encoded body, and the
// one HTTP/1.0 POST that carries it to the maker's server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

// Time limits of a report, so a silent server holds no report thread for ever.
struct NetworkLimits {
    long connectMs = 10'000;
    long totalMs = 30'000;
};

// A value as the maker's servers expect it: printable ASCII stays, except * # % < > [ ] and the
// separators & = + (which would split the field or turn into blanks); everything else becomes
// %XX of its UTF-8 bytes, and U+0080 becomes "?".
std::string encodeFormValue(std::string_view utf8);

class ReportForm {
public:
    // A field with an empty value is left out altogether.
    void add(std::string name, std::string value);
    // The value of the first field of that name; empty when the field was left out.
    std::string value(std::string_view name) const;
    // name=value pairs joined with "&", values encoded.
    std::string body() const;

private:
    struct Field {
        std::string name;
        std::string value;
    };
    std::vector<Field> m_fields;
};

// How much of a report's answer is read before the transfer is ended.
inline constexpr std::uint64_t kReportAnswerCap = 64 * 1024;

// Posts the form to an http:// endpoint and drops the answer; true when the server answered 2xx.
// Never throws.
bool postReportForm(std::string_view url, const ReportForm& form, NetworkLimits limits = {});

}  // namespace report
