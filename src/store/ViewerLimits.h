#pragma once

#include <QtGlobal>

#include <cstddef>

// What keeps a file the text viewer opens within bounded memory. A file larger than the first is
// not read; one whose document passes another is shown, read-only, as far as it was read.
namespace ViewerLimits {
inline constexpr qint64 kMaxFileBytes = qint64(32) << 20;
inline constexpr int kMaxParagraphs = 40000;      // lines of a plain file; paragraphs and table cells
inline constexpr int kMaxRuns = 100000;           // stretches of rich text in one format
inline constexpr int kMaxTableEntries = 4096;     // a rich text's fonts, and its colours
inline constexpr size_t kMaxGroupDepth = 256;     // rich text's groups inside groups
inline constexpr int kMaxKeptCharWordBytes = 256; // a rich-text run's words written back as read
} // namespace ViewerLimits
