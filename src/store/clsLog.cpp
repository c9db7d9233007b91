#include "store/clsLog.h"

#include "store/SharedStores.h"
#include "core/Clock.h"
#include "core/DateText.h"
#include "core/NumberText.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/RecordRows.h"
#include "store/StatusPages.h"
#include "store/XMLCode.h"

#include <QLocale>

namespace {

const QString kLogPageName = QStringLiteral("logstat.htm");
const QString kDeletedMark = QStringLiteral("DEL");
const QString kRetentionLabel = QStringLiteral("LOG");
constexpr int kTableRows = clsLog::kMaxRecords + 1; // room for the retention rule's record
constexpr int kStaleDeleteDateDays = 365;

// "#": no grouping, zero as empty text.
QString hashNumber(int32_t value)
{
    return value == 0 ? QString() : QString::number(value);
}

QString cell(const QString& width, const QString& text)
{
    return QStringLiteral("<td width=\"") + width + QStringLiteral("\"><font size=\"2\" face=\"Arial\">") +
           CommonFile::HtmlEscape(text) + QStringLiteral("</font></td>");
}

} // namespace

clsLog::clsLog() : m_records(kTableRows) {}

// ---- records ----

void clsLog::appendRecord()
{
    RecordRows::append<kTableRows>(m_records, m_count, m_position);
}

void clsLog::AddNew()
{
    if (m_count >= kMaxRecords) {
        Clear();
        appendRecord();
        setField(kStart, CommonFile::FormatDateTimeText(qxNow()));
        setField(kMessage, QStringLiteral("Log file full - all entries removed"));
    }
    appendRecord();
}

void clsLog::Clear()
{
    m_count = 0;
    m_position = -1;
}

const QString& clsLog::field(Column column) const
{
    return RecordRows::field(m_records, m_position, column);
}

void clsLog::setField(Column column, const QString& value)
{
    RecordRows::field(m_records, m_position, column) = value;
}

QString clsLog::ReportID() const
{
    return field(kReportID);
}

void clsLog::setReportID(const QString& v)
{
    setField(kReportID, v);
}

QxDate clsLog::LogDate() const
{
    QxDate date;
    DateText::parse(field(kStart), &date);
    return date;
}

QString clsLog::LogDateTxt() const
{
    return field(kStart);
}

void clsLog::setLogDate(const QxDate& v)
{
    setField(kStart, CommonFile::FormatDateTimeText(v));
}

QxDate clsLog::FinishDate() const
{
    QxDate date;
    DateText::parse(field(kFinish), &date);
    return date;
}

QString clsLog::FinishDateTxt() const
{
    return field(kFinish);
}

void clsLog::setFinishDate(const QxDate& v)
{
    setField(kFinish, CommonFile::FormatDateTimeText(v));
}

QString clsLog::NextDate() const
{
    return field(kNextRun);
}

void clsLog::setNextDate(const QString& v)
{
    setField(kNextRun, v);
}

QString clsLog::LogText() const
{
    return field(kMessage);
}

void clsLog::setLogText(const QString& v)
{
    setField(kMessage, v);
}

int32_t clsLog::Pages() const
{
    return NumberText::toInt32(NumberText::leadingNumber(field(kPages)));
}

void clsLog::setPages(int32_t v)
{
    setField(kPages, hashNumber(v));
}

// ---- retention ----

void clsLog::Remove(const QxDate& cutOff)
{
    int removed = 0;
    for (int row = 0; row < m_count; ++row) {
        Record& record = m_records[row];
        // Marked by an earlier pass: counting it again would overstate the message's number.
        if (record[kReportID] == kDeletedMark)
            continue;
        // A start that is no date counts as the oldest possible.
        QxDate start;
        DateText::parse(record[kStart], &start);
        if (start <= cutOff) {
            record[kReportID] = kDeletedMark;
            ++removed;
        }
    }
    if (removed == 0)
        return;
    appendRecord();
    const QString now = CommonFile::FormatDateTimeText(qxNow());
    setField(kReportID, kRetentionLabel);
    setField(kStart, now);
    setField(kFinish, now);
    setField(kMessage, QStringLiteral("Automatic delete of %1 items from log file").arg(removed));
}

void clsLog::applyRetentionRule()
{
    const QxDate today = qxToday();
    if (today < m_dtDeleteLog.dateOnly())
        return;
    Remove(today.addDays(-m_vDeleteLog));
    if (m_sCheckRetain == QStringLiteral("D"))
        m_dtDeleteLog = today.addDays(1);
    else if (m_sCheckRetain == QStringLiteral("W"))
        m_dtDeleteLog = today.addDays(7);
    else if (m_sCheckRetain == QStringLiteral("M"))
        m_dtDeleteLog = today.addDays(30);
}

// ---- file ----

void clsLog::writeFile()
{
    using namespace XMLCode;
    XMLOpenFileOrThrow(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)), QStringLiteral("QuilvexLogDoc"));
    XMLOpenTag(QStringLiteral("LogHeader"));
    XMLWriteElement(QStringLiteral("RetainLog"), hashNumber(m_vDeleteLog));
    XMLWriteElement(QStringLiteral("DeleteLogDate"), CommonFile::FormatDateText(m_dtDeleteLog));
    XMLWriteElement(QStringLiteral("CheckRetainLog"), m_sCheckRetain);
    XMLWriteElement(QStringLiteral("WebLogSetting"), m_webLogSetting);
    XMLCloseTag(QStringLiteral("LogHeader"));
    for (int row = 0; row < m_count; ++row) {
        const Record& r = m_records[row];
        if (r[kReportID] == kDeletedMark)
            continue;
        XMLOpenTag(QStringLiteral("QuilvexLog"));
        XMLWriteElement(QStringLiteral("LogReportID"), r[kReportID]);
        XMLWriteElement(QStringLiteral("LogDate"), r[kStart]);
        if (!r[kFinish].isEmpty())
            XMLWriteElement(QStringLiteral("LogFinish"), r[kFinish]);
        if (!r[kNextRun].isEmpty())
            XMLWriteElement(QStringLiteral("LogNextDate"), r[kNextRun]);
        XMLWriteElement(QStringLiteral("LogText"), r[kMessage]);
        XMLWriteElement(QStringLiteral("LogPages"), r[kPages]);
        XMLCloseTag(QStringLiteral("QuilvexLog"));
    }
    XMLCloseFileOrThrow();
}

void clsLog::Save()
{
    applyRetentionRule();
    writeFile();
    SaveWeb();
}

void clsLog::Load(const QString& fileName)
{
    XMLCode::XMLReadLines(ProgramFolder::locate(fileName), [this](QString& line) { ReadTags(line); });
}

void clsLog::ReadTags(QString& line)
{
    if (!XMLCode::XMLDataLine(line))
        return;
    if (line == QStringLiteral("<QuilvexLog>")) {
        AddNew();
        return;
    }
    QString tag;
    QString value;
    if (!XMLCode::XMLSplitLine(line, &tag, &value))
        return;

    if (tag == QStringLiteral("<WebLogSetting>")) {
        m_webLogSetting = value;
    } else if (tag == QStringLiteral("<RetainLog>")) {
        m_vDeleteLog = NumberText::toInt32(NumberText::leadingNumber(value));
    } else if (tag == QStringLiteral("<DeleteLogDate>")) {
        QxDate date;
        if (DateText::parse(value, &date)) {
            const QxDate today = qxToday();
            m_dtDeleteLog = date.dateOnly() < today.addDays(-kStaleDeleteDateDays) ? today : date.dateOnly();
        }
    } else if (tag == QStringLiteral("<CheckRetainLog>")) {
        m_sCheckRetain = value;
    } else if (m_position >= 0) {
        // Record fields; a field before any record element has nowhere to go.
        if (tag == QStringLiteral("<LogReportID>")) {
            setField(kReportID, value);
        } else if (tag == QStringLiteral("<LogDate>") || tag == QStringLiteral("<LogFinish>")) {
            QString text = value;
            QxDate date;
            if (!value.isEmpty() && DateText::parse(value, &date))
                text = CommonFile::FormatDateTimeText(date);
            setField(tag == QStringLiteral("<LogDate>") ? kStart : kFinish, text);
        } else if (tag == QStringLiteral("<LogNextDate>")) {
            setField(kNextRun, value);
        } else if (tag == QStringLiteral("<LogText>")) {
            setField(kMessage, value);
        } else if (tag == QStringLiteral("<LogPages>")) {
            setField(kPages,
                     QString::number(NumberText::leadingNumber(value), 'g', QLocale::FloatingPointShortest));
        }
    }
}

// ---- status page ----

QxDate clsLog::WebStartDate() const
{
    const QxDate today = qxToday();
    if (m_webLogSetting == QStringLiteral("This Week"))
        return today.addDays(1 - today.dayOfWeek());
    if (m_webLogSetting == QStringLiteral("Last 7 Days"))
        return today.addDays(-7);
    return today;
}

void clsLog::SaveWeb()
{
    using CommonFile::HtmlEscape;
    QStringList lines;
    lines << QStringLiteral("<html>")
          << CommonFile::HtmlPageBanner(CommonFile::GetComputerNameText() +
                                        QStringLiteral(": QuilvexMANAGER Log"))
          << QStringLiteral("<p><font face=\"Arial\" size=\"2\">")
          << QStringLiteral("<b>QuilvexMANAGER log as at ") + CommonFile::FormatDateTimeText(qxNow()) +
                 QStringLiteral(" (Display=") + HtmlEscape(m_webLogSetting) + QStringLiteral(")</b></br>")
          << QStringLiteral("<p>")
          << QStringLiteral("<table width=\"100%\" bgcolor=\"#000000\"><tr>") +
                 CommonFile::HtmlNavCell(QStringLiteral("Start"), QStringLiteral("15%"), QString()) +
                 CommonFile::HtmlNavCell(QStringLiteral("Finish"), QStringLiteral("15%"), QString()) +
                 CommonFile::HtmlNavCell(QStringLiteral("Report"), QStringLiteral("35%"), QString()) +
                 CommonFile::HtmlNavCell(QStringLiteral("Message"), QStringLiteral("35%"), QString()) +
                 QStringLiteral("</tr></font></b></table>")
          << QStringLiteral("<table width=\"100%\">");
    const QxDate from = WebStartDate();
    for (int row = 0; row < m_count; ++row) {
        const Record& r = m_records[row];
        QxDate finish;
        // Records the retention rule removed are gone from the file already.
        if (r[kReportID] == kDeletedMark)
            continue;
        if (!DateText::parse(r[kFinish], &finish) || finish < from)
            continue;
        lines << QStringLiteral("<tr>") << cell(QStringLiteral("15%"), r[kStart])
              << cell(QStringLiteral("15%"), r[kFinish]) << cell(QStringLiteral("35%"), r[kReportID])
              << cell(QStringLiteral("35%"), r[kMessage]) << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table></p>") << QStringLiteral("</font></p>") << QStringLiteral("</html>");

    QString error;
    if (CommonFile::WriteStatusPage(kLogPageName, lines, &error))
        return;
    // Recorded in the log itself; the file is rewritten without another try at the page.
    AddNew();
    const QxDate now = qxNow();
    setReportID(kRetentionLabel);
    setLogDate(now);
    setFinishDate(now);
    setLogText(QStringLiteral("ERROR: The log status page could not be written: ") + error);
    writeFile();
}

clsLog& qxShared::Log()
{
    static clsLog log;
    return log;
}
