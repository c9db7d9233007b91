/*
 * Expands mail-text macros in three passes, in this order. First the earliest "%c" becomes the
 * collection name. Then a text that is exactly "{$subject.txt}" becomes Subject.txt's first line.
 * Last, each "{?Name}" becomes that parameter's current values, joined by commas. Because
 * parameters come last, "{?Name}" tokens inside Subject.txt are expanded, but "%c" there is not.
 * valueText writes each value in the user's locale.
 */
#include "engine/TextMacros.h"

#include "engine/RunContext.h"
#include "engine/RunLogRecords.h"
#include "platform/ProgramFolder.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "store/TextFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <cmath>

namespace {
const QString kSubjectMacro = QStringLiteral("{$subject.txt}");
const QString kValueSeparator = QStringLiteral(", ");
// The magnitudes written without an exponent, as exports write them.
constexpr double kPlainLowest = 1e-4;
constexpr double kPlainLimit = 1e15;
} // namespace

namespace TextMacros {

QString valueText(const QVariant& value)
{
    const QLocale locale;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // The regional form with the shortest digits that read back as the same double: plain
        // where the engine writes numbers plain, with an exponent elsewhere.
        const double number = value.toDouble();
        const double magnitude = std::fabs(number);
        // Zero and magnitudes in [0.0001, 1e15) are written in fixed notation; 1e15 itself and
        // 0.00005 get an exponent.
        const bool plain = magnitude == 0 || (magnitude >= kPlainLowest && magnitude < kPlainLimit);
        return locale.toString(number, plain ? 'f' : 'e', QLocale::FloatingPointShortest);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Int is widened to long long; the locale's group separators apply.
        return locale.toString(value.toLongLong());
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return locale.toString(value.toTime(), QLocale::ShortFormat);
    case QMetaType::Bool:
        // Booleans are fixed English words, not localized.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString expand(const QString& text, const QString& collectionName, const QList<Parameter>& parameters)
{
    QString result = text;
    // Matches case-insensitively and replaces only the first occurrence; an empty collection name
    // leaves "%c" in place.
    const qsizetype at = result.toLower().indexOf(QLatin1String("%c"));
    if (!collectionName.isEmpty() && at >= 0)
        result = result.left(at) + collectionName + result.mid(at + 2);
    // Any "{$" sends the text to ReadSubjectFile, which changes it only when the whole text is the
    // subject macro.
    if (result.contains(QLatin1String("{$")))
        result = basQuilvex7::ReadSubjectFile(result);
    for (const Parameter& p : parameters) {
        const QString token = QStringLiteral("{?") + p.name + u'}';
        // A token matches the parameter name exactly, braces included, and every occurrence of it
        // is replaced.
        if (!result.contains(token))
            continue;
        QStringList values;
        // A multi-valued parameter gives "a, b, c"; one with no current values gives empty text.
        for (const QVariant& v : p.currentValues)
            values.append(valueText(v));
        result.replace(token, values.join(kValueSeparator));
    }
    return result;
}

} // namespace TextMacros

namespace basQuilvex7 {

QString ExpandTextMacros(const QString& text)
{
    return ExpandTextMacros(text, qxShared::CrystalReport());
}

QString ExpandTextMacros(const QString& text, Report* report)
{
    if (!report)
        return text;
    QList<TextMacros::Parameter> parameters;
    // Parameter fields are numbered from 1.
    for (int i = 1; i <= report->parameterFieldCount(); ++i) {
        const ParameterField& field = report->parameterField(i);
        parameters.append(TextMacros::Parameter{field.name(), field.currentValues()});
    }
    return TextMacros::expand(text, CollectionName, parameters);
}

QString ReadSubjectFile(const QString& text)
{
    // The whole text must be the macro, in any letter case; "Re: {$subject.txt}" stays as written.
    if (text.isEmpty() || text.toLower() != kSubjectMacro)
        return text;
    const QString path = ProgramFolder::file(QStringLiteral("Subject.txt"));
    if (!QFile::exists(path))
        return text;
    TextFile::Text file;
    QString error;
    // The size limit is passed to readData; any failure it reports is logged, and the text is
    // kept.
    if (!TextFile::readData(path, kMaxSubjectFileBytes, &file, &error)) {
        // Unreadable is not empty: the run log says why the subject stayed as written.
        basQXMgr::LogCurrentItem(QStringLiteral("ERROR: Cannot read Subject.txt: ") + error);
        return text;
    }
    // An empty file (or an empty first line) gives no subject: the text stays.
    const QString line = file.pieces.first();
    return line.isEmpty() ? text : line;
}

} // namespace basQuilvex7
