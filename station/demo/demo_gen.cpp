// Build-time tool: writes the station's demo set (synthesised tunes, lyric files, covers) into a folder.
// Usage: station_demo_gen <output folder> [opusenc program]
#include "station/demo/demo_songs.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

// environ is passed to posix_spawn, so the encoder runs with this tool's own environment.
extern char **environ;

namespace fs = std::filesystem;
using demo::DemoSong;
using demo::Style;

namespace {

// Every sample buffer and the WAV header use this rate, with one channel.
constexpr int kRate = 48000;
constexpr double kTau = 2.0 * std::numbers::pi;

// MIDI 69 is 440 Hz, and each semitone multiplies by 2^(1/12), so 57 gives 220 Hz.
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Attack, decay to sustain level, release at the end of the note.
double envelope(double t, double length, double attack, double decay, double sustain, double release)
{
    if (t < 0 || t > length + release)
        return 0;
    // The level rises linearly to 1 over attack, falls linearly to sustain over decay, then stays
    // flat; with decay 0.2 and sustain 0.6, t = attack + 0.1 gives 0.8.
    double level = t < attack ? t / attack : t < attack + decay ? 1 - (1 - sustain) * (t - attack) / decay : sustain;
    // After the note's length the level fades linearly to zero over release, starting from
    // whatever level it had reached.
    if (t > length)
        level *= std::max(0.0, 1 - (t - length) / release);
    return level;
}

// Mixes sounds into one shared sample buffer: every method adds to the buffer and stops at its
// end, so notes may overlap and may start near the song's end.
struct Voice {
    std::vector<float> &out;
    void note(double start, double length, int midi, double gain, Style style) const
    {
        const double hz = noteHz(midi);
        // Calm notes ring 0.6 s past their length and the others 0.15 s; count covers the length
        // plus the release.
        const double release = style == Style::Calm ? 0.6 : 0.15;
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>((length + release) * kRate);
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double ph = kTau * hz * t;
            double s = 0;
            switch (style) {
            case Style::Rock: {
                // Rock uses a few harmonics pushed through tanh, which flattens the peaks.
                const double raw = std::sin(ph) + 0.6 * std::sin(2 * ph) + 0.4 * std::sin(3 * ph) + 0.25 * std::sin(5 * ph);
                s = std::tanh(2.2 * raw) * 0.6;
                break;
            }
            // Pop modulates the phase at twice the pitch, and exp(-3t) removes that modulation, so
            // the bright attack settles toward a plain sine.
            case Style::Pop: s = std::sin(ph + 0.8 * std::sin(2 * ph) * std::exp(-3 * t)) * 0.8 + 0.2 * std::sin(2 * ph); break;
            case Style::Calm: s = std::sin(ph) * 0.9 + 0.1 * std::sin(3 * ph); break;
            case Style::Ballad: s = std::sin(ph) * 0.7 + 0.25 * std::sin(2 * ph) * std::exp(-2 * t) + 0.05 * std::sin(4 * ph); break;
            }
            // Calm gets a slower 0.08 s attack; every style decays over 0.2 s to a level of 0.6.
            const double env = envelope(t, length, style == Style::Calm ? 0.08 : 0.01, 0.2, 0.6, release);
            out[first + i] += static_cast<float>(s * env * gain);
        }
    }
    // tone is a one-pole smoothing weight: 0 gives raw white noise, used for the off-beat ticks,
    // and 0.3 a slightly darker hit; exp(-18·t/length) nearly silences the noise by its end,
    // whatever the length.
    void noise(double start, double length, double gain, unsigned seed, double tone) const
    {
        // Seeded for each hit, so every run writes the same samples.
        std::minstd_rand rng(seed);
        std::uniform_real_distribution<double> u(-1, 1);
        const auto first = static_cast<std::size_t>(start * kRate);
        double last = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(length * kRate) && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double n = u(rng);
            last = tone * last + (1 - tone) * n;
            out[first + i] += static_cast<float>(last * gain * std::exp(-t * 18 / length));
        }
    }
    void kick(double start, double gain) const
    {
        const auto first = static_cast<std::size_t>(start * kRate);
        double phase = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.25 * kRate) && first + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The pitch sweeps from 140 Hz down toward 50 Hz; the phase is summed step by step
            // because the frequency keeps changing.
            phase += kTau * (50 + 90 * std::exp(-t * 30)) / kRate;
            out[first + i] += static_cast<float>(std::sin(phase) * gain * std::exp(-t * 12));
        }
    }
};

std::vector<float> synthesise(const DemoSong &song)
{
    std::vector<float> out(static_cast<std::size_t>(song.seconds) * kRate, 0.0f);
    const Voice v{out};
    std::mt19937 rng(song.seed);
    // Only Rock is minor, with a minor pentatonic scale and its own progression; the progressions
    // are in semitones above the key.
    const bool minor = song.style == Style::Rock;
    const std::vector<int> scale = minor ? std::vector<int>{0, 3, 5, 7, 10} : std::vector<int>{0, 2, 4, 7, 9};
    // The key is MIDI 57 to 63, chosen by the seed.
    const int key = 57 + static_cast<int>(song.seed % 7);
    const std::vector<int> progression = minor ? std::vector<int>{0, 8, 3, 10} : std::vector<int>{0, 7, 9, 5};
    const double beat = 60.0 / song.bpm;
    // Only whole bars are played; at 120 bpm a beat is 0.5 s and a bar 2 s, so a 31 s song gets 15
    // bars and its last second holds only release tails.
    const int bars = static_cast<int>(song.seconds / (4 * beat));
    // A two-bar motif, repeated with small changes, so the tune has a shape one can hum.
    std::vector<int> motif;
    int degree = 5;
    // A random walk over scale degrees 0 to 9, which is two octaves of five notes, moving at most
    // two degrees per note.
    for (int i = 0; i < 8; ++i) {
        degree = std::clamp(degree + static_cast<int>(rng() % 5) - 2, 0, 9);
        motif.push_back(degree);
    }
    for (int bar = 0; bar < bars; ++bar) {
        const double barStart = bar * 4 * beat;
        const int root = key + progression[static_cast<std::size_t>(bar % 4)];
        // The bass plays two octaves under the chord root, with the Rock sound for Rock and the
        // Calm sound for every other style.
        v.note(barStart, 4 * beat * 0.95, root - 24, 0.22, song.style == Style::Rock ? Style::Rock : Style::Calm);
        for (int k : {0, 4, 7})
            v.note(barStart, 4 * beat, root - 12 + k + (minor && k == 4 ? -1 : 0), 0.06, Style::Calm);
        for (int step = 0; step < 8; ++step) {
            if (bar % 2 == 1 && step >= 6)
                continue;  // breathe at the end of every other bar
            // Odd bars read the motif three steps further on, so bar 1 step 0 plays motif[3] and
            // the two bars of a pair differ.
            int d = motif[static_cast<std::size_t>((step + (bar % 2) * 3) % 8)];
            // In every fourth bar the on-beat notes are raised by one degree, up to 9.
            if (bar % 4 == 3 && step % 2 == 0)
                d = std::min(9, d + 1);
            // d/5 picks the octave and d%5 the scale note; in major, d = 7 gives key + 12 + 4.
            const int midi = key + 12 * (d / 5) + scale[static_cast<std::size_t>(d % 5)];
            // Even steps last a beat and odd steps half a beat, but a note starts every half beat,
            // so the longer notes overlap the next one.
            const double len = (step % 2 == 0 ? 1.0 : 0.5) * beat;
            v.note(barStart + step * beat / 2, len * 0.9, midi, 0.28, song.style);
        }
        // Drums only for Rock and Pop: a kick on beats 1 and 3, a noise hit on 2 and 4, and a
        // short tick on every off-beat.
        if (song.style == Style::Rock || song.style == Style::Pop) {
            for (int b = 0; b < 4; ++b) {
                const double t = barStart + b * beat;
                if (b % 2 == 0)
                    v.kick(t, 0.5);
                else
                    v.noise(t, 0.18, 0.25, song.seed + static_cast<unsigned>(bar * 4 + b), 0.3);
                v.noise(t + beat / 2, 0.05, 0.08, static_cast<unsigned>(bar * 97 + b), 0.0);
            }
        }
    }
    float peak = 0;
    for (float s : out)
        peak = std::max(peak, std::abs(s));
    // Scales the song so its loudest sample reaches 0.85, with a 50 ms (2400-sample) fade-in and a
    // 2 s fade-out; the 1e-6 floor avoids dividing by zero on a silent song.
    const double fadeIn = 0.05 * kRate, fadeOut = 2.0 * kRate;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double g = 0.85 / std::max(peak, 1e-6f);
        g *= std::min(1.0, static_cast<double>(i) / fadeIn);
        g *= std::min(1.0, static_cast<double>(out.size() - i) / fadeOut);
        out[i] = static_cast<float>(out[i] * g);
    }
    return out;
}

// Writes the low sizeof(T) bytes, least significant first, which is the byte order RIFF uses.
template <typename T>
void put(std::ofstream &f, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        f.put(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

bool writeWav(const fs::path &path, const std::vector<float> &samples)
{
    std::ofstream f(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
    put<std::uint32_t>(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put<std::uint32_t>(f, 16);
    put<std::uint16_t>(f, 1);
    put<std::uint16_t>(f, 1);
    put<std::uint32_t>(f, kRate);
    put<std::uint32_t>(f, kRate * 2);
    put<std::uint16_t>(f, 2);
    put<std::uint16_t>(f, 16);
    f.write("data", 4);
    put<std::uint32_t>(f, dataBytes);
    for (float s : samples)
        put<std::uint16_t>(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    // False when any write failed, including when the file could not be opened.
    return static_cast<bool>(f);
}

std::string stamp(double seconds)
{
    char buf[48];
    // Rounds to hundredths first, so 65.996 s gives 6600 and "[01:06.00]".
    const int cs = static_cast<int>(std::lround(seconds * 100));
    std::snprintf(buf, sizeof buf, "[%02d:%02d.%02d]", cs / 6000, (cs / 100) % 60, cs % 100);
    return buf;
}

// The pieces a line is sung in: words, and each character of a word in Chinese; the blank after
// a word stays with it.
std::vector<std::string> sungPieces(const std::string &line)
{
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < line.size()) {
        const auto c = static_cast<unsigned char>(line[i]);
        std::size_t end = i + 1;
        // A byte of 0x80 or more starts a multi-byte UTF-8 character; its continuation bytes
        // (10xxxxxx) belong to it, and the character is one piece.
        if (c >= 0x80) {
            while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
                ++end;
        } else {
            // An ASCII word ends at a blank or at the first non-ASCII byte; "la la" gives "la "
            // and "la".
            while (end < line.size() && line[end] != ' ' && static_cast<unsigned char>(line[end]) < 0x80)
                ++end;
        }
        while (end < line.size() && line[end] == ' ')
            ++end;
        pieces.push_back(line.substr(i, end - i));
        i = end;
    }
    return pieces;
}

// Enhanced LRC: a word stamp before each piece, spread over most of the line's time, and a
// closing one after the last.
std::string wordTimedLine(const std::string &line, double start, double seconds)
{
    const std::vector<std::string> pieces = sungPieces(line);
    // The pieces share 85% of the line's time; an empty line divides by 1 and gets only the
    // closing stamp.
    const double each = seconds * 0.85 / static_cast<double>(std::max<std::size_t>(1, pieces.size()));
    std::string out;
    double t = start;
    for (const auto &piece : pieces) {
        std::string s = stamp(t);
        // The brackets of stamp() are swapped for angle brackets, so 1.5 s becomes "<00:01.50>".
        out += '<' + s.substr(1, s.size() - 2) + '>' + piece;
        t += each;
    }
    const std::string s = stamp(t);
    return out + '<' + s.substr(1, s.size() - 2) + '>';
}

// Lines spread over the song; chorus lines ("*") come twice, once in the middle and once near the
// end. A translation follows its line with the same stamps.
bool writeLrc(const fs::path &path, const DemoSong &song)
{
    struct Line {
        std::string text;
        std::string translation;
    };
    std::vector<Line> verse, chorus;
    for (std::size_t i = 0; i < song.lyrics.size(); ++i) {
        const std::string &l = song.lyrics[i];
        const std::string translation = i < song.translations.size() ? song.translations[i] : std::string();
        (l.starts_with("*") ? chorus : verse).push_back({l.starts_with("*") ? l.substr(1) : l, translation});
    }
    const std::size_t slots = verse.size() + 2 * chorus.size();
    // The slots share the song minus 5 s; 4 verse and 2 chorus lines over 60 s give 8 slots of
    // 6.875 s, starting at 1.5 s.
    const double step = (song.seconds - 5.0) / static_cast<double>(slots);
    std::ofstream f(path, std::ios::binary);
    f << "[ti:" << song.title << "]\n[ar:" << song.artist << "]\n[al:" << song.album << "]\n[by:Lumbra5]\n[offset:0]\n";
    const auto write = [&](const std::string &stamps, const Line &line, double start) {
        f << stamps << (song.wordTimed ? wordTimedLine(line.text, start, step) : line.text) << "\n";
        if (!line.translation.empty())
            f << stamps << line.translation << "\n";
    };
    double t = 1.5;
    for (const auto &l : verse) {
        write(stamp(t), l, t);
        t += step;
    }
    for (std::size_t i = 0; i < chorus.size(); ++i)
        write(stamp(t + i * step) + stamp(t + (chorus.size() + i) * step), chorus[i], t + i * step);
    return static_cast<bool>(f);
}

bool writeCover(const fs::path &path, const DemoSong &song)
{
    const int size = 300;
    QImage img(size, size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Seeded from the song, so each run paints the same cover.
    std::mt19937 rng(song.seed * 7919u);
    const auto hue = [&](int base) { return (base + static_cast<int>(rng() % 40)) % 360; };
    // Each style has its own hue region 80 degrees apart, moved by up to 59 degrees by the seed.
    const int baseHue = static_cast<int>(song.style) * 80 + static_cast<int>(song.seed * 13 % 60);
    QLinearGradient bg(0, 0, size, size);
    bg.setColorAt(0, QColor::fromHsv(hue(baseHue), 150, 200));
    bg.setColorAt(1, QColor::fromHsv(hue(baseHue + 120), 200, 90));
    p.fillRect(img.rect(), bg);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        QColor c = QColor::fromHsv(hue(baseHue + 40 * i), 120, 255);
        c.setAlpha(50 + static_cast<int>(rng() % 60));
        p.setBrush(c);
        const double r = 20 + rng() % 90;
        p.drawEllipse(QPointF(rng() % size, rng() % size), r, r);
    }
    QPainterPath wave;
    wave.moveTo(0, size * 0.7);
    // A sine-shaped edge sampled every 4 pixels at 70% of the height, closed along the bottom and
    // whitened at alpha 60.
    for (int x = 0; x <= size; x += 4)
        wave.lineTo(x, size * 0.7 + 18 * std::sin(x / 23.0 + song.seed));
    wave.lineTo(size, size);
    wave.lineTo(0, size);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawPath(wave);
    p.end();
    // Saved as JPEG at quality 88; false when Qt cannot write the file.
    return img.save(QString::fromStdString(path.string()), "JPEG", 88);
}

// Starts args[0] as a path, since posix_spawn does not search PATH, and waits for it; true only
// for a normal exit with status 0.
bool run(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [opusenc]\n", argv[0]);
        return 2;
    }
    const fs::path outDir = argv[1];
    const std::string opusenc = argc > 2 ? argv[2] : "";
    std::error_code ec;
    // Empties the output folder first, so it holds only this run's files; a missing folder is no
    // error.
    fs::remove_all(outDir, ec);
    for (const auto &song : demo::demoSongs()) {
        const fs::path dir = outDir / song.group / song.channel;
        fs::create_directories(dir);
        const fs::path wav = dir / (song.file + ".wav");
        const fs::path cover = dir / (song.file + ".jpg");
        // Stops at the first song whose WAV, lyrics or cover cannot be written; the message names
        // the WAV in every case.
        if (!writeWav(wav, synthesise(song)) || !writeLrc(dir / (song.file + ".lrc"), song) || !writeCover(cover, song)) {
            std::fprintf(stderr, "cannot write %s\n", wav.c_str());
            return 1;
        }
        // Without an encoder, the WAV and JPEG stay as the demo files.
        if (opusenc.empty())
            continue;
        const fs::path opus = dir / (song.file + ".opus");
        // The cover is embedded in the Opus file, so after a successful encode the WAV and JPEG
        // are removed.
        if (run({opusenc, "--quiet", "--bitrate", "64", "--title", song.title, "--artist", song.artist, "--album",
                 song.album, "--picture", cover.string(), wav.string(), opus.string()})) {
            fs::remove(wav);
            fs::remove(cover);
        } else {
            std::fprintf(stderr, "opusenc failed for %s, keeping the WAV file\n", wav.c_str());
            // A half-written Opus file is removed; passing ec keeps a missing file from throwing.
            fs::remove(opus, ec);
        }
    }
    return 0;
}
