// The answers of watched reads, kept beside the page bridge: a read that allows it is answered
// with the last answer to the same request while the page has said nothing of a change and the
// answer is young; anything that may have changed the page drops them all.
#pragma once

#include "page/dom_types.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace page {

// Whether a read may be answered with what the same read gave last time. Such a read asks the
// page to keep it and to say when its answer would differ: after each change in or around the
// elements it asks for (their text or class, an ancestor's style, an element of that id coming or
// going); loads, title changes and failed calls count as changes too.
enum class Reuse { Never, WhileUnchanged };

class ReadCache {
public:
    using Answer = std::variant<std::vector<ReadResult>, LyricSnapshot>;
    // Where the page stood when a read was sent; an answer that a change overtook is not kept.
    enum class Mark : std::uint64_t {};

    // A kept answer is given for at most maxAgeMs: the net for changes no watch sees (a style
    // sheet's rules, a sibling selector). An answer that says the song stands still (its media
    // element paused, ended or waiting) is given for up to restingMaxAgeMs: a paused page is not
    // expected to change, and the net's round trips would be most of what a paused program does.
    ReadCache(int maxAgeMs, int restingMaxAgeMs) : m_maxAgeMs(maxAgeMs), m_restingMaxAgeMs(restingMaxAgeMs) {}

    // The kept answer to the request named by key, while it is young enough; none otherwise.
    const Answer* find(const QString& key) const;
    Mark mark() const { return Mark{m_changes}; }
    // Keeps the answer of a read sent at `sent`, unless something changed since then.
    void keep(const QString& key, const Answer& answer, Mark sent);
    // The page may have changed in any way: every kept answer goes.
    void clear();

private:
    struct Copy {
        Answer answer;
        QElapsedTimer age;
        int maxAgeMs = 0;
    };

    int m_maxAgeMs;
    int m_restingMaxAgeMs;
    std::uint64_t m_changes = 0;
    QHash<QString, Copy> m_copies;  // by request text
};

}  // namespace page
