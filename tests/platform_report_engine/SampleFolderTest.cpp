// The sample folder works wherever it is copied: its schedule's jobs run to disk files with
// nothing set but the program folder.
#include "EngineTestSupport.h"

#include "TestSupport.h"
#include "platform/ProgramFolder.h"
#include "platform/report/DatabaseTable.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/ParameterField.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

namespace {

class SampleFolderTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        copyTree(sampleFolder(), folder());
        QDir().mkpath(pathOf(QStringLiteral("Output"))); // a work folder that start-up makes
        OdbcPool::closeAll();
    }
    void TearDown() override
    {
        OdbcPool::closeAll();
        ProgramFolderTest::TearDown();
    }
};

struct SampleJob
{
    QString id, file, location, format;
    QList<QPair<QString, QString>> parameters; // name, value text
};

// The jobs of the sample schedule, read line by line as the schedule file is written: one
// element per line.
QList<SampleJob> readJobs(const QByteArray& text)
{
    static const QRegularExpression element(QStringLiteral("^<([A-Za-z_-]+)>(.*)</\\1>$"));
    QList<SampleJob> jobs;
    QString parameterJob, parameterName;
    for (const QByteArray& raw : text.split('\n')) {
        const QRegularExpressionMatch match = element.match(QString::fromUtf8(raw).trimmed());
        if (!match.hasMatch())
            continue;
        const QString tag = match.captured(1);
        const QString value = match.captured(2);
        if (tag == QLatin1String("ReportID"))
            jobs.append(SampleJob{value, {}, {}, {}, {}});
        else if (tag == QLatin1String("ReportFile"))
            jobs.last().file = value;
        else if (tag == QLatin1String("ReportLocation"))
            jobs.last().location = value;
        else if (tag == QLatin1String("ReportFormat"))
            jobs.last().format = value;
        else if (tag == QLatin1String("ParameterReportID"))
            parameterJob = value;
        else if (tag == QLatin1String("ParameterName"))
            parameterName = value;
        else if (tag == QLatin1String("ParameterValue")) {
            for (SampleJob& job : jobs) {
                if (job.id == parameterJob)
                    job.parameters.append({parameterName, value});
            }
        }
    }
    return jobs;
}

// The stored value texts the sample uses: "Date(y,m,d)" and "|"-joined texts.
void applyValue(ParameterField& field, const QString& text)
{
    static const QRegularExpression date(QStringLiteral("^Date\\((\\d+),(\\d+),(\\d+)\\)$"));
    const QRegularExpressionMatch match = date.match(text);
    if (match.hasMatch()) {
        field.addCurrentValue(
            QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()));
        return;
    }
    for (const QString& piece : text.split(u'|', Qt::SkipEmptyParts))
        field.addCurrentValue(piece);
}

// The export settings of the sample's four format names, as the run's export step makes them.
void setFormat(ExportOptions& options, const QString& formatName)
{
    const QHash<QString, int> types = {{"CSV File", ExportOptions::CharSeparated},
                                       {"HTML Document", ExportOptions::Html},
                                       {"XML Document", ExportOptions::Xml},
                                       {"Paginated Text", ExportOptions::PaginatedText}};
    ASSERT_TRUE(types.contains(formatName)) << formatName.toStdString();
    options.formatType = types.value(formatName);
    options.charFieldDelimiter = QStringLiteral("|");
    options.charStringDelimiter = QStringLiteral("'");
}

// Runs the job's report to its disk file with its stored parameter values; the file written.
QString runToDisk(ReportApplication& app, const SampleJob& job)
{
    std::unique_ptr<Report> report = app.openReport(job.file); // relative to the program folder
    EXPECT_FALSE(report->databaseTable(1).connectionString().contains(QLatin1String("..")));
    for (const auto& parameter : job.parameters) {
        for (int i = 1; i <= report->parameterFieldCount(); ++i) {
            if (report->parameterField(i).name().compare(parameter.first, Qt::CaseInsensitive) == 0)
                applyValue(report->parameterField(i), parameter.second);
        }
    }
    setFormat(report->exportOptions(), job.format);
    report->exportOptions().destinationType = ExportOptions::DiskFile;
    report->exportOptions().diskFileName = job.location;
    report->exportReport(false);
    return ProgramFolder::file(ProgramFolder::toSlashes(job.location));
}

} // namespace

TEST_F(SampleFolderTest, TheSampleJobsRunToTheirFiles)
{
    const QList<SampleJob> jobs = readJobs(readFile(QStringLiteral("Quilvex.XML")));
    ASSERT_EQ(jobs.size(), 4);
    ReportApplication app;
    QStringList written;
    for (const SampleJob& job : jobs) {
        SCOPED_TRACE(job.id.toStdString());
        written << runToDisk(app, job);
    }
    for (const QString& file : written)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();

    const QJsonArray read =
        readBackAll({{"csv", written.at(0), "|", "'"}, {"html", written.at(1)}, {"xml", written.at(2)}});
    ASSERT_EQ(read.size(), 3);
    const QJsonArray regionRows = read.at(0).toObject()["rows"].toArray();
    EXPECT_GT(regionRows.size(), 0);
    for (const QJsonValue& row : regionRows) {
        const QString region = row.toArray().at(3).toString();
        EXPECT_TRUE(region == "North" || region == "East") << region.toStdString();
        EXPECT_GE(row.toArray().at(1).toString(), "2026-01-15");
        EXPECT_LE(row.toArray().at(1).toString(), "2026-02-28");
    }
    EXPECT_EQ(read.at(1).toObject()["tables"].toInt(), 2);        // customers and the subreport
    EXPECT_EQ(read.at(2).toObject()["rows"].toArray().size(), 0); // no order was returned
    EXPECT_TRUE(readFile(QStringLiteral("Output/CancelledOrders.txt")).contains("Cancelled"));
}

// A program folder whose name goes beyond ASCII: the SQLite driver gets the database's path
// whole, and each sample job reads its rows.
TEST_F(SampleFolderTest, TheSampleJobsRunInAFolderNamedBeyondAscii)
{
    const QList<SampleJob> jobs = readJobs(readFile(QStringLiteral("Quilvex.XML")));
    ASSERT_FALSE(jobs.isEmpty());
    for (const char* name : {"snow\u2603", "cjk\u540d\u524d", "Pr\u00fcfung \u00d6rdner"}) {
        SCOPED_TRACE(name);
        const QString home = pathOf(QString::fromUtf8(name));
        copyTree(sampleFolder(), home);
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Output")));
        ProgramFolder::setPath(home);
        OdbcPool::closeAll();
        ReportApplication app;
        QString written;
        EXPECT_NO_THROW(written = runToDisk(app, jobs.first()));
        ASSERT_TRUE(written.startsWith(home)) << written.toStdString();
        const QJsonArray read = readBackAll({{"csv", written, "|", "'"}});
        ASSERT_EQ(read.size(), 1);
        EXPECT_GT(read.at(0).toObject()["rows"].toArray().size(), 0);
        ProgramFolder::setPath(folder());
    }
}
