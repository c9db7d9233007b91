// One table of values that are easy to get wrong, exported in every format and read back by the
// usual reader of each: every value must come back as it was, or in the one form the docs name
// for what a format cannot hold.
#include "EngineTestSupport.h"

#include "platform/report/ReportFile.h"
#include "platform/report/ReportValue.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

// Column values are both the field order in the report and positions within each row of
// trickyRows; kColumns is their count, 7.
enum Column { Id, Num, Whole, Txt, Day, Clock, Stamp, kColumns };
// Field widths in characters, by column. The fixed-width checks cut or pad each cell to these, so
// a record-format line is 4+24+20+26+10+12+23 = 119 characters.
const int kWidths[kColumns] = {4, 24, 20, 26, 10, 12, 23};
// 2^53 is the last point up to which a double holds every whole number exactly, so the rows use it
// and its neighbours to put some values just inside that range and some just outside.
constexpr qint64 k2To53 = qint64(1) << 53;

// Builds numbered pieces, each led by its own offset padded to four digits ("Long text 0000; Long
// text 0016; ..."), and cuts the last piece so the text is exactly 5000 characters.
QString longText()
{
    QString text;
    while (text.size() < 5000)
        text += QStringLiteral("Long text %1; ").arg(text.size(), 4, 10, QLatin1Char('0'));
    return text.left(5000);
}

// Each value the database holds, in the field's type.
QList<QVariantList> trickyRows()
{
    const double max = std::numeric_limits<double>::max();
    // Besides a tab, there are C0 controls, DEL and the C1 character 0x85, plus a literal
    // backslash-u sequence that must come back as six plain characters.
    const QString controls = QStringLiteral("Tab\tand controls ") + QChar(0x01) + QChar(0x1F) + QChar(0x7F) +
                             QChar(0x85) + QStringLiteral(" end \\u0001");
    // The NUL sits inside the text, so any stage that ends a string at a zero character loses "b
    // after a NUL".
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b after a NUL");
    const QString scripts = QString::fromUtf8("Ünïcödé àçcéñts 中文字 😀🎉 emoji");
    // Thirteen rows with Ids 1 to 13, each holding a value of every column's type or a null. The
    // values sit at edges: the largest double, the smallest subnormal, ±infinity, -0, whole
    // numbers around ±2^53 and at the qlonglong limits, dates on both sides of 1 March 1900, and
    // texts with controls, a NUL, line breaks, characters beyond U+FFFF and 5000 characters.
    return {
        {qlonglong(1), max, qlonglong(k2To53 + 1), QStringLiteral("CR LF inside\r\nthe text"),
         QDate(1899, 12, 31), QTime(0, 0), QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0, 1))},
        {qlonglong(2), -1e-300, qlonglong(k2To53), controls, QDate(1066, 10, 14), QTime(23, 59, 59, 999),
         QDateTime(QDate(1899, 12, 30), QTime(12, 0))},
        {qlonglong(3), 0.1, qlonglong(k2To53 - 1), QStringLiteral("Lone CR\rhere and LF\nthere"),
         QDate(2026, 12, 15), QTime(12, 34, 56, 120), QDateTime(QDate(2026, 12, 15), QTime(8, 30, 5, 678))},
        {qlonglong(4), 3.0000000000000004, qlonglong(-k2To53 - 1), scripts, QDate(1000, 1, 1),
         QTime(6, 7, 8, 9), QDateTime(QDate(1900, 3, 1), QTime(0, 0, 1))},
        {qlonglong(5), 123456789012345678.0, std::numeric_limits<qlonglong>::max(), longText(),
         QDate(1900, 2, 28), QTime(0, 0, 1), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))},
        {qlonglong(6), 3.141592653589793, std::numeric_limits<qlonglong>::min(), QString(), QDate(1900, 3, 1),
         QTime(18, 0), QDateTime(QDate(1000, 1, 1), QTime(0, 0, 0, 500))},
        {qlonglong(7), 5e-324, qlonglong(0), QStringLiteral("  padded  "), QVariant(), QVariant(),
         QVariant()},
        {qlonglong(8), 1e21, QVariant(), QVariant(), QDate(2000, 2, 29), QTime(12, 0), QVariant()},
        {qlonglong(9), QVariant(), qlonglong(-1), withNul, QVariant(), QVariant(), QVariant()},
        {qlonglong(10), std::numeric_limits<double>::infinity(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant()},
        {qlonglong(11), -std::numeric_limits<double>::infinity(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant()},
        {qlonglong(12), -0.0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {qlonglong(13), 1000000.0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
}

// Where the report's rows come from: the saved data of a report file, or a SQLite table read
// through the ODBC driver.
enum class Source { SavedData, Database };
// Every test runs once per source, saved data first.
const Source kSources[] = {Source::SavedData, Source::Database};

const char* sourceName(Source source)
{
    return source == Source::SavedData ? "saved data" : "database";
}

// The documented text of a value: the engine's own for most, written out here for times and
// date-times, which carry their milliseconds only where they have them.
QString writtenText(const QVariant& value)
{
    // Milliseconds are shown only when there are some: 12:34:56.120 is written "12:34:56.120", but
    // midnight is written "00:00:00".
    if (value.typeId() == QMetaType::QTime) {
        const QTime time = value.toTime();
        return time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime at = value.toDateTime();
        return at.toString(at.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return ReportValue::toText(value);
}

// A value as an SQL literal: texts by the bytes of their UTF-8, so every character goes in as it is.
QString sqlLiteral(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return ReportValue::toText(value);
    case QMetaType::Double: {
        // SQLite reads a number beyond the largest double as an infinity, and one without "." or
        // an exponent ("-0", "1000000") as a whole number.
        if (std::isinf(value.toDouble()))
            return value.toDouble() < 0 ? QStringLiteral("-9e999") : QStringLiteral("9e999");
        // A finite double takes the engine's text and gains ".0" when that text has neither "."
        // nor "e", so "1000000" becomes "1000000.0" and SQLite keeps it as a real.
        const QString text = ReportValue::toText(value);
        return text.contains(u'.') || text.contains(u'e') ? text : text + QStringLiteral(".0");
    }
    case QMetaType::QString:
        // A text goes in as a hex blob of its UTF-8 bytes cast to TEXT, so quotes, NUL, CR and
        // controls need no escaping; "a" becomes CAST(X'61' AS TEXT).
        return QStringLiteral("CAST(X'%1' AS TEXT)")
            .arg(QString::fromLatin1(value.toString().toUtf8().toHex()));
    default:
        // Dates, times and date-times go in as their written text between single quotes.
        return u'\'' + writtenText(value) + u'\'';
    }
}

// How a format writes texts it cannot hold as they are.
enum class TextForm {
    Exact,     // every character
    Flattened, // tab-separated text: tabs and line breaks as blanks
    Shown,     // HTML: control characters as U+FFFD
};

// A control here is any C0 character except tab, LF and CR, plus DEL and the C1 range (0x7F to
// 0x9F); tabs and line breaks are handled by the line-break rules instead.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F);
}

// The documented substitutes: U+FFFD for a control character; on one line, a blank for a tab and
// for a line break (CR LF, CR or LF).
QString shown(QString text)
{
    for (QChar& c : text)
        if (isControl(c))
            c = QChar::ReplacementCharacter;
    return text;
}

QString oneLine(QString text)
{
    // CR LF is replaced first so the pair becomes one blank, not two: "a\r\nb" gives "a b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    return shown(text);
}

// Flattened blanks each tab, CR and LF one by one, so CR LF gives two blanks, unlike oneLine;
// control characters stay as they are.
QString textIn(const QString& text, TextForm form)
{
    switch (form) {
    case TextForm::Exact:
        return text;
    case TextForm::Flattened: {
        QString flat = text;
        flat.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
        return flat;
    }
    case TextForm::Shown:
        return shown(text);
    }
    return text;
}

// Compares the bits rather than the values, so -0.0 does not match 0.0 and the sign of a zero has
// to survive.
bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A reader's text of a value against the value: numbers must read back as the same double,
// everything else as the documented text.
::testing::AssertionResult textMatches(const QVariant& value, const QString& read, TextForm form)
{
    // A null expects an empty reading, whatever the format.
    if (value.isNull())
        return read.isEmpty() ? ::testing::AssertionSuccess()
                              : ::testing::AssertionFailure() << "null read as " << read.toStdString();
    if (value.typeId() == QMetaType::Double) {
        char* end = nullptr;
        const std::string text = read.toStdString();
        // strtod must use up the whole reading and give the same bits. "-0" matches -0.0 but "0"
        // does not, and an infinity passes when read as a form strtod accepts, such as "inf" or
        // "Infinity".
        const double number = std::strtod(text.c_str(), &end);
        if (!text.empty() && *end == '\0' && sameDouble(number, value.toDouble()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "number read as " << text;
    }
    const QString expected =
        value.typeId() == QMetaType::QString ? textIn(value.toString(), form) : writtenText(value);
    if (read == expected)
        return ::testing::AssertionSuccess();
    // Both sides are cut to 80 characters in the message, so the 5000-character text does not
    // flood it.
    return ::testing::AssertionFailure()
           << "read " << read.left(80).toStdString() << ", expected " << expected.left(80).toStdString();
}

// Takes count code points starting at from, so a surrogate pair counts as one character:
// characters("😀ab", 0, 2) is "😀a".
QString characters(const QString& text, qsizetype from, qsizetype count)
{
    const QList<uint> codes = text.toUcs4();
    QString out;
    for (qsizetype i = from; i < from + count && i < codes.size(); ++i)
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&codes.at(i)), 1);
    return out;
}

// The cell a fixed-width format writes: one line, cut or padded to the width in characters.
QString fixedCell(const QVariant& value, int width, bool right)
{
    const QString text = oneLine(writtenText(value));
    // Width is counted in code points, not UTF-16 units, so each emoji takes a single place in the
    // cell.
    const qsizetype count = text.toUcs4().size();
    if (count >= width)
        return characters(text, 0, width);
    const QString padding(width - count, u' ');
    // Numbers are padded on the left and everything else on the right.
    return right ? padding + text : text + padding;
}

// SetUp writes two report files with the same seven fields over table V. One reads the rows from
// tricky.db, which SetUp builds with the sqlite3 tool, and the other has trickyRows saved in it.
// Each test exports them with exportAs and checks what an outside reader gets back.
class ExactExportTest : public ::testing::Test
{
protected:
    // The same report twice: with the rows saved in it, and reading them from a SQLite table.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ReportDefinition report;
        report.title = QStringLiteral("Tricky values");
        report.orientation = Report::Landscape;
        report.rowsPerPage = 20;
        const char* names[kColumns] = {"Id", "Num", "Whole", "Txt", "Day", "Clock", "Stamp"};
        const QMetaType::Type types[kColumns] = {QMetaType::LongLong, QMetaType::Double, QMetaType::LongLong,
                                                 QMetaType::QString,  QMetaType::QDate,  QMetaType::QTime,
                                                 QMetaType::QDateTime};
        // Field c is named after column c, reads V.<name>, and has that column's type and width,
        // so a field's index equals its Column value.
        for (int c = 0; c < kColumns; ++c)
            report.fields.append({QString::fromLatin1(names[c]), QString(),
                                  QStringLiteral("V.") + QString::fromLatin1(names[c]), types[c],
                                  kWidths[c]});
        // The database is named by the bare file name tricky.db, which the step below creates in
        // the same temporary folder as the reports.
        report.tables = {
            {"V", "odbc", "V", {{"Connection String", "Driver=SQLite3"}, {"Database", "tricky.db"}}}};
        report.fromTable = QStringLiteral("V");
        // The sort on V.Id is what lets the tests line up export row r with trickyRows() row r,
        // since the Ids run 1 to 13 in list order.
        report.sort = {{QStringLiteral("V.Id"), false}};
        QString error;
        // The same definition is written twice, first without saved data and then with the rows
        // saved, so the two files differ only in that.
        ASSERT_TRUE(ReportFile::write(report, reportOf(Source::Database), &error)) << error.toStdString();
        report.hasSavedData = true;
        report.savedRows = trickyRows();
        ASSERT_TRUE(ReportFile::write(report, reportOf(Source::SavedData), &error)) << error.toStdString();

        QString script =
            // Num without a type: a REAL column stores a whole REAL as an integer, which keeps no
            // sign of a zero.
            QStringLiteral("CREATE TABLE V(Id INTEGER, Num, Whole INTEGER, Txt TEXT, Day TEXT, "
                           "Clock TEXT, Stamp TEXT);\n");
        // Each row becomes one INSERT whose values are sqlLiteral texts in column order.
        for (const QVariantList& row : trickyRows()) {
            QStringList values;
            for (const QVariant& value : row)
                values << sqlLiteral(value);
            script += QStringLiteral("INSERT INTO V VALUES(%1);\n").arg(values.join(u','));
        }
        QProcess sqlite;
        // sqlite3 reads the script on its standard input, and closing the write channel ends that
        // input so the tool exits.
        sqlite.start(QStringLiteral("sqlite3"), {path(QStringLiteral("tricky.db"))});
        ASSERT_TRUE(sqlite.waitForStarted()) << "sqlite3 is not installed";
        sqlite.write(script.toUtf8());
        sqlite.closeWriteChannel();
        ASSERT_TRUE(sqlite.waitForFinished(30000));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString reportOf(Source source) const
    {
        return path(source == Source::SavedData ? QStringLiteral("Saved.rpt") : QStringLiteral("Table.rpt"));
    }

    // Exports the report with the rows of the source in the format type to the file.
    void exportAs(Source source, int formatType, const QString& file)
    {
        // A fresh Report is opened for each export, and the file name goes through path() so every
        // export lands in the temporary folder.
        auto report = m_app.openReport(reportOf(source));
        ExportOptions& options = report->exportOptions();
        options.formatType = formatType;
        options.diskFileName = path(file);
        report->exportReport(false);
    }

    ReportApplication m_app;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ExactExportTest, SavedDataReadsBackEveryValueInItsType)
{
    // Both report-file format types must give back every value with its type, and each double with
    // its exact bits.
    for (Source source : kSources) {
        SCOPED_TRACE(sourceName(source));
        for (int type : {int(ExportOptions::ReportFile), int(ExportOptions::ReportFileOlder)}) {
            SCOPED_TRACE(type);
            // Type and source in the file name keep the four exports apart.
            const QString file = QStringLiteral("out-%1-%2.rpt").arg(type).arg(int(source));
            exportAs(source, type, file);
            const auto read = ReportFile::read(path(file));
            const QList<QVariantList> expected = trickyRows();
            ASSERT_EQ(read->savedRows.size(), expected.size());
            for (qsizetype r = 0; r < expected.size(); ++r) {
                for (int c = 0; c < kColumns; ++c) {
                    SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
                    const QVariant& want = expected.at(r).at(c);
                    const QVariant& got = read->savedRows.at(r).at(c);
                    EXPECT_EQ(got.isNull(), want.isNull());
                    if (want.isNull())
                        continue;
                    // The type has to survive as well, so a whole number read back as a double, or
                    // a date read back as text, fails here.
                    EXPECT_EQ(got.typeId(), want.typeId());
                    if (want.typeId() == QMetaType::Double)
                        EXPECT_TRUE(sameDouble(got.toDouble(), want.toDouble()))
                            << got.toString().toStdString();
                    else
                        EXPECT_EQ(got, want) << got.toString().toStdString();
                }
            }
        }
    }
}

TEST_F(ExactExportTest, DelimitedHtmlXmlAndWorkbooksReadBackAsTheyWereSaved)
{
    for (Source source : kSources) {
        SCOPED_TRACE(sourceName(source));
        const QString python =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        ASSERT_FALSE(python.isEmpty());
        struct Case
        {
            const char* name;
            int formatType;
            const char* reader;
            TextForm texts;
        };
        // Each case names its reader in read_exact.py and the text form its format promises; both
        // HTML exports share one reader.
        const Case cases[] = {
            {"csv", ExportOptions::CharSeparated, "csv", TextForm::Exact},
            {"tab-separated values", ExportOptions::TabSeparatedValues, "tsv-values", TextForm::Exact},
            {"tab-separated text", ExportOptions::TabSeparatedText, "tsv-text", TextForm::Flattened},
            {"html", ExportOptions::Html, "html", TextForm::Shown},
            {"dhtml", ExportOptions::DHtml, "html", TextForm::Shown},
            {"xml", ExportOptions::Xml, "xml", TextForm::Exact},
            {"excel 8.0", ExportOptions::Excel80, "xls", TextForm::Exact},
            {"excel data", ExportOptions::ExcelData, "xls", TextForm::Exact},
        };
        // All eight exports go to one read_exact.py run as reader and file pairs, and the loop
        // below takes entry f of its JSON array to belong to cases[f].
        QStringList arguments{QStringLiteral(QX_SOURCE_DIR) +
                              QStringLiteral("/tests/platform_report_engine/read_exact.py")};
        for (const Case& c : cases) {
            const QString file = QStringLiteral("out-%1-%2").arg(c.formatType).arg(int(source));
            exportAs(source, c.formatType, file);
            arguments << QString::fromLatin1(c.reader) << path(file);
        }
        QProcess reader;
        reader.start(python, arguments);
        ASSERT_TRUE(reader.waitForFinished(60000));
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        const QJsonArray files = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
        ASSERT_EQ(files.size(), std::size(cases));

        const QList<QVariantList> expected = trickyRows();
        for (qsizetype f = 0; f < files.size(); ++f) {
            const Case& c = cases[f];
            SCOPED_TRACE(c.name);
            QJsonArray rows = files.at(f).toArray();
            const bool workbook = QByteArray(c.reader) == "xls";
            // Workbook readers give each cell as a [kind, text] pair, while the other readers give
            // a row of strings or nulls.
            if (workbook) {
                // The data rows follow the row of headings.
                while (!rows.isEmpty() && rows.first().toArray().at(0).toArray().at(1).toString() != "Id")
                    rows.removeFirst();
                // Without an "Id" heading no data rows can be matched, so the test stops;
                // otherwise the heading row itself is dropped.
                ASSERT_FALSE(rows.isEmpty());
                rows.removeFirst();
            }
            ASSERT_EQ(rows.size(), expected.size());
            for (qsizetype r = 0; r < expected.size(); ++r) {
                const QJsonArray row = rows.at(r).toArray();
                for (int col = 0; col < kColumns; ++col) {
                    SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(col).toStdString());
                    const QVariant& value = expected.at(r).at(col);
                    if (!workbook) {
                        const QJsonValue cell = row.at(col);
                        // A null JSON cell counts as an empty text, so only a null value can match
                        // it.
                        EXPECT_TRUE(textMatches(value, cell.isNull() ? QString() : cell.toString(), c.texts));
                        // Only XML must also keep a null apart from an empty text; the other
                        // formats are not held to this.
                        if (c.formatType == ExportOptions::Xml) {
                            EXPECT_EQ(cell.isNull(), value.isNull());
                        }
                        continue;
                    }
                    const QJsonArray cell = row.at(col).toArray();
                    const QString kind = cell.at(0).toString();
                    const QString text = cell.at(1).toString();
                    if (value.isNull()) {
                        // A null must come back as a cell with neither kind nor text.
                        EXPECT_TRUE(cell.isEmpty()) << kind.toStdString();
                        continue;
                    }
                    switch (value.typeId()) {
                    case QMetaType::Double:
                        // An infinity, which a workbook's number cannot hold, is its text.
                        EXPECT_EQ(kind, std::isfinite(value.toDouble()) ? "number" : "text");
                        EXPECT_TRUE(textMatches(value, text, TextForm::Exact));
                        break;
                    case QMetaType::LongLong: {
                        // A whole number a workbook's double cannot hold stays its digits, as text.
                        const qlonglong whole = value.toLongLong();
                        // Within ±2^53, both ends included, a whole number must be a number cell
                        // read through strtod. Beyond that, as with 2^53+1 or the qlonglong
                        // limits, it must be text holding its exact digits.
                        const bool exact = whole >= -k2To53 && whole <= k2To53;
                        EXPECT_EQ(kind, exact ? "number" : "text");
                        EXPECT_EQ(exact ? qlonglong(std::strtod(text.toLatin1().constData(), nullptr))
                                        : text.toLongLong(),
                                  whole);
                        break;
                    }
                    case QMetaType::QString:
                        EXPECT_EQ(kind, "text");
                        EXPECT_EQ(text, value.toString());
                        break;
                    case QMetaType::QTime: {
                        EXPECT_EQ(kind, "date"); // a cell in a time format
                        const double days = std::strtod(text.toLatin1().constData(), nullptr);
                        // The cell holds a fraction of a day. For example, 12:34:56.120 is
                        // 45296120 ms, about 0.52426 of 86400000, and rounding to the millisecond
                        // absorbs the double's error.
                        EXPECT_EQ(qRound64(days * 86400000.0), value.toTime().msecsSinceStartOfDay());
                        break;
                    }
                    default: {
                        // Dates from 1 March 1900 on are date cells; earlier ones, which the
                        // workbook's day count cannot hold faithfully, are their texts.
                        const QDate date =
                            value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
                        if (date < QDate(1900, 3, 1)) {
                            EXPECT_EQ(kind, "text");
                            EXPECT_EQ(text, writtenText(value));
                            break;
                        }
                        EXPECT_EQ(kind, "date");
                        const double serial = std::strtod(text.toLatin1().constData(), nullptr);
                        // Serial days count from 30 December 1899, so 1 March 1900 is 61, and a
                        // time of day adds a fraction on top.
                        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
                        const QDateTime moment = epoch.addMSecs(qRound64(serial * 86400000.0));
                        // A date must land exactly at midnight, and a date-time must match to the
                        // millisecond.
                        if (value.typeId() == QMetaType::QDate)
                            EXPECT_EQ(moment, QDateTime(date, QTime(0, 0)));
                        else
                            EXPECT_EQ(moment, value.toDateTime());
                    }
                    }
                }
            }
        }
    }
}

TEST_F(ExactExportTest, FixedWidthFormatsCountCharacters)
{
    for (Source source : kSources) {
        SCOPED_TRACE(sourceName(source));
        struct Case
        {
            const char* name;
            int formatType;
            int headerLines; // before the rows
        };
        const Case cases[] = {
            {"record format", ExportOptions::RecordFormat, 0},
            {"text", ExportOptions::Text, 4},
            {"paginated text", ExportOptions::PaginatedText, 4},
        };
        const QList<QVariantList> expected = trickyRows();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString file = QStringLiteral("out-%1-%2.txt").arg(c.formatType).arg(int(source));
            exportAs(source, c.formatType, file);
            QFile in(path(file));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n');
            // Record format joins cells with nothing between them, while the text formats put one
            // blank between cells.
            const QString separator =
                c.formatType == ExportOptions::RecordFormat ? QString() : QStringLiteral(" ");
            ASSERT_GE(lines.size(), c.headerLines + expected.size());
            for (qsizetype r = 0; r < expected.size(); ++r) {
                SCOPED_TRACE(r);
                QString want;
                for (int col = 0; col < kColumns; ++col) {
                    if (col > 0)
                        want += separator;
                    const QMetaType::Type type =
                        col == Id || col == Num || col == Whole ? QMetaType::Double : QMetaType::QString;
                    want += fixedCell(expected.at(r).at(col), kWidths[col], type == QMetaType::Double);
                }
                // The text formats drop trailing blanks from each line, but record format keeps
                // them so its lines stay full width.
                if (c.formatType != ExportOptions::RecordFormat)
                    while (want.endsWith(u' '))
                        want.chop(1);
                const QString line = lines.at(c.headerLines + r);
                EXPECT_EQ(line, want);
                if (c.formatType == ExportOptions::RecordFormat) {
                    // Every record line must be exactly 119 code points, the sum of kWidths.
                    EXPECT_EQ(line.toUcs4().size(),
                              std::accumulate(std::begin(kWidths), std::end(kWidths), 0));
                }
            }
        }
    }
}

// What a word processor shows of a value: one cell's lines, a line break (CR LF, CR or LF) as a
// new line, control characters as U+FFFD.
QStringList documentLines(const QVariant& value)
{
    // Controls become U+FFFD first, then CR LF and a lone CR both become LF, so "Lone CR\rhere and
    // LF\nthere" gives three lines.
    QString text = shown(writtenText(value));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text.split(u'\n');
}

TEST_F(ExactExportTest, WordProcessorsReadEveryCellBack)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(office.isEmpty()) << "LibreOffice is not installed (scripts/packages.d/office.txt)";
    QStringList documents;
    for (Source source : kSources) {
        // Four documents in all, RTF and Word for each source, named by the source's number, such
        // as rich-0.rtf and word-1.doc.
        for (const auto& [type, name] : {std::pair(int(ExportOptions::RichText), "rich-%1.rtf"),
                                         std::pair(int(ExportOptions::WordDocument), "word-%1.doc")}) {
            documents << QString::fromLatin1(name).arg(int(source));
            exportAs(source, type, documents.last());
        }
    }
    // One start of LibreOffice for all; its profile is kept between runs, as making one takes
    // most of the time.
    QProcess convert;
    convert.setWorkingDirectory(m_dir.path());
    // Each document is converted to UTF-8 text under text/, keeping its base name with .txt added.
    convert.start(office, QStringList{QStringLiteral("-env:UserInstallation=file://") + QDir::tempPath() +
                                          QStringLiteral("/quilvex-test-office"),
                                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                      QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                                      path(QStringLiteral("text"))} +
                              documents);
    ASSERT_TRUE(convert.waitForFinished(120000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();

    for (qsizetype d = 0; d < documents.size(); ++d) {
        const QString& document = documents.at(d);
        SCOPED_TRACE(document.toStdString());
        const QList<QVariantList> expected = trickyRows();
        QFile in(
            path(QStringLiteral("text/") + QFileInfo(document).completeBaseName() + QStringLiteral(".txt")));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // LibreOffice writes each cell's paragraph on its own line, the headings first.
        QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n');
        // Rows start after the line that holds "Stamp", the last heading; -1 here means the
        // headings were not found.
        const qsizetype headings = lines.indexOf(QStringLiteral("Stamp"));
        ASSERT_GE(headings, 0);
        lines = lines.mid(headings + 1);
        // at walks through the lines: each cell takes as many lines as documentLines gives it, so
        // a text spread over several lines moves the later cells down.
        qsizetype at = 0;
        for (qsizetype r = 0; r < expected.size(); ++r) {
            for (int col = 0; col < kColumns; ++col) {
                SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(col).toStdString());
                const QVariant& value = expected.at(r).at(col);
                const QStringList want = documentLines(value);
                ASSERT_LE(at + want.size(), lines.size());
                const QStringList got = lines.mid(at, want.size());
                at += want.size();
                // A number is a single line that must parse to the same bits.
                if (value.typeId() == QMetaType::Double) {
                    EXPECT_TRUE(textMatches(value, got.first(), TextForm::Exact));
                    continue;
                }
                // Blanks at a paragraph's ends come back as other spaces: only the inside counts.
                auto inside = [](QString line) { return line.replace(QChar(0x2006), u' ').trimmed(); };
                for (qsizetype k = 0; k < want.size(); ++k)
                    EXPECT_EQ(inside(got.at(k)), inside(want.at(k)));
            }
        }
    }
}

TEST_F(ExactExportTest, PdfShowsEveryValueAndKeepsLineBreaks)
{
    for (Source source : kSources) {
        SCOPED_TRACE(sourceName(source));
        const QString reader = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        ASSERT_FALSE(reader.isEmpty()) << "pdftotext is not installed (scripts/packages.d/engine2.txt)";
        const QString file = QStringLiteral("out-%1.pdf").arg(int(source));
        exportAs(source, ExportOptions::Pdf, file);
        QProcess convert;
        // With "-" as the output name, pdftotext writes the text to standard output.
        convert.start(reader, {path(file), QStringLiteral("-")});
        ASSERT_TRUE(convert.waitForFinished(60000));
        ASSERT_EQ(convert.exitCode(), 0);
        const QString text = QString::fromUtf8(convert.readAllStandardOutput());
        // Words are split on any run of whitespace, so a value counts as a word only when the page
        // sets it off with spaces or line ends.
        const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")));
        for (const QVariantList& row : trickyRows()) {
            for (int col = 0; col < kColumns; ++col) {
                const QVariant& value = row.at(col);
                SCOPED_TRACE(ReportValue::toText(value).left(40).toStdString());
                if (value.isNull())
                    continue;
                if (value.typeId() != QMetaType::QString) {
                    // Numbers, whole numbers and times are words of their own; dates and date-times
                    // stand in a line.
                    const QString written = writtenText(value);
                    EXPECT_TRUE(words.contains(written) || text.contains(written));
                    if (value.typeId() == QMetaType::Double) {
                        // A double must be a whole word, not part of a longer one, so "0.1" inside
                        // "0.15" does not count.
                        EXPECT_TRUE(words.contains(written));
                    }
                    continue;
                }
                // Each line of a text with line breaks is drawn apart, never joined to the next (below);
                // a tab is a blank and a long line is cut with an ellipsis. CJK characters come from
                // their own font (scripts/packages.d/program.txt); characters beyond U+FFFF (the emoji)
                // are drawn but do not read back as text, so only the text before them counts.
                for (QString line : documentLines(value)) {
                    // Each line is cut to its first 20 characters and to the text before the
                    // emoji, then trimmed. For example, the mixed-script text keeps "Ünïcödé
                    // àçcéñts 中文字".
                    line = line.replace(u'\t', u' ').left(20).section(QString::fromUtf8("😀"), 0, 0).trimmed();
                    EXPECT_TRUE(text.contains(line)) << line.toStdString();
                }
            }
        }
        // A line break must not join the words around it: "inside" and "the" from row 1, or "CR"
        // and "here" from row 3, would read as one word if it did.
        EXPECT_FALSE(text.contains(QStringLiteral("insidethe")));
        EXPECT_FALSE(text.contains(QStringLiteral("CRhere")));
    }
}
