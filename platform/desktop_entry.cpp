/*
 * Converts between the Run value's command text and an autostart Desktop Entry file.
 * fileForCommand quotes each argument by the Exec rules: '%' is doubled and arguments with
 * reserved characters go in double quotes with backslash escapes. It then applies the string-type
 * escapes. commandFromFile reverses this in the opposite order. It finds Exec in the [Desktop
 * Entry] group, undoes the string escapes, splits the arguments with splitExec and joins them with
 * single spaces. The joined text keeps no quotes, so a program path with spaces comes back
 * unquoted, as the Run value expects.
 */
#include "platform/desktop_entry.h"

#include "platform/system.h"

namespace platform::desktop_entry {
namespace {

// Any of these characters forces an argument into double quotes; an empty argument is quoted as
// well.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
// The leading space separates the suffix from a program path that may itself contain spaces.
constexpr std::string_view argumentWord = " registry";

// Escapes of the Desktop Entry "string" type.
std::string escapeString(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Besides undoing escapeString, this reads "\s" as a space. A lone trailing backslash stays as it
// is, and an unknown escape keeps both characters, so "\q" stays "\q".
std::string unescapeString(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        // The pre-increment consumes the escaped character so the loop continues after it.
        switch (s[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += s[i];
        }
    }
    return out;
}

// Doubling keeps a launcher from reading '%' as a field code: "50%" becomes "50%%".
std::string escapePercent(std::string_view s)
{
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

}  // namespace

// The percent escape comes first, so even a bare argument is safe. An argument is quoted when it
// is empty or holds a reserved character; inside the quotes, '"', '`', '$' and '\' get a
// backslash. For example, /opt/my app becomes "/opt/my app", and a"b becomes "a\"b".
std::string quoteArgument(std::string_view argument)
{
    std::string escaped = escapePercent(argument);
    if (!escaped.empty() && escaped.find_first_of(reserved) == std::string::npos)
        return escaped;
    std::string out = "\"";
    for (char c : escaped) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Walks the text once, tracking whether it is inside quotes and whether an argument has started.
// That flag lets "" yield one empty argument while runs of blanks yield none. An unclosed quote
// gives nullopt. For example, "a b" c %f gives ["a b", "c"], because the field code %f is dropped.
std::optional<std::vector<std::string>> splitExec(std::string_view exec)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
                // Launchers read "%%" as "%" inside quotes too.
                current += '%';
                ++i;
            } else if (c == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            // An opening quote starts an argument even if nothing follows before the closing
            // quote.
            quoted = inArgument = true;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            current += '%';
            ++i;
            inArgument = true;
        } else if (c == '%') {
            // Skips the code letter; a lone '%' at the very end just ends the loop.
            ++i;  // a field code: nothing to put in its place here
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

// The text is handled in one of three shapes. A command ending in " registry" has its prefix
// quoted as a single program path: "/opt/my app/run registry" becomes Exec="/opt/my app/run"
// registry. A command starting with a quote is split with SplitCommandLine and each piece is
// quoted. Anything else is one quoted argument.
std::string fileForCommand(std::string_view command)
{
    std::string exec;
    // The size check keeps a command that is only " registry" out of this branch; it is quoted
    // whole.
    if (command.size() > argumentWord.size() && command.ends_with(argumentWord)) {
        exec = quoteArgument(command.substr(0, command.size() - argumentWord.size())) + " registry";
    } else if (command.starts_with('"')) {
        // A Windows-style command line: the program in quotes, arguments after it.
        for (const auto& argument : SplitCommandLine(command)) {
            if (!exec.empty())
                exec += ' ';
            exec += quoteArgument(argument);
        }
    } else {
        exec = quoteArgument(command);
    }
    // String escapes go on after quoting, so a quoted \" becomes \\" in the file; commandFromFile
    // undoes them in reverse order.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumbra5\n"
           "Exec=" + escapeString(exec) + "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Reads line by line and tolerates CRLF endings. Only the [Desktop Entry] group counts, and the
// first Exec key in it decides the result. A malformed or empty Exec gives nullopt instead of
// searching further.
std::optional<std::string> commandFromFile(std::string_view content)
{
    bool inMainGroup = false;
    std::size_t pos = 0;
    while (pos < content.size()) {
        auto end = content.find('\n', pos);
        if (end == std::string_view::npos)
            end = content.size();
        auto line = content.substr(pos, end - pos);
        // Past the last line this moves pos beyond the size, which ends the loop.
        pos = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || !line.starts_with("Exec"))
            continue;
        auto rest = line.substr(4);
        const auto equals = rest.find('=');
        // Only spaces may sit between "Exec" and '=', so keys such as "Exec[de]" or "ExecX" are
        // skipped.
        if (equals == std::string_view::npos || rest.substr(0, equals).find_first_not_of(" ") != std::string_view::npos)
            continue;
        rest.remove_prefix(equals + 1);
        while (rest.starts_with(' '))
            rest.remove_prefix(1);
        // The escapes are undone before splitting, the reverse of the order fileForCommand used.
        const auto arguments = splitExec(unescapeString(rest));
        if (!arguments || arguments->empty())
            return std::nullopt;
        std::string command;
        for (const auto& argument : *arguments) {
            if (!command.empty())
                command += ' ';
            command += argument;
        }
        return command;
    }
    return std::nullopt;
}

}  // namespace platform::desktop_entry
