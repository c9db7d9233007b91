// A selection formula keeps the rows SQLite's own WHERE keeps on the same table: numbers, texts in
// number, date and Boolean fields, nulls, empty texts, dates and truths, through every operator,
// "not", parentheses, each precedence rule and parameters with no, one and several values. A value
// not of its field's kind counts as null, so the WHERE runs on a view of the table that makes it so.
#include "platform/report/OdbcPool.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes the table and the view the WHERE clauses read (the rows hold each kind of trouble at least
// once), then reads WHERE clauses as a JSON list on standard input and writes SQLite's count for
// each.
const char* const kMakeAndCount = R"(
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript('''
CREATE TABLE T (ID INTEGER, Score NUMERIC, Name TEXT, Born DATE, Flag BOOLEAN);
INSERT INTO T VALUES (1, 0, 'Ann', '1999-12-31', 1);
INSERT INTO T VALUES (2, 12.5, 'Bo', '2000-01-01', 0);
INSERT INTO T VALUES (3, 'n/a', 'Cy', '2010-05-06', 1);
INSERT INTO T VALUES (4, '', '', '', '');
INSERT INTO T VALUES (5, NULL, NULL, NULL, NULL);
INSERT INTO T VALUES (6, 5, 'ann', 'n/a', 'maybe');
INSERT INTO T VALUES (7, 100, 'Dee', '2026-03-14', 0);
INSERT INTO T VALUES (8, -3, 'Ann', '1980-02-29', 1);
INSERT INTO T VALUES (9, 150, 'Eve', NULL, 1);
INSERT INTO T VALUES (10, 10, 'Bo', '2000-01-01', NULL);
INSERT INTO T VALUES (11, '10abc', 'Zed', 'soon', 'n/a');
INSERT INTO T VALUES (12, 0, 'Bo', '2005-06-07', 0);
INSERT INTO T VALUES (13, 7, NULL, '2026-03-15', 1);
CREATE VIEW V AS SELECT ID,
  CASE WHEN typeof(Score) IN ('integer', 'real') THEN Score END AS Score,
  Name,
  CASE WHEN Born GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' THEN Born END AS Born,
  CASE WHEN typeof(Flag) = 'integer' AND Flag IN (0, 1) THEN Flag END AS Flag
FROM T;
''')
db.commit()
print(json.dumps([db.execute('SELECT COUNT(*) FROM V WHERE ' + w).fetchone()[0]
                  for w in json.load(sys.stdin)]))
)";

const char* const kReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuilvexReport version="2">
  <Title>Formula agreement</Title>
  <Table name="T" dll="odbc" location="T">
    <Property name="Connection String">Driver=SQLite3;StepAPI=1</Property>
    <Property name="Database">t.db</Property>
  </Table>
  <Parameter name="None" type="12" multiple="Yes" prompt="no values"/>
  <Parameter name="One" type="12" multiple="No" prompt="one value">
    <Default>Ann</Default>
  </Parameter>
  <Parameter name="Several" type="12" multiple="Yes" prompt="several values">
    <Default>Ann</Default>
    <Default>Bo</Default>
    <Default>Cy</Default>
  </Parameter>
  <Parameter name="Least" type="7" multiple="No" prompt="a number">
    <Default>10</Default>
  </Parameter>
  <Query>
    <Field name="ID" source="T.ID" type="Integer"/>
    <Field name="Score" source="T.Score" type="Number"/>
    <Field name="Name" source="T.Name" type="Text"/>
    <Field name="Born" source="T.Born" type="Date"/>
    <Field name="Flag" source="T.Flag" type="Boolean"/>
  </Query>
</QuilvexReport>
)";

// Makes the table in the database file and gives SQLite's count for each WHERE clause.
QJsonArray sqliteCounts(const QString& database, const QJsonArray& wheres)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kMakeAndCount), database});
    python.write(QJsonDocument(wheres).toJson());
    python.closeWriteChannel();
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

struct Case
{
    const char* formula;
    const char* where;               // on the view; nullptr: the read fails for want of a value
    QStringList severalValues = {};  // current values of {?Several} instead of its defaults
};

const Case kCases[] = {
    // Each comparison on numbers, with texts, empty texts and nulls in the number field.
    {"{T.Score} = 0", "Score = 0"},
    {"{T.Score} <> 0", "Score <> 0"},
    {"{T.Score} < 10", "Score < 10"},
    {"{T.Score} <= 10", "Score <= 10"},
    {"{T.Score} > 10", "Score > 10"},
    {"{T.Score} >= 10", "Score >= 10"},
    {"{T.Score} >= -3 and {T.Score} <= 12.5", "Score >= -3 AND Score <= 12.5"},
    {"{T.Score} > {T.ID}", "Score > ID"},
    // Texts: letter case counts, an empty text is a text.
    {"{T.Name} = \"Ann\"", "Name = 'Ann'"},
    {"{T.Name} <> 'Ann'", "Name <> 'Ann'"},
    {"{T.Name} = \"\"", "Name = ''"},
    {"{T.Name} < \"M\"", "Name < 'M'"},
    {"{T.Name} >= \"ann\"", "Name >= 'ann'"},
    // Dates, with texts that are no dates.
    {"{T.Born} >= Date(2000,1,1)", "Born >= '2000-01-01'"},
    {"{T.Born} < Date(2000,1,1) or {T.Born} = Date(2010,5,6)", "Born < '2000-01-01' OR Born = '2010-05-06'"},
    {"{T.Born} <> Date(2000,1,1)", "Born <> '2000-01-01'"},
    // Truths, with texts that are none.
    {"{T.Flag}", "Flag"},
    {"{T.Flag} = True", "Flag = 1"},
    {"{T.Flag} <> False", "Flag <> 0"},
    {"not {T.Flag}", "NOT Flag"},
    {"not not {T.Flag}", "NOT NOT Flag"},
    {"{T.Flag} = ({T.Score} > 5)", "Flag = (Score > 5)"},
    {"true", "1"},
    {"false or {T.Flag}", "0 OR Flag"},
    // "not" binds looser than a comparison and tighter than "and"; "and" tighter than "or".
    {"not {T.Score} = 0", "NOT Score = 0"},
    {"not ({T.Score} = 0)", "NOT (Score = 0)"},
    {"not {T.Flag} and {T.Score} > 0", "NOT Flag AND Score > 0"},
    {"not ({T.Flag} and {T.Score} > 0)", "NOT (Flag AND Score > 0)"},
    {"not {T.Flag} or {T.Score} = 0", "NOT Flag OR Score = 0"},
    {"{T.Score} > 5 or {T.Name} = \"Ann\" and {T.Flag}", "Score > 5 OR Name = 'Ann' AND Flag"},
    {"({T.Score} > 5 or {T.Name} = \"Ann\") and {T.Flag}", "(Score > 5 OR Name = 'Ann') AND Flag"},
    {"{T.Flag} and {T.Score} > 0 or {T.Name} = \"Bo\"", "Flag AND Score > 0 OR Name = 'Bo'"},
    {"{T.Flag} and ({T.Score} > 0 or {T.Name} = \"Bo\")", "Flag AND (Score > 0 OR Name = 'Bo')"},
    {"not ({T.Score} > 0 and {T.Score} < 100) or not {T.Name} = \"Bo\"",
     "NOT (Score > 0 AND Score < 100) OR NOT Name = 'Bo'"},
    // Parameters: one value, several (= is IN, <> is NOT IN), the first of several elsewhere.
    {"{T.Name} = {?One}", "Name = 'Ann'"},
    {"{T.Name} <> {?One}", "Name <> 'Ann'"},
    {"{T.Name} = {?Several}", "Name IN ('Ann', 'Bo', 'Cy')"},
    {"{T.Name} <> {?Several}", "Name NOT IN ('Ann', 'Bo', 'Cy')"},
    {"not {T.Name} = {?Several}", "NOT Name IN ('Ann', 'Bo', 'Cy')"},
    {"{T.Name} = {?Several} or {T.Score} > 100", "Name IN ('Ann', 'Bo', 'Cy') OR Score > 100"},
    {"{T.Name} > {?Several}", "Name > 'Ann'"},
    {"{T.Name} = {?Several}", "Name IN ('Eve', 'Dee')", {"Eve", "Dee"}},
    {"{T.Name} <> {?Several}", "Name <> 'Eve'", {"Eve"}},
    {"{T.Score} >= {?Least}", "Score >= 10"},
    // A parameter with no values: the read fails, as a condition of the query does.
    {"{T.Name} = {?None}", nullptr},
    {"{T.Name} <> {?None}", nullptr},
    {"{T.Flag} or {T.Name} = {?None}", nullptr},
};

} // namespace

TEST(SqliteAgreementTest, EachFormulaKeepsTheRowsSqlitesWhereKeeps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString reportPath = dir.filePath(QStringLiteral("t.rpt"));
    writeFile(reportPath, kReport);
    QJsonArray wheres;
    for (const Case& c : kCases)
        wheres.append(QString::fromUtf8(c.where ? c.where : "0"));
    const QJsonArray counts = sqliteCounts(dir.filePath(QStringLiteral("t.db")), wheres);
    ASSERT_EQ(counts.size(), qsizetype(std::size(kCases)));

    OdbcPool::closeAll();
    ReportApplication app;
    qsizetype i = 0;
    for (const Case& c : kCases) {
        const int sqliteCount = counts.at(i++).toInt();
        SCOPED_TRACE(std::string(c.formula) + (c.where ? std::string("  vs  ") + c.where : std::string()));
        auto report = app.openReport(reportPath);
        for (const QString& value : c.severalValues)
            report->parameterField(3).addCurrentValue(value);
        report->setRecordSelectionFormula(QString::fromUtf8(c.formula));
        if (!c.where) {
            try {
                report->readRecords();
                ADD_FAILURE() << "read with a parameter that has no value";
            } catch (const ReportError& error) {
                EXPECT_EQ(error.number(), ReportError::MissingValue);
                EXPECT_EQ(error.description(), "No value given for parameter None");
            }
            continue;
        }
        report->readRecords();
        EXPECT_EQ(report->data().rows.size(), sqliteCount);
    }
    // The table does hold what the cases are about: no case may pass by keeping nothing at all.
    EXPECT_GT(counts.at(0).toInt(), 0);
    OdbcPool::closeAll();
}

TEST(SqliteAgreementTest, AnAlertCountsTheRowsSqliteCounts)
{
    // The over-count the alerts had: a text in a number field counted as 0.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text = kReport;
    text.replace("  <Query>", "  <Alert name=\"Zero\" condition=\"{T.Score} = 0\">zero</Alert>\n"
                              "  <Alert name=\"Unset\" condition=\"{T.Name} = {?None}\">none</Alert>\n"
                              "  <Query>");
    const QString reportPath = dir.filePath(QStringLiteral("t.rpt"));
    writeFile(reportPath, text);
    const QJsonArray counts =
        sqliteCounts(dir.filePath(QStringLiteral("t.db")), {QStringLiteral("Score = 0"), QStringLiteral("1")});
    OdbcPool::closeAll();
    ReportApplication app;
    auto report = app.openReport(reportPath);
    report->readRecords();
    EXPECT_EQ(report->data().rows.size(), counts.at(1).toInt());
    EXPECT_EQ(report->alertRecordCount(1), counts.at(0).toInt());
    EXPECT_EQ(report->alertRecordCount(2), 0); // a parameter without values: counts nothing
    OdbcPool::closeAll();
}
