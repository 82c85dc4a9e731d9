// Runs a fuzz target without libFuzzer, so that every compiler and every sanitizer build can use it:
// each seed file as it stands, then inputs mutated from the seeds by a small fixed-seed mutator.
// A failing input is written to "<target>.crash" in the working folder before the target aborts.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// Comes from the linked fuzz target, such as autostart_fuzz.cpp, and is called once for each
// input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Written from the signal handler, which may only use what it finds ready.
const Bytes* g_current = nullptr;
// Filled in by main before the handlers are installed, as a fixed array, so the handler needs no
// allocation to name the file.
char g_crashFile[512] = "fuzz-replay.crash";

// Uses only open, write and close, which a signal handler may call. g_current is null outside run,
// so a signal outside the target saves nothing.
extern "C" void saveCurrentInput(int signal)
{
    if (g_current) {
        const int fd = ::open(g_crashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const auto* p = g_current->data();
            std::size_t left = g_current->size();
            // A write may take fewer bytes than asked, so the loop continues from where it
            // stopped; an error or a zero-byte write ends it.
            while (left > 0) {
                const ssize_t n = ::write(fd, p, left);
                if (n <= 0)
                    break;
                p += n;
                left -= static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
        constexpr char note[] = "fuzz replay: failing input saved\n";
        (void)!::write(2, note, sizeof note - 1);
    }
    // SA_RESETHAND has restored the default action, so raising the signal again ends the program
    // by that same signal.
    std::raise(signal);
}

class Random {
public:
    // Zero would stay zero forever under these shifts, so it becomes 1.
    explicit Random(std::uint64_t seed) : m_state(seed ? seed : 1) {}
    std::uint64_t next()
    {
        // A xorshift step with shifts 13, 7 and 17: one seed gives one sequence on every build, so
        // a failing run can be repeated.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    // For n = 0 this gives 0 instead of dividing by zero.
    std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }

private:
    std::uint64_t m_state;
};

// Bytes that change how the readers split their input: separators, quotes, escapes, UTF-8 lead bytes.
constexpr char kSpecialBytes[] = "\0\n\r\t \"'\\[]{}<>:=,./@%$#-+0x9AFaf\xC3\xA9\xE2\x82\xAC\xF0\xFF\xFE";
// Built with an explicit length, so the leading NUL counts as a special byte; a view made from the
// pointer alone would end there.
constexpr std::string_view kSpecial(kSpecialBytes, sizeof kSpecialBytes - 1);

void mutate(Bytes& input, const std::vector<Bytes>& seeds, Random& random, std::size_t maxSize)
{
    const int steps = 1 + static_cast<int>(random.below(4));
    for (int step = 0; step < steps; ++step) {
        // Ranges over 0 to size inclusive, so an insert may go at the very end.
        const std::size_t at = random.below(input.size() + 1);
        switch (random.below(7)) {
        case 0:  // flip one bit
            if (!input.empty())
                input[random.below(input.size())] ^= static_cast<std::uint8_t>(1u << random.below(8));
            break;
        case 1:  // overwrite with a special byte
            if (!input.empty())
                input[random.below(input.size())] = static_cast<std::uint8_t>(kSpecial[random.below(kSpecial.size())]);
            break;
        case 2:  // insert a special byte
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<std::uint8_t>(kSpecial[random.below(kSpecial.size())]));
            break;
        case 3: {  // cut a range
            // Cuts at most 64 bytes and never past the end; for example size 10 with at 7 cuts 0
            // to 3 bytes.
            const std::size_t length = random.below(std::min<std::size_t>(input.size() - std::min(at, input.size()), 64) + 1);
            input.erase(input.begin() + static_cast<std::ptrdiff_t>(at), input.begin() + static_cast<std::ptrdiff_t>(at + length));
            break;
        }
        case 4: {  // repeat a range several times: deep nesting, long lines, many entries
            if (at >= input.size())
                break;
            // For example at 5 in 20 bytes copies 1 to 15 bytes and inserts them 1 to 64 times at
            // the same place.
            const std::size_t length = 1 + random.below(std::min<std::size_t>(input.size() - at, 32));
            const Bytes piece(input.begin() + static_cast<std::ptrdiff_t>(at),
                              input.begin() + static_cast<std::ptrdiff_t>(at + length));
            const std::size_t times = 1 + random.below(64);
            for (std::size_t i = 0; i < times; ++i)
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
            break;
        }
        case 5: {  // splice in a piece of another seed
            // Never empty here, because main returns before mutating when there are no seeds.
            const Bytes& other = seeds[random.below(seeds.size())];
            if (other.empty())
                break;
            const std::size_t from = random.below(other.size());
            const std::size_t length = 1 + random.below(std::min<std::size_t>(other.size() - from, 128));
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                         other.begin() + static_cast<std::ptrdiff_t>(from + length));
            break;
        }
        default:  // cut the input short
            input.resize(at);
            break;
        }
    }
    // The cap applies after all the steps, so a step may grow the input past maxSize along the
    // way.
    if (input.size() > maxSize)
        input.resize(maxSize);
}

Bytes readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const Bytes& input)
{
    g_current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    g_current = nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t mutations = 2000;
    std::size_t maxSize = 64 * 1024;
    std::uint64_t seed = 20240611;
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--mutations="))
            mutations = std::strtoull(argv[i] + 12, nullptr, 10);
        else if (arg.starts_with("--seed="))
            seed = std::strtoull(argv[i] + 7, nullptr, 10);
        else if (arg.starts_with("--max-size="))
            maxSize = std::strtoull(argv[i] + 11, nullptr, 10);
        else
            paths.emplace_back(arg);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: %s [--mutations=N] [--seed=N] [--max-size=BYTES] <seed folder or file>...\n", argv[0]);
        return 2;
    }
    // For example a program run as "./autostart_fuzz" writes "autostart_fuzz.crash"; snprintf cuts
    // longer names to fit the 512 bytes.
    const std::string crashFile = fs::path(argv[0]).filename().string() + ".crash";
    std::snprintf(g_crashFile, sizeof g_crashFile, "%s", crashFile.c_str());
    // A stack overflow must still reach the handler, so it runs on a stack of its own.
    static std::vector<char> handlerStack(1 << 16);
    stack_t alternate{};
    alternate.ss_sp = handlerStack.data();
    alternate.ss_size = handlerStack.size();
    ::sigaltstack(&alternate, nullptr);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction action {};
        action.sa_handler = saveCurrentInput;
        // SA_ONSTACK uses the alternate stack, and SA_RESETHAND restores the default action on
        // entry, which the handler's re-raise relies on.
        action.sa_flags = SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }

    std::vector<fs::path> files;
    for (const auto& path : paths) {
        if (fs::is_directory(path)) {
            // Takes only the folder's own regular files, not those in subfolders.
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    // Sorted so seeds, and so the mutations, come in the same order on every run, whatever order
    // the folder lists them in.
    std::sort(files.begin(), files.end());
    std::vector<Bytes> seeds;
    for (const auto& file : files)
        seeds.push_back(readFile(file));
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed inputs found\n");
        return 2;
    }
    for (const auto& input : seeds)
        run(input);
    Random random(seed);
    for (std::size_t i = 0; i < mutations; ++i) {
        // Seeds are used in turn: mutation i starts from seed i modulo the seed count.
        Bytes input = seeds[i % seeds.size()];
        mutate(input, seeds, random, maxSize);
        run(input);
    }
    // Reached only when no input made the target crash.
    std::printf("%zu seed inputs and %zu mutated inputs passed\n", seeds.size(), mutations);
    return 0;
}
