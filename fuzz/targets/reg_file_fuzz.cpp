// Hive files come from disk, where any program or a broken write can leave any bytes. A hive that
// reads must also survive being written out and read back unchanged, the lines it kept included.
#include "platform/reg_format.h"
#include "platform/text_codec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "reg file: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The same keys with the same values, names compared as the registry compares them.
// Every kept line in file order; a rewrite may join kept entries, never change their lines.
std::string keptText(const platform::reg::Hive& hive)
{
    std::string out;
    const auto add = [&](const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            out += line + '\n';
    };
    add(hive.leadingLines());
    for (const auto& [order, key] : hive.keys())
        add(key.keptLines);
    add(hive.trailingLines());
    return out;
}

void expectSame(const platform::reg::Hive& a, const platform::reg::Hive& b)
{
    if (keptText(a) != keptText(b))
        fail("kept lines changed after a round trip", keptText(a).substr(0, 200));
    using platform::text::foldCase;
    if (a.keys().size() != b.keys().size())
        fail("key count changed after a round trip", std::to_string(a.keys().size()) + " -> " +
                                                         std::to_string(b.keys().size()));
    for (const auto& [order, key] : a.keys()) {
        const platform::reg::Key* other = b.find(key.path);
        if (!other)
            fail("key lost after a round trip", key.path);
        if (other->values.size() != key.values.size())
            fail("value count changed after a round trip", key.path);
        for (const auto& value : key.values) {
            const platform::reg::Value* copy = other->find(value.name);
            if (!copy || foldCase(copy->name) != foldCase(value.name))
                fail("value lost after a round trip", key.path + " / " + value.name);
            if (copy->type != value.type || copy->data != value.data)
                fail("value changed after a round trip", key.path + " / " + value.name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = platform::reg::parseRegFile(bytes, "HKEY_CURRENT_USER");
    if (!parsed.hive)
        return 0;
    const std::string written = platform::reg::formatRegFile(*parsed.hive);
    auto again = platform::reg::parseRegFile(written, "HKEY_CURRENT_USER");
    if (!again.hive)
        fail("own output is no hive file", written.substr(0, 200));
    if (again.problems.size() > parsed.problems.size())
        fail("own output adds problems", again.problems.front());
    expectSame(*parsed.hive, *again.hive);
    return 0;
}
