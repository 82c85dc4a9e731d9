// Values the page operations hand out: handles of page nodes and the results of batched reads.
#pragma once

#include "page/page_error.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace page {

// A node of the page's current document, kept by the page side under a number. A handle from a
// document that has since been replaced is refused with an error.
struct Node {
    QString document;  // token of the document the node belongs to
    int id = 0;
    friend bool operator==(const Node&, const Node&) = default;
};

// One read of a batch: the element ElementById(id) gives, then firstChildSteps times its
// first child (which may be a text node), then one member of what that reached.
struct Read {
    enum class Member { innerText, innerHTML, className, attribute };

    Read(QString elementId, Member what = Member::innerText, QString attributeName = {}, int steps = 0)
        : id(std::move(elementId)), member(what), attribute(std::move(attributeName)), firstChildSteps(steps)
    {
    }

    QString id;
    Member member = Member::innerText;
    QString attribute;         // for Member::attribute, read as ElementAttribute does
    int firstChildSteps = 0;

    bool operator==(const Read&) const = default;
};

// The outcome of one read: the text, or the error that reading it one call at a time would raise.
struct ReadResult {
    std::optional<QString> value;
    QString error;

    const QString& get() const
    {
        if (!value)
            throw PageError(error.toStdString());
        return *value;
    }
};

struct LyricLine {
    QString text;       // innerText of the child
    QString className;  // className of the child
    // The child's "data-words" attribute: "offset:ms" for each word (offset in text), a last pair
    // at the text's end for when the line ends; empty without word stamps.
    QString words = {};
    QString translation = {};  // its "data-translation" attribute
};

// The song's position as the page's media element gave it in a read.
struct MediaClock {
    qint64 positionMs = 0;
    bool running = false;  // playing and moving on (not paused, ended or waiting for data)
    friend bool operator==(const MediaClock&, const MediaClock&) = default;
};

// The element children of a container with their texts and class names, taken in one go, plus
// further reads done in the same round trip after it.
struct LyricSnapshot {
    std::optional<std::vector<LyricLine>> lines;  // none when the container is missing
    QString error;
    std::vector<ReadResult> extra;
    std::optional<MediaClock> media;  // none when the page plays in no media element of its document

    const std::vector<LyricLine>& get() const
    {
        if (!lines)
            throw PageError(error.toStdString());
        return *lines;
    }
};

}  // namespace page
