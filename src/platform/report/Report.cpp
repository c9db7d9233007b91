/*
 * Runs one report at run time, holding its tables, parameters, sections, orientation, export
 * options and the rows of its last read. A read is beginRead followed by repeated readMore calls.
 * beginRead settles the column types, the selection and either the query or the saved rows. Each
 * readMore fetches a share, converts its values and filters them through RecordSelection, and the
 * last share also records alert counts and reads every subreport. readRecords keeps all the rows
 * in data, readAndExport hands each share to a stream and empties it, and takeRows gives the rows
 * away. dataRead and streamedRows tell printingStatus, printOut and exportReport what rows are
 * held or were written.
 */
#include "platform/report/Report.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "platform/Printers.h"
#include "platform/report/DatabaseTable.h"
#include "platform/report/Formula.h"
#include "platform/report/OdbcConnection.h"
#include "platform/report/ParameterField.h"
#include "platform/report/RecordSelection.h"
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
#include <QHash>

#include <sqlext.h>

#include <algorithm>
#include <utility>

namespace {

QMetaType::Type typeOfSqlType(int sqlType)
{
    // Integer SQL types become LongLong, approximate and exact numerics become Double, date and
    // time types map to their Qt types, bit becomes Bool, and every other type is read as text.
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

// Whether the report has a table of that name (letter case ignored).
template <typename Tables> bool hasTableNamed(const Tables& tables, const QString& name)
{
    return std::any_of(tables.begin(), tables.end(), [&](const auto& table) {
        return table->name().compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Rows asked for per readMore call when readRecords reads everything.
constexpr qsizetype kReadShare = 4096;
// A streamed export writes each share while its rows are still in the processor's caches:
// 64 rows of values fit a first-level data cache of 32 KiB (256 rows of six numbers did not).
constexpr qsizetype kStreamShare = 64;

template <typename T> T& at(const std::vector<std::unique_ptr<T>>& items, int position)
{
    // Positions are 1-based: with 3 items, only 1 to 3 are valid, and 0 or 4 throws outOfRange.
    if (position < 1 || position > int(items.size()))
        throw QxError::outOfRange();
    return *items.at(size_t(position - 1));
}

// Puts the whole text of each text column that holds a NUL character (its bytes in hexadecimal,
// in the last column) in its place, and drops that column.
void takeWholeTexts(const QList<qsizetype>& columns, QVariantList& row)
{
    // The last column holds comma-separated hex texts, one part per entry of columns. With columns
    // {1, 4} and the last value "41,", column 1 becomes "A" and column 4 keeps its fetched text.
    if (row.isEmpty())
        return;
    const QVariant last = row.takeLast();
    // The last column is already taken off, so a null there drops the column and changes nothing
    // else.
    if (last.isNull())
        return;
    const QStringList parts = last.toString().split(u',');
    for (qsizetype k = 0; k < columns.size() && k < parts.size(); ++k) {
        // An empty part leaves that column as fetched, and an index beyond the row is skipped.
        if (!parts.at(k).isEmpty() && columns.at(k) < row.size())
            row[columns.at(k)] = QString::fromUtf8(QByteArray::fromHex(parts.at(k).toLatin1()));
    }
}

} // namespace

// A read in progress: the rows still to come, and what each passes on its way in.
struct Report::Reading
{
    // Starts empty; beginRead replaces it before the read binds it.
    RecordSelection selection{QString(), {}};
    QStringList extraColumns;
    QList<QMetaType::Type> types; // of the fields, then of the extra columns
    QList<qsizetype> wholeTexts;  // the text columns whose whole texts follow (ReportQuery)
    // Null when the rows come from the saved data, and readMore chooses its source by this.
    std::unique_ptr<OdbcResult> result;
    // Index of the next saved row readMore hands out.
    qsizetype savedNext = 0;
};

struct Report::Private
{
    ReportApplication* application = nullptr;
    std::shared_ptr<const ReportDefinition> definition;
    QString filePath;
    Report* parent = nullptr;

    // DefaultOrientation means the definition's own orientation applies (see paperOrientation).
    int orientation = DefaultOrientation;
    bool hasSavedData = false;
    QString selectionFormula;
    QList<int> alertCounts;
    std::unique_ptr<Reading> reading;
    std::vector<std::unique_ptr<DatabaseTable>> tables;
    std::vector<std::unique_ptr<ParameterField>> parameters;
    std::vector<std::unique_ptr<ReportSection>> sections;

    ExportOptions exportOptions;
    ReportTable data;
    bool dataRead = false;
    qsizetype streamedRows = -1; // rows the last readAndExport() wrote or takeRows() took; -1 else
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
    // Copied so that discardSavedData can turn it off without changing the shared definition.
    d->hasSavedData = def.hasSavedData;
    d->selectionFormula = def.selectionFormula;
    // Each table is given the folder of the report file.
    const QString folder = QFileInfo(filePath).absolutePath();
    for (const ReportTableDefinition& table : def.tables)
        d->tables.push_back(std::make_unique<DatabaseTable>(table.name, table.dllName, table.location,
                                                            table.properties, folder));
    for (const ReportParameterDefinition& parameter : def.parameters) {
        QList<QVariant> defaults;
        // Default values are stored as text in the definition and converted to the parameter's
        // value type here.
        for (const QString& text : parameter.defaults)
            defaults << ReportValue::parameterValue(text, parameter.valueType);
        d->parameters.push_back(std::make_unique<ParameterField>(
            parameter.name, parameter.valueType, parameter.multipleValues, parameter.prompt, defaults));
    }
    for (const ReportSectionDefinition& section : def.sections) {
        auto made = std::make_unique<ReportSection>();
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

bool Report::hasSavedData() const
{
    return d->hasSavedData;
}

// After this, the next beginRead queries the database instead of the saved rows. The definition's
// saved rows stay as they are.
void Report::discardSavedData()
{
    d->hasSavedData = false;
    d->dataRead = false;
    d->streamedRows = -1;
    d->data.rows.clear();
}

void Report::readRecords()
{
    // Rows come in shares, each passing the one step of readMore(), so a long result is never
    // held twice.
    beginRead();
    // readMore returns false after the last share, once the alert counts are taken and the
    // subreports are read.
    while (readMore(kReadShare)) {
    }
}

void Report::beginRead()
{
    // A read still in progress is dropped first, so rows of an old read never mix with this one.
    d->reading.reset();
    d->dataRead = false;
    d->streamedRows = -1;
    const ReportDefinition& def = *d->definition;
    ReportTable table;
    table.title = def.title;
    table.rowsPerPage = def.rowsPerPage;
    for (const ReportFieldDefinition& field : def.fields) {
        ReportColumn column;
        column.name = field.name;
        // A field without a heading uses its name as the heading.
        column.heading = field.heading.isEmpty() ? field.name : field.heading;
        column.type = field.type;
        column.width = field.width;
        table.columns << column;
    }

    // A subreport's parameter that was given no value takes the main report's value of the
    // same name, so the two show the same selection.
    if (d->parent) {
        // A parameter that already has values keeps them. Every parent parameter whose name
        // matches, ignoring case, adds its values.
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

    // Formulas are read before any row is fetched, so a bad selection formula fails the read.
    auto reading = std::make_unique<Reading>();
    // Throws BadFormula when the selection formula does not parse, before any query is built.
    reading->selection = RecordSelection(d->selectionFormula, def.alerts);
    reading->selection.checkTables([this](const QString& table) { return hasTableNamed(d->tables, table); });
    reading->extraColumns = reading->selection.extraColumns(def.fields);
    for (const ReportColumn& column : table.columns)
        reading->types << column.type;
    // With saved rows, the columns keep the types the fields declare.
    if (d->hasSavedData) {
        // Saved rows were selected when they were saved and hold the report's fields only: a
        // formula that reads other columns leaves them as they are.
        if (!reading->extraColumns.isEmpty()) {
            // The selection is dropped and the alerts are parsed again, with no extra columns to
            // fetch.
            reading->selection = RecordSelection(QString(), def.alerts);
            reading->extraColumns.clear();
        }
    } else {
        QList<DatabaseTable*> tables;
        for (const auto& each : d->tables)
            tables << each.get();
        QList<ParameterField*> parameters;
        for (const auto& parameter : d->parameters)
            parameters << parameter.get();
        // The query is built once without a connection to learn which table runs it, then
        // again with that connection's identifier quote.
        DatabaseTable* runner =
            ReportQuery::build(def, tables, parameters, nullptr, reading->extraColumns).table;
        // Every joined table must use the connection string of the table that runs the query.
        // Otherwise the read fails with BadQuery before anything is executed.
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
        ReportQuery query = ReportQuery::build(def, tables, parameters, &connection, reading->extraColumns);
        // The extra columns have no declared type until the database reports one.
        for (qsizetype i = 0; i < reading->extraColumns.size(); ++i)
            reading->types << QMetaType::UnknownType;
        if (connection.roundsReals() || connection.cutsTextsAtNul()) {
            // The query asks for the exact text of the REALs of its Number columns and the whole
            // texts of its Text columns, so the types the database gives are learnt first, from
            // the plain query.
            if (reading->types.contains(QMetaType::UnknownType)) {
                // The plain query is described only when some column's type is still unknown.
                const QList<OdbcColumn> described = connection.describe(query.sql);
                for (qsizetype c = 0; c < reading->types.size() && c < described.size(); ++c) {
                    if (reading->types[c] == QMetaType::UnknownType)
                        reading->types[c] = typeOfSqlType(described.at(c).sqlType);
                }
            }
            query = ReportQuery::build(def, tables, parameters, &connection, reading->extraColumns,
                                       reading->types);
        }
        reading->wholeTexts = query.wholeTexts;
        reading->result = connection.execute(query.sql, query.values, reading->types);
        const QList<OdbcColumn>& columns = reading->result->columns();
        // Types still unknown after describe are taken from the executed result's columns.
        for (qsizetype c = 0; c < reading->types.size() && c < columns.size(); ++c) {
            if (reading->types[c] == QMetaType::UnknownType)
                reading->types[c] = typeOfSqlType(columns.at(c).sqlType);
        }
        // The fields take the types the database gave, so data shows them.
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            table.columns[c].type = reading->types.at(c);
    }
    // A type learnt from nowhere falls back to text.
    for (ReportColumn& column : table.columns) {
        if (column.type == QMetaType::UnknownType)
            column.type = QMetaType::QString;
    }
    auto parameterNamed = [this](const QString& name) -> const ParameterField* {
        for (const auto& parameter : d->parameters) {
            if (parameter->name().compare(name, Qt::CaseInsensitive) == 0)
                return parameter.get();
        }
        return nullptr;
    };
    // Binding happens only once every type is known. A selection that does not fit throws here,
    // and no read is left in progress.
    reading->selection.bind(def.fields, reading->extraColumns, reading->types, parameterNamed);
    table.landscape = paperOrientation() == Landscape;
    table.printDate = printDate();
    // Replaces the previous data, including its rows and subreports.
    d->data = std::move(table);
    // Until this read finishes, alertRecordCount returns 0.
    d->alertCounts.clear();
    // Stored last, so a throw anywhere above leaves no read in progress.
    d->reading = std::move(reading);
}

bool Report::readMore(qsizetype maxRows)
{
    // With no read in progress there is nothing more to fetch.
    if (!d->reading)
        return false;
    Reading& reading = *d->reading;
    // Rows are fetched straight onto the end of the table, then pass the selection there.
    QList<QVariantList>& rows = d->data.rows;
    const qsizetype first = rows.size();
    bool more = false;
    try {
        if (reading.result) {
            more = reading.result->fetch(maxRows, &rows);
        } else {
            const QList<QVariantList>& saved = d->definition->savedRows;
            // A negative maxRows takes all remaining saved rows. With 10 saved rows, savedNext 8
            // and maxRows 4, end is 10, two rows are added and more is false.
            const qsizetype end =
                maxRows < 0 ? saved.size() : std::min(saved.size(), reading.savedNext + maxRows);
            rows.append(saved.mid(reading.savedNext, end - reading.savedNext));
            reading.savedNext = end;
            more = end < saved.size();
        }
    } catch (...) {
        // A failed fetch drops only this call's rows and ends the read. Rows kept by earlier calls
        // stay in data.
        rows.resize(first);
        d->reading.reset();
        throw;
    }
    // Kept rows slide down in place, in order. If rows 0 and 2 are kept and row 1 is not, row 2
    // moves to index 1.
    qsizetype kept = first;
    // The rows and each row's values are reached through their data, made the list's own once,
    // not through an index that asks that again for every value.
    QVariantList* const fetched = rows.data();
    const qsizetype typed = reading.types.size();
    for (qsizetype r = first; r < rows.size(); ++r) {
        QVariantList& row = fetched[r];
        // Done before conversion, because it removes the hex column, which has no type in types.
        if (!reading.wholeTexts.isEmpty())
            takeWholeTexts(reading.wholeTexts, row);
        // The driver's texts become typed values in place: no second copy of the row.
        QVariant* const values = row.data();
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Columns beyond the known types stay text.
            const QMetaType::Type type = c < typed ? reading.types.at(c) : QMetaType::QString;
            QVariant& value = values[c];
            const int read = value.typeId();
            // Text is converted only for columns typed as something other than text.
            if (type != QMetaType::QString && read == QMetaType::QString)
                value = ReportValue::fromText(*static_cast<const QString*>(value.constData()), type);
            // A number is never null: the common values skip the library's call.
            else if (read != QMetaType::QString && read != QMetaType::LongLong && read != QMetaType::Double &&
                     value.isNull())
                value = QVariant();
        }
        // Every fetched row passes the selection here, and only here.
        if (reading.selection.take(row)) {
            if (kept != r)
                fetched[kept] = std::move(row);
            ++kept;
        }
    }
    // Drops the rows the selection rejected.
    rows.resize(kept);
    if (more)
        return true;

    // The counts are kept and the read is closed before the subreports are read, each with its own
    // read.
    d->alertCounts = reading.selection.alertCounts();
    d->reading.reset();
    for (const auto& section : d->sections) {
        for (int i = 1; i <= section->reportObjectCount(); ++i) {
            ReportObject& object = section->reportObject(i);
            if (object.kind() != ReportObject::SubreportObject)
                continue;
            // Every subreport object is opened and read in full, and its data is added after the
            // ones before it.
            Report* subreport = object.openSubreport();
            subreport->readRecords();
            d->data.subreports << subreport->data();
        }
    }
    // Set only after the last share, so a partial read never counts as read.
    d->dataRead = true;
    return false;
}

void Report::readAndExport(bool writeWhenEmpty, const std::function<void()>& beforeWriting)
{
    // Formats that cannot stream read everything first. They are exported only when there are rows
    // or writeWhenEmpty asks for an empty file.
    if (!ReportExport::streams(d->exportOptions)) {
        readRecords();
        if (!d->data.rows.isEmpty() || writeWhenEmpty) {
            if (beforeWriting)
                beforeWriting();
            exportReport();
        }
        return;
    }
    beginRead();
    std::unique_ptr<ReportExport::RowStream> stream;
    // The stream opens at the first share that has rows, so beforeWriting runs only when something
    // will be written.
    auto open = [&] {
        if (beforeWriting)
            beforeWriting();
        const int type = d->exportOptions.formatType;
        // Report-file formats stream the saved definition with its rows; other formats go to
        // ReportExport.
        if (type == ExportOptions::ReportFile || type == ExportOptions::ReportFileOlder)
            stream = ReportFile::open(savedDefinition(), reportFilePath(d->exportOptions));
        else
            stream = ReportExport::openStream(d->exportOptions);
        stream->begin(d->data);
    };
    qsizetype count = 0;
    try {
        bool more = true;
        while (more) {
            // data.rows serves as the share's buffer. It is empty on each call, so readMore's
            // selection starts at index 0.
            more = readMore(kStreamShare);
            QList<QVariantList>& rows = d->data.rows;
            if (!rows.isEmpty()) {
                if (!stream)
                    open();
                stream->write(d->data, rows);
                count += rows.size();
                rows.resize(0); // keeps the room for the next share
            }
        }
        // An empty result still writes a document when writeWhenEmpty is set.
        if (!stream && writeWhenEmpty)
            open();
        if (stream)
            stream->finish(d->data);
    } catch (...) {
        // On failure no rows are held. streamedRows stays -1 from beginRead, so printingStatus
        // reports nothing.
        d->reading.reset();
        d->data.rows.clear();
        d->dataRead = false;
        throw;
    }
    // The buffer is released, and dataRead stays false so that printOut or exportReport reads
    // again. streamedRows carries the count to printingStatus.
    d->data.rows.clear();
    d->data.rows.squeeze();
    d->dataRead = false;
    d->streamedRows = count;
}

const ReportTable& Report::data() const
{
    return d->data;
}

QList<QVariantList> Report::takeRows()
{
    // The rows leave the report. streamedRows adds them up across calls: from -1, taking 100 rows
    // gives 100, and 50 more give 150.
    QList<QVariantList> rows = std::exchange(d->data.rows, {});
    d->dataRead = false;
    d->streamedRows = std::max<qsizetype>(0, d->streamedRows) + rows.size();
    return rows;
}

PrintingStatus Report::printingStatus()
{
    PrintingStatus status;
    // Held rows are counted first, then rows streamed or taken. With neither, the counts stay 0.
    if (d->dataRead) {
        status.recordCount = int(d->data.rows.size());
        status.pageCount = pageCount(d->data, d->data.rows.size());
    } else if (d->streamedRows >= 0) {
        status.recordCount = int(d->streamedRows);
        status.pageCount = pageCount(d->data, d->streamedRows);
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
    // Any code other than Portrait or Landscape returns to the definition's orientation.
    d->orientation = (code == Portrait || code == Landscape) ? code : DefaultOrientation;
    d->data.landscape = paperOrientation() == Landscape;
}

void Report::selectPrinter(const QString& driverName, const QString& deviceName, const QString& port)
{
    d->printer = deviceName;
}

void Report::printOut(bool prompt, int copies)
{
    // Reads first when no read is held. Without a selected printer, the default printer is used.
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
    // Formats other than report files go to ReportExport.
    if (options.formatType != ExportOptions::ReportFile &&
        options.formatType != ExportOptions::ReportFileOlder) {
        ReportExport::write(d->data, options);
        return;
    }
    const QString path = reportFilePath(options);
    ReportDefinition saved = savedDefinition();
    // The rows go into the saved definition, so the file opens again with its data.
    saved.savedRows = d->data.rows;
    QString error;
    if (!ReportFile::write(saved, path, &error))
        throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(path, error));
}

QString Report::reportFilePath(const ExportOptions& options)
{
    const QString path = ReportExport::targetPath(options);
    // An empty target path fails with NoFileName.
    if (path.isEmpty())
        throw ReportError(ReportError::NoFileName, QStringLiteral("No export file name given"));
    return path;
}

ReportDefinition Report::savedDefinition() const
{
    // The report with its rows, the values as they now are: the file opens again with its data.
    const ExportOptions& options = d->exportOptions;
    ReportDefinition saved = *d->definition;
    // ReportFileOlder writes the older file version; every other format writes the current one.
    saved.version = options.formatType == ExportOptions::ReportFileOlder ? ReportDefinition::kOlderVersion
                                                                         : ReportDefinition::kCurrentVersion;
    saved.orientation = paperOrientation();
    saved.selectionFormula = d->selectionFormula;
    for (qsizetype i = 0; i < saved.tables.size() && i < qsizetype(d->tables.size()); ++i) {
        saved.tables[i].location = d->tables.at(size_t(i))->location();
        // Properties are rebuilt from each table's current connection properties, leaving out the
        // one named exactly "Password".
        saved.tables[i].properties.clear();
        DatabaseTable& table = *d->tables.at(size_t(i));
        for (int p = 1; p <= table.connectionPropertyCount(); ++p) {
            const ConnectionProperty& property = table.connectionProperty(p);
            if (property.name() != QLatin1String("Password"))
                saved.tables[i].properties.append({property.name(), property.value()});
        }
    }
    // The fields record the types the last read settled.
    for (qsizetype c = 0; c < saved.fields.size() && c < d->data.columns.size(); ++c)
        saved.fields[c].type = d->data.columns.at(c).type;
    saved.hasSavedData = true;
    // Rows are cleared here; exportReport adds its own, and a stream writes them as they come.
    saved.savedRows.clear();
    return saved;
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
    // Throws when the text does not parse, and the stored formula is left unchanged.
    Formula parsed = Formula::parse(formula);
    // Checked against what is known before a read: the report's tables, its parameters and
    // the types its fields declare. Columns it does not show are checked by the next read.
    const ReportDefinition& def = *d->definition;
    QStringList sources;
    QList<QMetaType::Type> types;
    for (const ReportFieldDefinition& field : def.fields) {
        sources << field.source;
        types << field.type;
    }
    // Each source's first column by its folded name: linear in the formula's references.
    QHash<QString, int> columns;
    // As in a read, each folded source maps to its first field's column.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (!columns.contains(sources.at(i).toCaseFolded()))
            columns.insert(sources.at(i).toCaseFolded(), int(i));
    }
    for (const QString& source : parsed.fieldSources()) {
        const QString table = source.left(source.indexOf(u'.'));
        if (!hasTableNamed(d->tables, table))
            throw ReportError(ReportError::BadFormula,
                              QStringLiteral("The report has no table %1 for {%2}").arg(table, source));
        // Sources no field shows get columns after the fields, with an unknown type, as a read
        // would fetch them.
        if (!columns.contains(source.toCaseFolded())) {
            columns.insert(source.toCaseFolded(), int(sources.size()));
            sources << source;
            types << QMetaType::UnknownType;
        }
    }
    Formula::Context context;
    context.column = [&columns](const QString& source) { return columns.value(source.toCaseFolded(), -1); };
    context.columnTypes = types;
    // This context does not set parameterValuesRequired the way a read does, so parameters need no
    // values yet.
    context.parameter = [this](const QString& name) -> const ParameterField* {
        for (const auto& parameter : d->parameters) {
            if (parameter->name().compare(name, Qt::CaseInsensitive) == 0)
                return parameter.get();
        }
        return nullptr;
    };
    parsed.bind(context);
    // Stored only once the parse, the table check and the bind have all succeeded.
    d->selectionFormula = formula;
}

QList<ReportAlert> Report::alerts() const
{
    return d->definition->alerts;
}

int Report::alertCount() const
{
    return int(d->definition->alerts.size());
}

int Report::alertRecordCount(int position) const
{
    if (position < 1 || position > alertCount())
        throw QxError::outOfRange();
    // Before any read finishes, alertCounts is empty and every valid position gives 0.
    return position <= d->alertCounts.size() ? d->alertCounts.at(position - 1) : 0;
}

QDate Report::printDate() const
{
    return qxToday().date();
}
