// Batched reads in the form the page's operations take them, and their answers turned back into
// the program's values.
#pragma once

#include "page/dom_types.h"

#include <QJsonArray>
#include <QVariant>

#include <span>
#include <vector>

namespace page {

QJsonArray readsJson(std::span<const Read> reads);
// The answer of a "read" operation: one result per read, a value or the error it met.
std::vector<ReadResult> readResultsFrom(const QVariant& answer);
// The answer of a "lyrics" operation: the container's lines (none when it is missing) and the extra reads.
LyricSnapshot lyricSnapshotFrom(const QVariant& answer);

}  // namespace page
