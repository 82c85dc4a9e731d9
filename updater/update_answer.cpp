#include "updater/update_answer.h"

#include <sstream>

namespace upfetch {

namespace {

// No real answer nests deeply; writing a member of a deeply nested one back as text would recurse
// once per level, so such answers are refused before parsing.
constexpr int kMaxNesting = 64;

bool nestsTooDeep(std::string_view body)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting)
                return true;
        } else if (c == ']' || c == '}') {
            if (--depth <= 0)
                return false;  // the first complete value ends here; the rest is ignored anyway
        }
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> parseAnswer(std::string_view body)
{
    if (nestsTooDeep(body))
        return std::nullopt;
    // Reading from a stream stops after the first value instead of demanding the end of the input.
    std::istringstream stream{std::string(body)};
    nlohmann::json value;
    try {
        stream >> value;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return value;
}

std::string answerMember(const nlohmann::json& answer, const std::string& name)
{
    if (!answer.is_object())
        return {};
    const auto it = answer.find(name);
    if (it == answer.end())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    return it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace upfetch
