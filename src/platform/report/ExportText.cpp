/*
 * Gives the export writers shared helpers: which value types count as numeric or must be shown
 * whole, the cell text of a value, and appending UTF-16 text to a UTF-8 byte string. appendUtf8()
 * first checks whether the text is all ASCII and copies those code units directly as bytes;
 * otherwise it converts the whole text through QString's UTF-8 encoder.
 */
#include "platform/report/ExportText.h"

#include "platform/report/ReportValue.h"

namespace ExportText {

bool isNumeric(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool showsWhole(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return true;
    default:
        // Dates and times count here but not in isNumeric(), so they are not set flush right or
        // written bare.
        return isNumeric(QMetaType::Type(value.typeId()));
    }
}

void appendUtf8(std::string& out, QStringView text)
{
    const qsizetype size = text.size();
    const char16_t* data = text.utf16();
    qsizetype i = 0;
    // Finds the first non-ASCII unit; when there is none, i equals size and the byte copy below is
    // exact.
    while (i < size && data[i] < 0x80)
        ++i;
    if (i == size) {
        const size_t at = out.size();
        out.resize(at + size_t(size));
        char* target = out.data() + at;
        for (qsizetype k = 0; k < size; ++k)
            target[k] = char(data[k]);
        return;
    }
    // Any non-ASCII unit sends the whole text through toUtf8(), which also handles surrogate
    // pairs.
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), size_t(bytes.size()));
}

QString cellText(const QVariant& value)
{
    // The same texts as every other output writes, dates included.
    return ReportValue::toText(value);
}

} // namespace ExportText
