// A selection formula keeps the rows SQLite's own WHERE keeps on the same table: numbers, texts in
// number, date and Boolean fields, nulls, empty texts, a text holding a NUL character, dates and
// truths, through every operator, "not", parentheses, each precedence rule and parameters with no,
// one and several values. A value not of its field's kind counts as null, so the WHERE runs on a
// view of the table that makes it so.
#include "platform/report/Formula.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"

#include <QDate>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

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
INSERT INTO T VALUES (14, 1, 'Ann' || char(0) || 'x', '2001-02-03', 1);
ALTER TABLE T ADD COLUMN Note TEXT;
UPDATE T SET Note = 'b' || char(0) || 'c' WHERE ID IN (2, 7);
UPDATE T SET Note = 'b' WHERE ID IN (3, 14);
CREATE VIEW V AS SELECT ID,
  CASE WHEN typeof(Score) IN ('integer', 'real') THEN Score END AS Score,
  Name,
  CASE WHEN Born GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' THEN Born END AS Born,
  CASE WHEN typeof(Flag) = 'integer' AND Flag IN (0, 1) THEN Flag END AS Flag,
  Note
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
    <Field name="Note" source="T.Note" type="Text"/>
  </Query>
</QuilvexReport>
)";

// Makes the table in the database file and gives SQLite's count for each WHERE clause.
QJsonArray sqliteCounts(const QString& database, const QJsonArray& wheres, const char* script = kMakeAndCount)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), database});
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
    const char* where;              // on the view; nullptr: the read fails for want of a value
    QStringList severalValues = {}; // current values of {?Several} instead of its defaults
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
    // Texts holding a NUL character, in one text column of a row or the other.
    {"{T.Note} = \"b\"", "Note = 'b'"},
    {"{T.Note} > \"b\" or {T.Name} > \"Ann\"", "Note > 'b' OR Name > 'Ann'"},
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
    const QJsonArray counts = sqliteCounts(dir.filePath(QStringLiteral("t.db")),
                                           {QStringLiteral("Score = 0"), QStringLiteral("1")});
    OdbcPool::closeAll();
    ReportApplication app;
    auto report = app.openReport(reportPath);
    report->readRecords();
    EXPECT_EQ(report->data().rows.size(), counts.at(1).toInt());
    EXPECT_EQ(report->alertRecordCount(1), counts.at(0).toInt());
    EXPECT_EQ(report->alertRecordCount(2), 0); // a parameter without values: counts nothing
    OdbcPool::closeAll();
}

namespace {

// A table of the values that are hard to select exactly: whole numbers next to 2 to the power 53
// and at the ends of 64 bits, doubles one step from 3, infinities, texts of the words "inf" and
// "nan" in number fields, accented, CJK and emoji texts, dates and times in forms of other kinds.
// Each column cycles through its own list, so the rows mix them. The view holds what the engine
// reads: a value not of its field's kind is null; dates, date-times and times become day numbers.
const char* const kMakeTrickyAndCount = R"py(
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute('CREATE TABLE G (ID INTEGER, I INTEGER, N NUMERIC, R REAL, S TEXT, D DATE, DT DATETIME, '
           'TM TIME, B BOOLEAN)')
I = [None, 0, 1, -1, 3, 9007199254740991, 9007199254740992, 9007199254740993, -9007199254740993,
     9223372036854775807, -9223372036854775808, 2.5, 1e20, 'abc', 'inf', '', '12x']
N = [None, 0, 3, 3.0000000000000004, 2.9999999999999996, 9007199254740992, 9007199254740993,
     -9007199254740993, 0.1, 12.5, -3, 1e300, -1e-300, 1.7976931348623157e308, float('inf'),
     float('-inf'), 'inf', '-inf', '+inf', 'INF', 'Infinity', 'nan', '0x10', '1,5', 'n/a', '']
R = [None, 9007199254740992.0, 9007199254740994.0, 3.0, 3.0000000000000004, 1e20, 0.1, 0.30000000000000004,
     -1e-300, 5e-324, 'inf', 'NaN', 12.5]
S = [None, 'Ann', 'ann', 'Bo', '', '\u00e9', 'e\u0301', '\u03a9', '\u4e2d\u6587', '\u65e5\u672c',
     '\U0001F600', '\uFF21', 'a\U0001F600', 'a\uFF21', 'a', 'Zed', "O'Brien", '\uFFFD', '10']
D = [None, '2000-01-01', '1999-12-31', '2026-03-14', '0900-01-01', '1899-12-31', '2026-03-14 10:30:00',
     '2026-03-14Z', '2026-02-30', 'soon', '', 20260314, '2026-3-14']
DT = [None, '2026-03-14 10:30:00', '2026-03-14T10:30:00', '2026-03-14 00:00:00', '2026-03-14 10:30:00.250',
      '1899-12-31 23:59:59.5', '2026-03-14 10:30:00Z', '2026-03-14 10:30:00+01:00', '2026-03-14 10:30',
      '2026-03-14', '2026-03-14 10:30:00.123456', '2026-02-30 10:00:00', 'n/a']
TM = [None, '10:30:00', '10:30:00.5', '10:30:00.500', '00:00:00', '23:59:59.999', '10:30', '10:30:00Z',
      '25:00:00', 'noon', '10:30:00.1234']
B = [None, 1, 0, 2, 'true', 'True', 'False', 'false', 'yes', 'T', '', 'maybe']
columns = [I, N, R, S, D, DT, TM, B]
for k in range(70):
    db.execute('INSERT INTO G VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
               [k] + [c[(k * 7 + i) % len(c)] for i, c in enumerate(columns)])
fraction = "(length({0}) = {1} OR substr({0}, {2}) GLOB '.[0-9]' OR substr({0}, {2}) GLOB '.[0-9][0-9]' " \
           "OR substr({0}, {2}) GLOB '.[0-9][0-9][0-9]')"
db.executescript('''
CREATE VIEW V AS SELECT ID,
  CASE WHEN typeof(I) = 'integer' THEN I END AS I,
  CASE WHEN typeof(N) IN ('integer', 'real') THEN N END AS N,
  CASE WHEN typeof(R) IN ('integer', 'real') THEN R END AS R,
  S,
  CASE WHEN typeof(D) = 'text' AND D GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND date(julianday(D)) = D
       THEN julianday(D) END AS D,
  CASE WHEN typeof(DT) = 'text'
        AND substr(DT, 1, 19) GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9][ T][0-9][0-9]:[0-9][0-9]:[0-9][0-9]'
        AND ''' + fraction.format('DT', 19, 20) + '''
        AND strftime('%Y-%m-%d %H:%M:%S', julianday(DT)) = replace(substr(DT, 1, 19), 'T', ' ')
       THEN julianday(DT) END AS DT,
  CASE WHEN typeof(TM) = 'text' AND substr(TM, 1, 8) GLOB '[0-9][0-9]:[0-9][0-9]:[0-9][0-9]'
        AND ''' + fraction.format('TM', 8, 9) + ''' AND time(substr(TM, 1, 8)) = substr(TM, 1, 8)
       THEN julianday('2000-01-01 ' || TM) END AS TM,
  CASE WHEN typeof(B) = 'integer' AND B IN (0, 1) THEN B WHEN B IS 'True' THEN 1 WHEN B IS 'False' THEN 0
  END AS B
FROM G;
''')
db.commit()
print(json.dumps([db.execute('SELECT COUNT(*) FROM V WHERE ' + w).fetchone()[0]
                  for w in json.load(sys.stdin)]))
)py";

const char* const kTrickyReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuilvexReport version="2">
  <Title>Tricky values</Title>
  <Table name="G" dll="odbc" location="G">
    <Property name="Connection String">Driver=SQLite3;StepAPI=1</Property>
    <Property name="Database">t.db</Property>
  </Table>
  <Query>
    <Field name="ID" source="G.ID" type="Integer"/>
    <Field name="I" source="G.I" type="Integer"/>
    <Field name="N" source="G.N" type="Number"/>
    <Field name="R" source="G.R" type="Number"/>
    <Field name="S" source="G.S" type="Text"/>
    <Field name="D" source="G.D" type="Date"/>
    <Field name="DT" source="G.DT" type="DateTime"/>
    <Field name="TM" source="G.TM" type="Time"/>
    <Field name="B" source="G.B" type="Boolean"/>
  </Query>
</QuilvexReport>
)";

// A formula and the WHERE clause on the view that means the same.
struct Generated
{
    QString formula;
    QString where;
};

// Formulas of comparisons of every kind joined by "and", "or", "not" and parentheses, each with
// its WHERE clause. The same seed gives the same formulas on every run and every platform: the
// engine's raw output is fixed by the standard, and nothing else draws from it.
class FormulaGenerator
{
public:
    Generated next() { return expression(kMaxDepth); }

private:
    static constexpr std::uint32_t kSeed = 20260314;
    static constexpr int kMaxDepth = 3;

    unsigned pick(unsigned count) { return unsigned(m_random() % count); }
    template <typename T, size_t N> const T& any(const T (&list)[N]) { return list[pick(unsigned(N))]; }

    Generated expression(int depth)
    {
        if (depth == 0 || pick(3) == 0)
            return atom();
        const Generated a = expression(depth - 1);
        switch (pick(5)) {
        case 0:
        case 1: {
            const Generated b = expression(depth - 1);
            return {a.formula + " and " + b.formula, a.where + " AND " + b.where};
        }
        case 2: {
            const Generated b = expression(depth - 1);
            return {a.formula + " or " + b.formula, a.where + " OR " + b.where};
        }
        case 3:
            return {"not " + a.formula, "NOT " + a.where};
        default:
            return {"(" + a.formula + ")", "(" + a.where + ")"};
        }
    }

    Generated comparison(const QString& left, const QString& leftSql, const QString& right,
                         const QString& rightSql)
    {
        const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
        const QString op = QString::fromLatin1(any(ops));
        return {left + u' ' + op + u' ' + right, leftSql + u' ' + op + u' ' + rightSql};
    }

    Generated atom()
    {
        const char* const numbers[] = {"I", "N", "R"};
        // Written alike in both languages.
        const char* const numberLiterals[] = {"0",
                                              "3",
                                              "-1",
                                              "2.5",
                                              "3.0000000000000004",
                                              "2.9999999999999996",
                                              "9007199254740992",
                                              "9007199254740993",
                                              "-9007199254740993",
                                              "9223372036854775807",
                                              "100000000000000000000",
                                              "0.1",
                                              "0.30000000000000004",
                                              "-3",
                                              "12.5"};
        const char16_t* const texts[] = {u"Ann",    u"ann",    u"",           u"\u00e9", u"e\u0301",
                                         u"\u03a9", u"\u4e2d", u"\U0001F600", u"\uFF21", u"a\U0001F600",
                                         u"a",      u"Zed",    u"O'Brien",    u"\uFFFD", u"10"};
        const int dates[][3] = {{2000, 1, 1},  {1999, 12, 31}, {2026, 3, 14},
                                {2026, 3, 15}, {900, 1, 1},    {1899, 12, 31}};
        auto field = [](const char* column) { return QStringLiteral("{G.%1}").arg(QLatin1String(column)); };
        switch (pick(10)) {
        case 0:
        case 1: {
            const char* column = any(numbers);
            const QString literal = QString::fromLatin1(any(numberLiterals));
            return comparison(field(column), QLatin1String(column), literal, literal);
        }
        case 2: {
            const char* a = any(numbers);
            const char* b = any(numbers);
            return comparison(field(a), QLatin1String(a), field(b), QLatin1String(b));
        }
        case 3:
        case 4: {
            const QString text = QString::fromUtf16(any(texts));
            return comparison(field("S"), QStringLiteral("S"),
                              u'"' + QString(text).replace(u'"', "\"\"") + u'"',
                              u'\'' + QString(text).replace(u'\'', "''") + u'\'');
        }
        case 5: {
            const char* const columns[] = {"D", "DT"};
            const char* column = any(columns);
            const auto& date = dates[pick(std::size(dates))];
            const QDate day(date[0], date[1], date[2]);
            return comparison(
                field(column), QLatin1String(column),
                QStringLiteral("Date(%1,%2,%3)").arg(date[0]).arg(date[1]).arg(date[2]),
                QStringLiteral("julianday('%1')").arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
        }
        case 6: {
            const char* const columns[] = {"D", "DT", "TM"};
            const char* column = any(columns);
            const bool time = QLatin1String(column) == QLatin1String("TM");
            const char* other = time ? "TM" : any(columns);
            if (!time && QLatin1String(other) == QLatin1String("TM"))
                other = "D";
            return comparison(field(column), QLatin1String(column), field(other), QLatin1String(other));
        }
        case 7: {
            switch (pick(4)) {
            case 0:
                return {field("B"), QStringLiteral("B")};
            case 1:
                return comparison(field("B"), QStringLiteral("B"), QStringLiteral("True"),
                                  QStringLiteral("1"));
            case 2:
                return comparison(field("B"), QStringLiteral("B"), QStringLiteral("False"),
                                  QStringLiteral("0"));
            default: {
                const Generated inner = atomOfNumbers();
                return comparison(field("B"), QStringLiteral("B"), u'(' + inner.formula + u')',
                                  u'(' + inner.where + u')');
            }
            }
        }
        case 8:
            return atomOfNumbers();
        default:
            return pick(2) ? Generated{QStringLiteral("true"), QStringLiteral("1")}
                           : Generated{QStringLiteral("false"), QStringLiteral("0")};
        }
    }

    Generated atomOfNumbers()
    {
        const char* const numbers[] = {"I", "N", "R"};
        const char* a = any(numbers);
        const char* b = any(numbers);
        return comparison(QStringLiteral("{G.%1}").arg(QLatin1String(a)), QLatin1String(a),
                          QStringLiteral("{G.%1}").arg(QLatin1String(b)), QLatin1String(b));
    }

    std::mt19937 m_random{kSeed};
};

} // namespace

TEST(SqliteAgreementTest, GeneratedFormulasOverTrickyValuesKeepTheRowsSqlitesWhereKeeps)
{
    constexpr int kFormulas = 1500;
    constexpr int kThroughWholeReads = 15; // also read through the report's selection, end to end
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString reportPath = dir.filePath(QStringLiteral("t.rpt"));
    writeFile(reportPath, kTrickyReport);
    FormulaGenerator generator;
    QList<Generated> formulas;
    QJsonArray wheres;
    for (int i = 0; i < kFormulas; ++i) {
        formulas << generator.next();
        wheres.append(formulas.last().where);
    }
    const QJsonArray counts = sqliteCounts(dir.filePath(QStringLiteral("t.db")), wheres, kMakeTrickyAndCount);
    ASSERT_EQ(counts.size(), kFormulas);

    OdbcPool::closeAll();
    ReportApplication app;
    auto report = app.openReport(reportPath);
    report->readRecords();
    const ReportTable all = report->data();
    ASSERT_EQ(all.rows.size(), 70);
    Formula::Context context;
    context.column = [&all](const QString& source) {
        for (qsizetype c = 0; c < all.columns.size(); ++c) {
            if (QStringLiteral("G.") + all.columns.at(c).name == source)
                return int(c);
        }
        return -1;
    };
    for (const ReportColumn& column : all.columns)
        context.columnTypes << column.type;

    int kept = 0, mismatches = 0;
    for (int i = 0; i < kFormulas; ++i) {
        const Generated& g = formulas.at(i);
        SCOPED_TRACE((g.formula + QStringLiteral("  vs  ") + g.where).toStdString());
        Formula formula = Formula::parse(g.formula);
        formula.bind(context);
        const int ours = int(std::count_if(all.rows.begin(), all.rows.end(),
                                           [&](const QVariantList& row) { return formula.holds(row); }));
        EXPECT_EQ(ours, counts.at(i).toInt());
        mismatches += ours != counts.at(i).toInt();
        kept += ours > 0;
        if (i % (kFormulas / kThroughWholeReads) == 0) {
            report->setRecordSelectionFormula(g.formula);
            report->readRecords();
            EXPECT_EQ(report->data().rows.size(), ours);
        }
        if (mismatches > 20)
            break;
    }
    // The formulas are of every kind: most keep some rows and most drop some.
    EXPECT_GT(kept, kFormulas / 3);
    OdbcPool::closeAll();
}
