/*
 * Builds the url-encoded body of a report and posts it. ReportForm keeps its fields in insertion
 * order and drops empty values. body() joins them through encodeFormValue, which walks the input
 * as UTF-8 code points. postReportForm applies the time limits and the answer cap, and turns every
 * failure, thrown or returned, into false.
 */
#include "report/report_form.h"

#include "net/plain_requests.h"
#include "report/utf8_text.h"

namespace report {
namespace {

bool copiedAsItIs(char32_t c)
{
    // Everything below 0x21 is encoded, the space included, so a blank becomes %20 rather than +.
    if (c < 0x21 || c > 0x7F)
        return false;
    switch (c) {
    case '*': case '#': case '%': case '<': case '>': case '[': case ']':
    case '&': case '=': case '+':
        return false;
    default:
        return true;
    }
}

}  // namespace

std::string encodeFormValue(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = utf8::next(text, at);
        if (copiedAsItIs(c)) {
            out += static_cast<char>(c);
        } else if (c == 0x80) {
            out += '?';  // kept as a character, and the body travels as ASCII
        } else {
            std::string bytes;
            // Re-encoding the decoded code point yields its UTF-8 bytes: "é" (U+00E9) becomes
            // %C3%A9.
            utf8::append(bytes, c);
            for (const unsigned char b : bytes) {
                out += '%';
                out += kHex[b >> 4];
                out += kHex[b & 0x0F];
            }
        }
    }
    return out;
}

void ReportForm::add(std::string name, std::string value)
{
    // Because empty values are dropped here, value() cannot tell a left-out field from one never
    // added.
    if (!value.empty())
        m_fields.push_back({std::move(name), std::move(value)});
}

std::string ReportForm::value(std::string_view name) const
{
    for (const auto& field : m_fields) {
        if (field.name == name)
            return field.value;
    }
    return {};
}

std::string ReportForm::body() const
{
    std::string body;
    for (const auto& field : m_fields) {
        if (!body.empty())
            body += '&';
        body += field.name;
        body += '=';
        body += encodeFormValue(field.value);
    }
    return body;
}

bool postReportForm(std::string_view url, const ReportForm& form, NetworkLimits limits)
{
    try {
        auto request = net::formPostRequest(url, form.body());
        if (!request)
            return false;
        request->connectTimeoutMs = limits.connectMs;
        request->totalTimeoutMs = limits.totalMs;
        // The answer is never looked at: a little of it is read, the rest is not waited for.
        request->maxBodyBytes = kReportAnswerCap;
        const net::HttpResult result = net::perform(*request);
        // A body cut off at the cap still counts as success when the status was 2xx, since the
        // rest of the answer is never wanted.
        return result.ok || (result.overCap && result.status >= 200 && result.status <= 299);
    } catch (...) {
        return false;
    }
}

}  // namespace report
