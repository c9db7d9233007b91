#include "platform/report/Report.h"

#include "core/QxError.h"
#include "platform/Printers.h"
#include "platform/report/DatabaseTable.h"
#include "platform/report/OdbcConnection.h"
#include "platform/report/ParameterField.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportPrint.h"
#include "platform/report/ReportQuery.h"
#include "platform/report/ReportSection.h"
#include "platform/report/ReportValue.h"

#include <QFileInfo>

#include <sqlext.h>

namespace {

QMetaType::Type typeOfSqlType(int sqlType)
{
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
        return QMetaType::LongLong;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return QMetaType::Double;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return QMetaType::QDate;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return QMetaType::QTime;
    case SQL_BIT:
        return QMetaType::Bool;
    default:
        return QMetaType::QString;
    }
}

template <typename T> T& at(const std::vector<std::unique_ptr<T>>& items, int position)
{
    if (position < 1 || position > int(items.size()))
        throw QxError::outOfRange();
    return *items.at(size_t(position - 1));
}

} // namespace

struct Report::Private
{
    ReportApplication* application = nullptr;
    std::shared_ptr<const ReportDefinition> definition;
    QString filePath;
    Report* parent = nullptr;

    int orientation = DefaultOrientation;
    bool hasSavedData = false;
    QString selectionFormula;
    std::vector<std::unique_ptr<DatabaseTable>> tables;
    std::vector<std::unique_ptr<ParameterField>> parameters;
    std::vector<std::unique_ptr<ReportSection>> sections;

    ExportOptions exportOptions;
    ReportTable data;
    bool dataRead = false;
    QString printer;
    ReportPrint print;
};

Report::Report(ReportApplication* application, std::shared_ptr<const ReportDefinition> definition,
               const QString& filePath, Report* parent)
    : d(std::make_unique<Private>())
{
    d->application = application;
    d->definition = std::move(definition);
    d->filePath = filePath;
    d->parent = parent;
    const ReportDefinition& def = *d->definition;
    d->hasSavedData = def.hasSavedData;
    d->selectionFormula = def.selectionFormula;
    const QString folder = QFileInfo(filePath).absolutePath();
    for (const ReportTableDefinition& table : def.tables)
        d->tables.push_back(std::make_unique<DatabaseTable>(table.name, table.dllName, table.location,
                                                            table.properties, folder));
    for (const ReportParameterDefinition& parameter : def.parameters) {
        QList<QVariant> defaults;
        for (const QString& text : parameter.defaults)
            defaults << ReportValue::parameterValue(text, parameter.valueType);
        d->parameters.push_back(std::make_unique<ParameterField>(
            parameter.name, parameter.valueType, parameter.multipleValues, parameter.prompt, defaults));
    }
    for (const ReportSectionDefinition& section : def.sections) {
        auto made = std::make_unique<ReportSection>(section.name);
        for (const ReportObjectDefinition& object : section.objects)
            made->append(std::make_unique<ReportObject>(object.name, object.kind, object.subreport, this));
        d->sections.push_back(std::move(made));
    }
}

Report::~Report() = default;

ReportApplication* Report::application() const
{
    return d->application;
}

QString Report::filePath() const
{
    return d->filePath;
}

QString Report::title() const
{
    return d->definition->title;
}

bool Report::isSubreport() const
{
    return d->parent != nullptr;
}

bool Report::hasSavedData() const
{
    return d->hasSavedData;
}

void Report::discardSavedData()
{
    d->hasSavedData = false;
    d->dataRead = false;
    d->data.rows.clear();
}

QString Report::queryText()
{
    QList<DatabaseTable*> tables;
    for (const auto& table : d->tables)
        tables << table.get();
    QList<ParameterField*> parameters;
    for (const auto& parameter : d->parameters)
        parameters << parameter.get();
    return ReportQuery::build(*d->definition, tables, parameters, nullptr).sql;
}

void Report::readRecords()
{
    const ReportDefinition& def = *d->definition;
    ReportTable table;
    table.title = def.title;
    table.rowsPerPage = def.rowsPerPage;
    for (const ReportFieldDefinition& field : def.fields) {
        ReportColumn column;
        column.name = field.name;
        column.heading = field.heading.isEmpty() ? field.name : field.heading;
        column.type = field.type;
        column.width = field.width;
        table.columns << column;
    }

    // A subreport's parameter that was given no value takes the main report's value of the
    // same name, so the two show the same selection.
    if (d->parent) {
        for (const auto& parameter : d->parameters) {
            if (parameter->numberOfCurrentValues() > 0)
                continue;
            for (int i = 1; i <= d->parent->parameterFieldCount(); ++i) {
                ParameterField& outer = d->parent->parameterField(i);
                if (outer.name().compare(parameter->name(), Qt::CaseInsensitive) == 0) {
                    for (const QVariant& value : outer.currentValues())
                        parameter->addCurrentValue(value);
                }
            }
        }
    }

    if (d->hasSavedData) {
        table.rows = def.savedRows;
    } else {
        QList<DatabaseTable*> tables;
        for (const auto& each : d->tables)
            tables << each.get();
        QList<ParameterField*> parameters;
        for (const auto& parameter : d->parameters)
            parameters << parameter.get();
        // The query is built once without a connection to learn which table runs it, then
        // again with that connection's identifier quote.
        DatabaseTable* runner = ReportQuery::build(def, tables, parameters, nullptr).table;
        for (const ReportJoinDefinition& join : def.joins) {
            for (DatabaseTable* other : tables) {
                if (other->name().compare(join.table, Qt::CaseInsensitive) == 0 &&
                    other->connectionString() != runner->connectionString())
                    throw ReportError(ReportError::BadQuery,
                                      QStringLiteral("Tables %1 and %2 of one query must share a connection")
                                          .arg(runner->name(), other->name()));
            }
        }
        OdbcConnection& connection = runner->connection();
        const ReportQuery query = ReportQuery::build(def, tables, parameters, &connection);
        QList<OdbcColumn> columns;
        QList<QList<QVariant>> rows;
        QList<QMetaType::Type> types;
        for (const ReportColumn& column : table.columns)
            types << column.type;
        connection.query(query.sql, query.values, &columns, &rows, types);
        for (qsizetype c = 0; c < table.columns.size() && c < columns.size(); ++c) {
            if (table.columns[c].type == QMetaType::UnknownType)
                table.columns[c].type = typeOfSqlType(columns.at(c).sqlType);
        }
        // The driver's texts become typed values in place: no second copy of every row.
        for (QList<QVariant>& row : rows) {
            for (qsizetype c = 0; c < row.size(); ++c) {
                const QMetaType::Type type =
                    c < table.columns.size() ? table.columns.at(c).type : QMetaType::QString;
                QVariant& value = row[c];
                if (value.isNull())
                    value = QVariant();
                else if (type != QMetaType::QString && value.typeId() == QMetaType::QString)
                    value = ReportValue::fromText(value.toString(), type);
            }
        }
        table.rows = std::move(rows);
    }
    for (ReportColumn& column : table.columns) {
        if (column.type == QMetaType::UnknownType)
            column.type = QMetaType::QString;
    }

    for (const auto& section : d->sections) {
        for (int i = 1; i <= section->reportObjectCount(); ++i) {
            ReportObject& object = section->reportObject(i);
            if (object.kind() != ReportObject::SubreportObject)
                continue;
            Report* subreport = object.openSubreport();
            subreport->readRecords();
            table.subreports << subreport->data();
        }
    }
    d->data = table;
    d->data.landscape = paperOrientation() == Landscape;
    d->dataRead = true;
}

const ReportTable& Report::data() const
{
    return d->data;
}

PrintingStatus Report::printingStatus()
{
    PrintingStatus status;
    if (d->dataRead) {
        status.recordCount = int(d->data.rows.size());
        status.pageCount = int(paginate(d->data).size());
    }
    status.progress = d->print.progress();
    return status;
}

int Report::paperOrientation() const
{
    return d->orientation == DefaultOrientation ? d->definition->orientation : d->orientation;
}

void Report::setPaperOrientation(int code)
{
    d->orientation = (code == Portrait || code == Landscape) ? code : DefaultOrientation;
    d->data.landscape = paperOrientation() == Landscape;
}

void Report::selectPrinter(const QString& driverName, const QString& deviceName, const QString& port)
{
    d->printer = deviceName;
}

QString Report::selectedPrinter() const
{
    return d->printer;
}

void Report::printOut(bool prompt, int copies)
{
    if (!d->dataRead)
        readRecords();
    QString printer = d->printer;
    if (printer.isEmpty())
        printer = Printers::defaultPrinter().deviceName;
    d->data.landscape = paperOrientation() == Landscape;
    d->print.start(d->data, printer, copies, paperOrientation());
}

ExportOptions& Report::exportOptions()
{
    return d->exportOptions;
}

void Report::exportReport(bool prompt)
{
    if (!d->dataRead)
        readRecords();
    const ExportOptions& options = d->exportOptions;
    if (options.formatType != ExportOptions::ReportFile &&
        options.formatType != ExportOptions::ReportFileOlder) {
        ReportExport::write(d->data, options);
        return;
    }
    const QString path = ReportExport::targetPath(options);
    if (path.isEmpty())
        throw ReportError(ReportError::NoFileName, QStringLiteral("No export file name given"));
    // The report with its rows, the values as they now are: the file opens again with its data.
    ReportDefinition saved = *d->definition;
    saved.version = options.formatType == ExportOptions::ReportFileOlder ? ReportDefinition::kOlderVersion
                                                                         : ReportDefinition::kCurrentVersion;
    saved.orientation = paperOrientation();
    saved.selectionFormula = d->selectionFormula;
    for (qsizetype i = 0; i < saved.tables.size() && i < qsizetype(d->tables.size()); ++i) {
        saved.tables[i].location = d->tables.at(size_t(i))->location();
        saved.tables[i].properties.clear();
        DatabaseTable& table = *d->tables.at(size_t(i));
        for (int p = 1; p <= table.connectionPropertyCount(); ++p) {
            const ConnectionProperty& property = table.connectionProperty(p);
            if (property.name() != QLatin1String("Password"))
                saved.tables[i].properties.append({property.name(), property.value()});
        }
    }
    for (qsizetype c = 0; c < saved.fields.size() && c < d->data.columns.size(); ++c)
        saved.fields[c].type = d->data.columns.at(c).type;
    saved.hasSavedData = true;
    saved.savedRows = d->data.rows;
    QString error;
    if (!ReportFile::write(saved, path, &error))
        throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(path, error));
}

int Report::parameterFieldCount() const
{
    return int(d->parameters.size());
}

ParameterField& Report::parameterField(int position)
{
    return at(d->parameters, position);
}

int Report::databaseTableCount() const
{
    return int(d->tables.size());
}

DatabaseTable& Report::databaseTable(int position)
{
    return at(d->tables, position);
}

int Report::sectionCount() const
{
    return int(d->sections.size());
}

ReportSection& Report::section(int position)
{
    return at(d->sections, position);
}

QString Report::recordSelectionFormula() const
{
    return d->selectionFormula;
}

void Report::setRecordSelectionFormula(const QString& formula)
{
    d->selectionFormula = formula;
}

QList<ReportAlert> Report::alerts() const
{
    return d->definition->alerts;
}
