/*
 * Applies the schedule's stored parameter rows to the open report's parameter fields, and converts
 * the values a multi-run line carries. ApplyReportParameters walks the rows of the running job and
 * finds each field by name. ParameterValueText parses each row's text for the field's type, using
 * a date context built from the schedule, and toVariant turns each parsed value into a current
 * value. ConvertParmValue uses the same context and conversion for a single value.
 */
#include "engine/ReportParameters.h"

#include "core/Clock.h"
#include "engine/RunContext.h"
#include "engine/RunningJob.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "store/clsSchedule.h"
#include "store/DynDates.h"
#include "store/SharedStores.h"

namespace {
const QString kAllParameters = QStringLiteral("*ALL*");
const QString kNotNumeric = QStringLiteral("ERROR: Parameter must be numeric");

// Fields are numbered from 1 to parameterFieldCount(). Names match ignoring case, and the first
// match wins.
ParameterField* fieldNamed(Report& report, const QString& name)
{
    for (int i = 1; i <= report.parameterFieldCount(); ++i) {
        ParameterField& field = report.parameterField(i);
        if (field.name().compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}
} // namespace

namespace ReportParameters {

ParameterValueText::DateContext scheduleDateContext()
{
    ParameterValueText::DateContext context;
    context.today = qxToday();
    context.adjToday = qxShared::Schedule().AdjToday();
    // The evaluator fetches the shared schedule on each call, so dates are evaluated against the
    // schedule as it stands then.
    context.evaluate = [](const QxDate& base, const QString& expression) {
        return DynDates::EvalDateExpression(qxShared::Schedule(), base, expression);
    };
    return context;
}

QVariant toVariant(const ParameterValueText::FieldValue& value, int valueType)
{
    using FieldValue = ParameterValueText::FieldValue;
    switch (value.kind) {
    case FieldValue::Number:
        return value.number;
    case FieldValue::Boolean:
        return value.boolean;
    case FieldValue::Date:
        // A date field with a midnight value becomes a plain QDate. A 14:30 value on the same day
        // stays a date-time.
        if (valueType == ParameterValueText::kDate && value.date.time() == QTime(0, 0))
            return value.date.date();
        return value.date.toQDateTime();
    case FieldValue::Text:
        return value.text;
    case FieldValue::None:
        break;
    }
    return QVariant();
}

} // namespace ReportParameters

namespace basQuilvex7 {

void ApplyReportParameters(Report& report, const QString& exclusion)
{
    clsSchedule& schedule = qxShared::Schedule();
    if (schedule.ParmCount() == 0 || exclusion == kAllParameters)
        return;
    const QString reportId = RunningJob::current().ReportID();
    const ParameterValueText::DateContext context = ReportParameters::scheduleDateContext();
    for (int row = 0; row < schedule.ParmCount(); ++row) {
        // ParmLocate moves the parameter cursor that the row reads below use.
        schedule.ParmLocate(row);
        if (schedule.ParmReportID() != reportId)
            continue;
        const QString name = schedule.ParmName();
        // The exclusion "{?Region}" skips the Region row. This comparison is case-sensitive,
        // unlike fieldNamed.
        if (exclusion == QStringLiteral("{?") + name + u'}')
            continue;
        ParameterField* field = fieldNamed(report, name);
        if (!field)
            continue;
        const ParameterValueText::RunValues values =
            ParameterValueText::runValues(schedule.ParmValue(), field->valueType(), context);
        // The error is noted, but any values that did parse are still added.
        if (values.numericError)
            schedule.setErrorReportMsg(kNotNumeric);
        for (const ParameterValueText::FieldValue& value : values.values)
            field->addCurrentValue(ReportParameters::toVariant(value, field->valueType()));
    }
}

QVariant ConvertParmValue(const QString& text, int valueType)
{
    return ReportParameters::toVariant(
        ParameterValueText::multiRunValue(text, valueType, ReportParameters::scheduleDateContext()),
        valueType);
}

QString ParseParmAssignment(const QString& key, const QString& line)
{
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size();
    // For key "{?A}=" and line "{?A}=5{?B}=6", this gives "5". Without a later brace, the value
    // runs to the end of the line.
    const qsizetype brace = line.indexOf(u'{', start);
    return brace < 0 ? line.mid(start) : line.mid(start, brace - start);
}

} // namespace basQuilvex7
