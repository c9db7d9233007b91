// A selection formula or alert condition: read, bound to a small row's columns and parameters,
// and evaluated on rows of each kind of value.
#include "FuzzSupport.h"

#include "platform/report/Formula.h"
#include "platform/report/ParameterField.h"
#include "platform/report/ReportError.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

const QStringList kSources = {"T.Number", "T.Text", "T.Date", "T.DateTime", "T.Time", "T.Flag", "T.Unknown"};
const QList<QMetaType::Type> kTypes = {QMetaType::Double,     QMetaType::QString, QMetaType::QDate,
                                       QMetaType::QDateTime,  QMetaType::QTime,   QMetaType::Bool,
                                       QMetaType::UnknownType};

// Rows of values of their fields' kinds, of nulls, and of texts the engine kept in typed fields.
const QList<QVariantList>& rows()
{
    static const QList<QVariantList> all = {
        {2500.0, QStringLiteral("Open"), QDate(2026, 3, 14), QDateTime(QDate(2026, 3, 15), QTime(10, 30)),
         QTime(9, 0), true, qlonglong(7)},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("n/a"), QString(), QStringLiteral("soon"), QStringLiteral(""), QStringLiteral("x"),
         QStringLiteral("maybe"), QStringLiteral("text")},
    };
    return all;
}

const ParameterField* parameter(const QString& name)
{
    static const ParameterField none{"None", ParameterField::Text, true, "", {}};
    static const ParameterField one{"One", ParameterField::Text, false, "", {QStringLiteral("Open")}};
    static const ParameterField several{
        "Several", ParameterField::Number, true, "", {1000.0, QStringLiteral("2500"), QStringLiteral("x")}};
    static const ParameterField time{"Time", ParameterField::Time, false, "", {QTime(8, 0)}};
    for (const ParameterField* p : {&none, &one, &several, &time}) {
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    Formula::Context context;
    context.column = [](const QString& source) {
        for (qsizetype i = 0; i < kSources.size(); ++i) {
            if (kSources.at(i).compare(source, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    };
    context.columnTypes = kTypes;
    context.parameter = parameter;
    try {
        Formula formula = Formula::parse(text);
        (void)formula.fieldSources();
        // Once as a formula set on a report, once as a read binds it.
        for (const bool read : {false, true}) {
            context.parameterValuesRequired = read;
            formula.bind(context);
            for (const QVariantList& row : rows())
                (void)formula.holds(row);
        }
    } catch (const QxError&) {
        // ReportError: a formula the engine refuses, with its reason.
    }
    return 0;
}
