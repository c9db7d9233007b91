#include "store/XMLCodeImpl.h"

#include <fcntl.h>

// The lock file and password scrambling.

namespace XMLCode {

using namespace detail;

// ---- passwords ----

QString ScramblePassword(const QString& password)
{
    const int key = qRound(randomFraction() * kScrambleKeyMax);
    QString out = fromCodePoint(kScrambleBaseCode + key);
    for (char32_t c : password.toUcs4()) {
        char32_t shifted = c + char32_t(key);
        // Shifts step over the surrogate range, which holds no characters.
        if (c < kSurrogateFirst && shifted >= kSurrogateFirst)
            shifted += kSurrogateCount;
        // The last few code points (private use) have nowhere to go and stay as they are.
        if (!isValidCodePoint(shifted))
            shifted = c;
        out += fromCodePoint(shifted);
        const int filler =
            kScrambleFillerLow + qMin(int(randomFraction() * (kScrambleFillerHigh - kScrambleFillerLow + 1)),
                                      kScrambleFillerHigh - kScrambleFillerLow);
        out += QChar(filler);
    }
    return out;
}

QString UnscramblePassword(const QString& scrambled)
{
    if (scrambled.isEmpty())
        return QString();
    const QList<uint> codes = scrambled.toUcs4();
    const qint64 key = qint64(codes[0]) - qint64(kScrambleBaseCode);
    QString out;
    // Every second character from the second, short of the last position.
    for (qsizetype i = 1; i + 1 < codes.size(); i += 2) {
        const qint64 code = codes[i];
        if (code <= key)
            continue;
        qint64 plain = code - key;
        if (code > kSurrogateLast && plain <= kSurrogateLast)
            plain -= kSurrogateCount;
        if (isValidCodePoint(plain))
            out += fromCodePoint(char32_t(plain));
    }
    return out;
}

void setRandomSource(std::function<double()> source)
{
    g_randomSource = std::move(source);
}

} // namespace XMLCode
