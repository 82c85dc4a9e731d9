// Reading the update script's answer: a JSON object of which the agent uses a few members as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace upfetch {

// The first complete JSON value of the UTF-8 body; text after it is ignored. Empty when the body
// holds no complete value (empty, cut off, an HTML page).
std::optional<nlohmann::json> parseAnswer(std::string_view body);

// A string member gives its characters, any other member its JSON text; a missing member, or a
// value that is no object, gives "".
std::string answerMember(const nlohmann::json& answer, const std::string& name);

}  // namespace upfetch
