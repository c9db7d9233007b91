/*
 * Reads and writes numbers as text without locale rules. One scanner recognises an optional sign,
 * ASCII digits, an optional fraction and an optional exponent, and both the leading-number and
 * whole-text readers are built on it. The integer conversions round halves to even first and throw
 * QxError when the result is out of range. Port reading combines the leading number with that same
 * rounding and range check.
 */
#include "core/NumberText.h"

#include "core/QxError.h"

#include <cmath>
#include <limits>

namespace NumberText {

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Reads the longest number at the start of text from position pos; returns its length (0 = none).
int scanNumber(const QString& text, int pos, double* value)
{
    // Characters are copied into a plain ASCII text so the final conversion never sees locale
    // separators or non-ASCII digits.
    int i = pos;
    QString digits;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        digits += text[i];
        ++i;
    }
    bool any = false;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        digits += text[i++];
        any = true;
    }
    // A point is taken only when a digit stands on one side of it, so ".5" reads as a number but
    // "." or "+." alone reads as none.
    if (i < text.size() && text[i] == u'.') {
        int j = i + 1;
        QString frac;
        while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128)
            frac += text[j++];
        if (any || !frac.isEmpty()) {
            digits += u'.' + frac;
            i = j;
            any = true;
        }
    }
    if (!any)
        return 0;
    // An exponent with no digits, as in "3e" or "3e+", is left unread, so the number ends just
    // before the e.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exp += text[j++];
        int start = j;
        while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128)
            exp += text[j++];
        if (j > start) {
            digits += exp;
            i = j;
        }
    }
    *value = digits.toDouble();
    // The length counts the sign too, so "-12x" from position 0 gives 3.
    return i - pos;
}
} // namespace

double leadingNumber(const QString& text)
{
    int pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    double value = 0;
    if (scanNumber(text, pos, &value) == 0)
        return 0;
    return value;
}

bool wholeNumber(const QString& text, double* value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    double v = 0;
    int len = scanNumber(t, 0, &v);
    // A partial read such as "12abc" consumes 2 of 5 characters and is refused.
    if (len != t.size())
        return false;
    *value = v;
    return true;
}

bool isWholeNumber(const QString& text)
{
    double v;
    return wholeNumber(text, &v);
}

std::optional<int64_t> wholeNumberIn(const QString& text, int64_t lowest, int64_t highest)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // A bare sign, or text that is empty after trimming, gives nothing.
    if (i == t.size())
        return std::nullopt;
    // Leading zeros aside, more than 18 digits never fit a range of this type.
    while (i < t.size() && t[i] == u'0' && i + 1 < t.size())
        ++i;
    for (int j = i; j < t.size(); ++j) {
        if (t[j].unicode() < u'0' || t[j].unicode() > u'9')
            return std::nullopt;
    }
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the conversion below cannot
    // overflow.
    if (t.size() - i > 18)
        return std::nullopt;
    const int64_t value = t.toLongLong();
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
}

int16_t toInt16(double value)
{
    double r = roundHalfEven(value);
    // The check comes after rounding, so 32767.4 passes as 32767 while 32767.5 rounds to 32768 and
    // throws; NaN and infinities throw too.
    if (!std::isfinite(r) || r < std::numeric_limits<int16_t>::min() ||
        r > std::numeric_limits<int16_t>::max())
        throw QxError::overflow();
    return static_cast<int16_t>(r);
}

int32_t toInt32(double value)
{
    double r = roundHalfEven(value);
    if (!std::isfinite(r) || r < std::numeric_limits<int32_t>::min() ||
        r > std::numeric_limits<int32_t>::max())
        throw QxError::overflow();
    return static_cast<int32_t>(r);
}

QString signedText(int64_t value)
{
    return value < 0 ? QString::number(value) : QStringLiteral(" ") + QString::number(value);
}

} // namespace NumberText

namespace NumberText {

bool isPort(double value)
{
    const double rounded = roundHalfEven(value);
    // Rounding comes first, so 0.5 rounds to 0 and fails while 65535.4 rounds to 65535 and passes.
    return rounded >= kLowestPort && rounded <= kHighestPort;
}

int32_t toPort(const QString& text)
{
    // Trailing text is ignored, so "8080abc" reads as port 8080, while "abc" reads as 0 and
    // throws.
    const double value = leadingNumber(text);
    if (!isPort(value))
        throw QxError(QxError::Overflow,
                      QStringLiteral("Invalid port number %1: a port is a number from %2 to %3")
                          .arg(text.trimmed())
                          .arg(kLowestPort)
                          .arg(kHighestPort));
    return int32_t(roundHalfEven(value));
}

} // namespace NumberText
