#include "update_answer.h"

#include <sstream>

namespace upfetch {

std::optional<nlohmann::json> parseAnswer(std::string_view body)
{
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
