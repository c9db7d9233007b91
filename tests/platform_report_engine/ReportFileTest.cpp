// The report file format and the connection strings made from a table's properties.
#include "EngineTestSupport.h"

#include "platform/report/DatabaseTable.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportExport.h"

#include <QDate>
#include <QFile>
#include <QProcess>

#include <cstring>
#include <limits>

namespace {

// Returns the bytes of a sample report in the Reports folder under the sample folder. When the
// file cannot be opened it returns empty bytes instead of failing, so a missing sample shows up in
// the parse that follows.
QByteArray sampleReport(const QString& name)
{
    QFile file(sampleFolder() + QStringLiteral("/Reports/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each sample goes through parse, serialize, parse and serialize. The two serializations must
// match byte for byte, so serialize is stable on its own output even if the first parse normalizes
// the sample's text. The counts of tables, parameters, fields and conditions must also come
// through unchanged.
TEST(ReportFileTest, WritesWhatItReads)
{
    for (const char* name : {"OrdersByRegion.rpt", "OrdersByStatus.rpt", "CustomerOrders.rpt"}) {
        // Names the sample in any failure message from this pass of the loop.
        SCOPED_TRACE(name);
        const auto first = ReportFile::parse(sampleReport(QString::fromLatin1(name)));
        const QByteArray written = ReportFile::serialize(*first);
        const auto second = ReportFile::parse(written);
        EXPECT_EQ(ReportFile::serialize(*second), written);
        EXPECT_EQ(second->title, first->title);
        EXPECT_EQ(second->tables.size(), first->tables.size());
        EXPECT_EQ(second->parameters.size(), first->parameters.size());
        EXPECT_EQ(second->fields.size(), first->fields.size());
        EXPECT_EQ(second->conditions.size(), first->conditions.size());
    }
    // The one section of CustomerOrders holds two objects, and the second is a subreport. Its kind
    // and the nested report's first parameter type are checked as parsed, so a nested report keeps
    // its own parameters.
    const auto withSubreport = ReportFile::parse(sampleReport(QStringLiteral("CustomerOrders.rpt")));
    ASSERT_EQ(withSubreport->sections.size(), 1);
    ASSERT_EQ(withSubreport->sections.first().objects.size(), 2);
    const ReportObjectDefinition& subreport = withSubreport->sections.first().objects.at(1);
    EXPECT_EQ(subreport.kind, 5);
    ASSERT_TRUE(subreport.subreport);
    EXPECT_EQ(subreport.subreport->parameters.first().valueType, 7);
}

// Saved rows must read back with their kinds: a text, a date and a double in one row, and three
// nulls in the other.
TEST(ReportFileTest, SavedRowsKeepTheirValuesAndNulls)
{
    ReportDefinition report;
    report.title = QStringLiteral("Saved");
    report.fields = {{"Name", "", "T.Name", QMetaType::QString, 10},
                     {"When", "", "T.When", QMetaType::QDate, 10},
                     {"Amount", "", "T.Amount", QMetaType::Double, 10}};
    // The table has a Database property and a Password property. Serialize leaves the password
    // out, so its value never appears in the written bytes and only one property comes back.
    report.tables = {{"T", "odbc", "T", {{"Database", "x.db"}, {"Password", "secret"}}}};
    report.hasSavedData = true;
    // The text mixes an ampersand, angle brackets, quotes and the control character \x01. Each of
    // them must be written so that the text reads back unchanged.
    report.savedRows = {{QStringLiteral("A & <B> \"quoted\"\x01"), QDate(2026, 2, 3), 12.5},
                        {QVariant(), QVariant(), QVariant()}};
    const QByteArray written = ReportFile::serialize(report);
    EXPECT_FALSE(written.contains("secret"));
    const auto read = ReportFile::parse(written);
    ASSERT_EQ(read->savedRows.size(), 2);
    EXPECT_EQ(read->savedRows.at(0).at(0).toString(), "A & <B> \"quoted\"\x01");
    EXPECT_EQ(read->savedRows.at(0).at(1).toDate(), QDate(2026, 2, 3));
    EXPECT_DOUBLE_EQ(read->savedRows.at(0).at(2).toDouble(), 12.5);
    // A saved null must read back as null, not as an empty text.
    EXPECT_TRUE(read->savedRows.at(1).at(0).isNull());
    EXPECT_EQ(read->tables.first().properties.size(), 1); // the password is not kept
}

TEST(ReportFileTest, SavedNumbersReadBackAsTheSameDouble)
{
    // Each double as saved data writes it: toText's "inf" would read back as a word, "12" as a
    // whole number and "-0" without its sign.
    const double infinity = std::numeric_limits<double>::infinity();
    // Each case pairs a double with the exact text expected between Value tags. Infinities are
    // written as exponents too large for a double, so they read back as infinity. Zeros and whole
    // numbers get a ".0" so they read as doubles, not whole numbers. Other values use the shortest
    // digits that give back the same double, e.g. 0.1.
    const struct
    {
        double value;
        const char* written;
    } cases[] = {
        {infinity, "1e999"},
        {-infinity, "-1e999"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1000000.0, "1000000.0"},
        {1e15, "1e+15"},
        {0.1, "0.1"},
        {3.0000000000000004, "3.0000000000000004"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
    };
    ReportDefinition report;
    report.fields = {{"Amount", "", "T.Amount", QMetaType::Double, 10}};
    report.hasSavedData = true;
    for (const auto& c : cases)
        report.savedRows.append(QVariantList{c.value});
    // NaN, which no read gives (a database's NaN comes as its text), is written "nan" and reads
    // back as that text: a value not of its kind, a null in formulas as NaN is.
    report.savedRows.append(QVariantList{std::numeric_limits<double>::quiet_NaN()});
    const QByteArray written = ReportFile::serialize(report);
    const auto read = ReportFile::parse(written);
    // One row per case, plus the NaN row.
    ASSERT_EQ(read->savedRows.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].written);
        EXPECT_TRUE(written.contains(QByteArray("<Value>") + cases[i].written + "</Value>"));
        const QVariant& value = read->savedRows.at(qsizetype(i)).at(0);
        EXPECT_EQ(value.typeId(), QMetaType::Double);
        const double number = value.toDouble();
        // Compares the bytes of the doubles rather than using ==. Since -0.0 == 0.0 is true, only
        // this comparison shows that the sign of negative zero survived.
        EXPECT_EQ(std::memcmp(&number, &cases[i].value, sizeof(number)), 0) << number;
    }
    // The NaN row comes back as the text "nan", not as a double.
    EXPECT_EQ(read->savedRows.last().at(0), QVariant(QStringLiteral("nan")));
}

// Each damaged input must raise BadReportFile: bytes that are not XML, XML under a different root
// element, a document cut off inside an open Table element, and a Table without a name attribute.
TEST(ReportFileTest, DamagedOrMissingFilesAreErrors)
{
    struct Case
    {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {
        {"not xml", "this is no report"},
        {"another root", "<?xml version=\"1.0\"?><Schedule></Schedule>"},
        {"cut short", "<QuilvexReport version=\"2\"><Title>x</Title><Table name=\"T\">"},
        {"table without a name", "<QuilvexReport><Table location=\"x\"/></QuilvexReport>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorNumberOf([&] { ReportFile::parse(c.text); }), ReportError::BadReportFile);
    }
    // A path that does not exist and an empty path both give FileNotFound, not BadReportFile. A
    // caller can therefore tell a missing file from a damaged one.
    EXPECT_EQ(errorNumberOf([] { ReportFile::read(QStringLiteral("/nonexistent/x.rpt")); }),
              ReportError::FileNotFound);
    EXPECT_EQ(errorNumberOf([] { ReportFile::read(QString()); }), ReportError::FileNotFound);
    // Elements added by later versions are passed over.
    const auto report =
        ReportFile::parse("<QuilvexReport><Title>t</Title><Future a=\"1\"><X/></Future></QuilvexReport>");
    // The title is still read even though an unknown element with a child follows it.
    EXPECT_EQ(report->title, "t");
}

TEST(ReportFileTest, SubreportsNestAtMostEightDeep)
{
    // nested(n) wraps an inner report in n layers, each a report holding a section that holds a
    // subreport. With n = 8 the inner report sits eight subreport links below the top.
    auto nested = [](int depth) {
        const QByteArray open = "<QuilvexReport version=\"2\"><Section name=\"S\"><Subreport name=\"X\">";
        const QByteArray close = "</Subreport></Section></QuilvexReport>";
        return open.repeated(depth) + "<QuilvexReport version=\"2\"><Title>Inner</Title></QuilvexReport>" +
               close.repeated(depth);
    };
    auto inner = ReportFile::parse(nested(8));
    // Follows the first object of the first section down eight times to reach the report titled
    // Inner.
    for (int level = 0; level < 8; ++level) {
        ASSERT_TRUE(inner->sections.first().objects.first().subreport);
        inner = inner->sections.first().objects.first().subreport;
    }
    EXPECT_EQ(inner->title, "Inner");
    for (const int depth : {9, 200000}) {
        SCOPED_TRACE(depth);
        try {
            ReportFile::parse(nested(depth));
            // Reached only if parse returned instead of throwing.
            ADD_FAILURE() << "read subreports nested too deep";
        } catch (const ReportError& error) {
            EXPECT_EQ(error.number(), ReportError::BadReportFile);
            EXPECT_EQ(error.description(),
                      "Invalid report file: subreports nested more than 8 deep (line 1)");
        }
    }
}

TEST(ConnectionStringTest, PropertiesBecomeOdbcKeywords)
{
    struct Case
    {
        const char* name;
        QList<QPair<QString, QString>> properties;
        QString expected;
    };
    // How the cases map properties to the connection string. User ID becomes UID and Password
    // becomes PWD. A value holding ";" or "}" is put in braces with each "}" doubled, so "p;w}d"
    // becomes "{p;w}}d}". UseDSNProperties is left out. A DSN drops Server. A property replaces
    // the same key of the Connection String in place and leaves the string's other keys as
    // written. A name with a ";" is dropped, and a value with a leading space gets braces. For
    // SQLite, "../Data/s.db" is resolved against "/reports/Sub" to "/reports/Data/s.db". NoCreat=1
    // is appended, and StepAPI=1 is appended unless the string already sets StepAPI.
    const QList<Case> cases = {
        {"server logon",
         {{"Connection String", "Driver=PostgreSQL Unicode;Port=5432"},
          {"Server", "db1"},
          {"Database", "sales"},
          {"User ID", "rep"},
          {"Password", "p;w}d"},
          {"UseDSNProperties", "false"}},
         "Driver=PostgreSQL Unicode;Port=5432;Server=db1;Database=sales;UID=rep;PWD={p;w}}d}"},
        {"data source name wins over server",
         {{"DSN", "Sales"}, {"Server", "Sales"}, {"User ID", "u"}},
         "DSN=Sales;UID=u"},
        {"properties replace the string's keys",
         {{"Connection String", "Driver=X;Server=old;Database={a;b}"}, {"Server", "new"}},
         "Driver=X;Server=new;Database={a;b}"},
        {"odd property names stay out",
         {{"Driver", "X"}, {"Bad;Name", "1"}, {"Port", " 1"}},
         "Driver=X;Port={ 1}"},
        {"sqlite file beside the report",
         {{"Connection String", "Driver=SQLite3"}, {"Database", "../Data/s.db"}},
         "Driver=SQLite3;Database=/reports/Data/s.db;NoCreat=1;StepAPI=1"},
        {"sqlite keeps the string's own StepAPI",
         {{"Connection String", "Driver=SQLite3;StepAPI=0"}, {"Database", "/d/s.db"}},
         "Driver=SQLite3;StepAPI=0;Database=/d/s.db;NoCreat=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the folder that a relative Database path is resolved against.
        DatabaseTable table(QStringLiteral("T"), QStringLiteral("odbc"), QStringLiteral("T"), c.properties,
                            QStringLiteral("/reports/Sub"));
        EXPECT_EQ(table.connectionString(), c.expected);
    }

    // The SQLite driver ignores braces, so a value that needs them is refused, not passed on.
    DatabaseTable smuggled(QStringLiteral("T"), QStringLiteral("odbc"), QStringLiteral("T"),
                           {{"Connection String", "Driver=SQLite3"}, {"Database", "x.db;NoCreat=0"}},
                           QStringLiteral("/r"));
    // testConnectivity reports false instead of throwing. connection() throws LogonFailed with a
    // reason that names the Database property.
    EXPECT_FALSE(smuggled.testConnectivity());
    QString reason;
    EXPECT_EQ(errorNumberOf([&] { smuggled.connection(); }, &reason), ReportError::LogonFailed);
    EXPECT_TRUE(reason.contains(QLatin1String("Database"))) << reason.toStdString();
}

TEST(ConnectionStringTest, LogOffNamesAreGatheredAsTheLogonGathersThem)
{
    // The empty folder argument leaves no folder to resolve paths against. This table's Database
    // value needs none.
    DatabaseTable table(
        QStringLiteral("T"), QStringLiteral("odbc"), QStringLiteral("T"),
        {{"Connection String", "Provider=x;SERVER=abc;Database=Sales"}, {"Database", "Other"}}, QString());
    // The SERVER key in the string is found without regard to letter case. The later Database
    // property gives the same name to databaseName and to the connection string.
    EXPECT_EQ(table.serverName(), "abc");
    EXPECT_EQ(table.databaseName(), "Other"); // properties count in their order: the later one wins
    EXPECT_TRUE(table.connectionString().contains(QLatin1String("Database=Other")));
}

TEST(XmlExportTest, ControlCharactersAreLeftOutOfTheDocument)
{
    ReportTable table;
    // The form feed in the title and the \x01 in the cell are not allowed in an XML 1.0 document.
    // The export must leave them out for the file to be well formed.
    table.title = QStringLiteral("T\x0c");
    table.columns = {ReportColumn{"A", "A", QMetaType::QString, 5}};
    table.rows = {{QStringLiteral("x\x01y")}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    ExportOptions options;
    options.formatType = ExportOptions::Xml;
    options.diskFileName = path;
    ASSERT_NO_THROW(ReportExport::write(table, options));
    // xmllint with --noout prints nothing and exits with 0 only for a well-formed file. Its error
    // output is shown if it fails. The test needs xmllint on the search path and waits up to 30
    // seconds.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}
