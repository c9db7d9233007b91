#include "store/clsLog.h"

#include "store/SharedStores.h"
#include "core/Clock.h"
#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/DataFile.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/RecordRows.h"
#include "store/StatusPages.h"
#include "store/XMLCode.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <utility>

#include <sys/stat.h>

namespace {

const QString kLogPageName = QLatin1String(CommonFile::kLogPage);
const QString kDeletedMark = QStringLiteral("DEL");
const QString kRetentionLabel = QStringLiteral("LOG");
constexpr int kTableRows = clsLog::kMaxRecords + 1; // room for the retention rule's record
constexpr int kStaleDeleteDateDays = 365;

// The days from one run of the retention rule to the next ("D", "W", "M"); 0 for any other.
int retentionStepDays(const QString& rule)
{
    if (rule == u"D")
        return 1;
    if (rule == u"W")
        return 7;
    if (rule == u"M")
        return 30;
    return 0;
}

// "#": no grouping, zero as empty text.
QString hashNumber(int32_t value)
{
    return value == 0 ? QString() : QString::number(value);
}

// A page count as the loader writes it back: ASCII digits without a leading zero, short enough
// to stay exact.
bool isPlainCount(const QString& text)
{
    constexpr qsizetype kExactDigits = 15;
    if (text.isEmpty() || text.size() > kExactDigits || (text.size() > 1 && text[0] == u'0'))
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// A start or finish as a load stores it: a date text in the program's form. Texts already in that
// form are kept as read (reading and writing them again gives the same text, and a full log
// holds twenty thousand of them); texts that are no date stay as they are.
QString loadedDate(const QString& value)
{
    QxDate date;
    if (!value.isEmpty() && !DateText::isDateTimeText(value) && DateText::parse(value, &date))
        return CommonFile::FormatDateTimeText(date);
    return value;
}

// A page count as a load stores it: the number written back.
QString loadedPages(const QString& value)
{
    return isPlainCount(value)
               ? value
               : QString::number(NumberText::leadingNumber(value), 'g', QLocale::FloatingPointShortest);
}

// Whether a record's finish is on or after the first day the log page shows. A full log's
// finishes fall on a few days: for a finish in the stored form, with a valid time of day, the
// day alone decides (the page starts at a midnight), so each day's text is read once.
class ShownDays
{
public:
    explicit ShownDays(const QxDate& from) : m_from(from), m_byDay(from == from.dateOnly()) {}

    bool shown(QStringView finish)
    {
        const std::optional<quint64> day = m_byDay && hasStoredClock(finish) ? dayKey(finish) : std::nullopt;
        if (day) {
            for (const auto& [known, shown] : m_days) {
                if (known == *day)
                    return shown;
            }
        }
        QxDate date;
        const bool shown = DateText::parse(finish.toString(), &date) && !(date < m_from);
        if (day && m_days.size() < kKeptDays)
            m_days.emplace_back(*day, shown);
        return shown;
    }

private:
    static constexpr std::size_t kKeptDays = 64;

    // " hh:mm" after the day, a time that exists: whether the text reads as a date, and which,
    // then rests on the day's text alone.
    static bool hasStoredClock(QStringView text)
    {
        constexpr qsizetype kLength = 17; // "05-Mar-2007 09:30"
        if (text.size() != kLength || text[11] != u' ' || text[14] != u':')
            return false;
        int digits[4];
        const qsizetype at[4] = {12, 13, 15, 16};
        for (int i = 0; i < 4; ++i) {
            const char16_t c = text[at[i]].unicode();
            if (c < u'0' || c > u'9')
                return false;
            digits[i] = c - u'0';
        }
        return digits[0] * 10 + digits[1] < 24 && digits[2] < 6;
    }

    // The day's text ("05-Mar-2007") as one number, its nine characters other than the dashes
    // seven bits each: none for a day with other characters.
    static std::optional<quint64> dayKey(QStringView text)
    {
        constexpr char16_t kHighestAscii = 127;
        if (text[2] != u'-' || text[6] != u'-')
            return std::nullopt;
        quint64 key = 0;
        for (const qsizetype at : {0, 1, 3, 4, 5, 7, 8, 9, 10}) {
            const char16_t c = text[at].unicode();
            if (c > kHighestAscii)
                return std::nullopt;
            key = key << 7 | c;
        }
        return key;
    }

    QxDate m_from;
    bool m_byDay;
    std::vector<std::pair<quint64, bool>> m_days;
};

} // namespace

clsLog::clsLog() : m_records(kTableRows) {}

// ---- settings ----

void clsLog::setWebLogSetting(const QString& v)
{
    m_webLogSetting = v;
    ++m_revision;
}

void clsLog::setDtDeleteLog(const QxDate& v)
{
    m_dtDeleteLog = v;
    ++m_revision;
}

std::optional<QxDate> clsLog::DeleteDateBroughtBack(const QxDate& today) const
{
    const int days = retentionStepDays(m_sCheckRetain);
    const QxDate next = m_dtDeleteLog.dateOnly();
    const QxDate day = today.dateOnly();
    if (days == 0 || next <= day)
        return std::nullopt;
    constexpr qint64 kSecondsPerDay = 86400;
    const qint64 aheadDays = (next.totalSeconds() - day.totalSeconds()) / kSecondsPerDay;
    const QxDate back = next.addDays(double(-((aheadDays - 1) / days) * days));
    if (back == next)
        return std::nullopt;
    return back;
}

void clsLog::setSCheckRetain(const QString& v)
{
    m_sCheckRetain = v;
    ++m_revision;
}

void clsLog::setVDeleteLog(int32_t v)
{
    m_vDeleteLog = v;
    ++m_revision;
}

// ---- records ----

void clsLog::appendRecord()
{
    RecordRows::append<kTableRows>(m_records, m_count, m_position);
}

void clsLog::AddNew()
{
    if (!m_loading)
        LoadHeldBack();
    ++m_revision;
    if (m_count >= kMaxRecords) {
        m_logFullWhileLoading = m_loading;
        Clear();
        appendRecord();
        setField(kStart, CommonFile::FormatDateTimeText(qxNow()));
        setField(kMessage, QStringLiteral("Log file full - all entries removed"));
    }
    appendRecord();
}

void clsLog::Clear()
{
    ++m_revision;
    m_headerOnly = false;
    m_count = 0;
    m_fileCount = 0;
    m_asLoadedCount = 0;
    m_writtenKept = 0;
    m_position = -1;
    m_streamed = StreamedFile();
}

void clsLog::Record::set(int column, QStringView value)
{
    const qsizetype start = startOf(column);
    const qsizetype change = value.size() - (m_ends[column] - start);
    m_text.replace(start, m_ends[column] - start, value.data(), value.size());
    for (int later = column; later < kFieldCount; ++later)
        m_ends[later] += change;
}

void clsLog::Record::fill(const QString& value)
{
    m_text.clear();
    m_ends.fill(0);
    for (int column = 0; column < kFieldCount; ++column)
        set(column, value);
}

QString clsLog::field(Column column) const
{
    if (m_position < 0 || m_position >= int(m_records.size()))
        throw QxError::outOfRange();
    return m_records[m_position].text(column);
}

void clsLog::setField(Column column, const QString& value)
{
    ++m_revision;
    if (m_position < 0 || m_position >= int(m_records.size()))
        throw QxError::outOfRange();
    m_records[m_position].set(column, value);
    if (m_position < m_asLoadedCount)
        m_asLoadedCount = m_position;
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

QString clsLog::PagesText() const
{
    try {
        return QString::number(Pages());
    } catch (const QxError& error) {
        if (error.number() != QxError::Overflow)
            throw;
        return field(kPages);
    }
}

void clsLog::setPages(int32_t v)
{
    setField(kPages, hashNumber(v));
}

// ---- retention ----

void clsLog::Remove(const QxDate& cutOff)
{
    ++m_revision;
    int removed = 0;
    for (int row = 0; row < m_count; ++row) {
        Record& record = m_records[row];
        // Marked by an earlier pass: counting it again would overstate the message's number.
        if (record[kReportID] == kDeletedMark)
            continue;
        // A start that is no date counts as the oldest possible.
        QxDate start;
        DateText::parse(record.text(kStart), &start);
        if (start <= cutOff) {
            record.set(kReportID, kDeletedMark);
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

std::optional<QxDate> clsLog::latestFileRecord() const
{
    std::optional<QxDate> latest;
    for (int row = 0; row < m_fileCount && row < m_count; ++row) {
        QxDate start;
        if (DateText::parse(m_records[row].text(kStart), &start) && (!latest || *latest < start))
            latest = start;
    }
    return latest;
}

std::optional<QxDate> clsLog::LastRecordStart() const
{
    if (m_headerOnly)
        return m_fileLastStart;
    for (int row = m_count - 1; row >= 0; --row) {
        if (m_records[row][kReportID] == kDeletedMark)
            continue;
        QxDate start;
        if (DateText::parse(m_records[row].text(kStart), &start))
            return start;
        return std::nullopt;
    }
    return std::nullopt;
}

void clsLog::applyRetentionRule()
{
    const QxDate today = qxToday();
    if (today < m_dtDeleteLog.dateOnly())
        return;
    ++m_revision;
    const QxDate cutOff = today.addDays(-m_vDeleteLog);
    // Every record of the file is older than the retention period: either nothing ran for that
    // long or the clock was moved on. The log as it was is kept in Backup/ and the delete's
    // record says why.
    const std::optional<QxDate> latest = latestFileRecord();
    const bool wholeLog = latest && *latest <= cutOff;
    const int16_t countBefore = m_count;
    if (!wholeLog) {
        Remove(cutOff);
    } else {
        const QString copy =
            XMLCode::keepUnreadCopy(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)));
        Remove(cutOff);
        if (m_count > countBefore) {
            QString why =
                QStringLiteral(": the time now (%1) is more than %2 days after the latest record (%3)")
                    .arg(CommonFile::FormatDateTimeText(qxNow()))
                    .arg(m_vDeleteLog)
                    .arg(CommonFile::FormatDateTimeText(*latest));
            why += copy.isEmpty()
                       ? QStringLiteral("; the log as it was could not be copied to the Backup folder")
                       : QStringLiteral("; the log as it was is kept as ") + copy;
            setField(kMessage, field(kMessage) + why);
        }
    }
    const int days = retentionStepDays(m_sCheckRetain);
    if (days > 0)
        m_dtDeleteLog = today.addDays(days);
}

// ---- file ----

void clsLog::writeHeader()
{
    using namespace XMLCode;
    // The records tell what the jobs did: the program's user's alone, as the schedule is.
    XMLOpenFileOrThrow(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)),
                       QStringLiteral("QuilvexLogDoc"), QString(), FileAccess::Private);
    XMLOpenTag(QStringLiteral("LogHeader"));
    m_headerRead = {{QStringLiteral("RetainLog"), hashNumber(m_vDeleteLog)},
                    {QStringLiteral("DeleteLogDate"), CommonFile::FormatDateText(m_dtDeleteLog)},
                    {QStringLiteral("CheckRetainLog"), m_sCheckRetain},
                    {QStringLiteral("WebLogSetting"), m_webLogSetting}};
    for (const auto& [name, value] : m_headerRead)
        XMLWriteElement(name, value);
    XMLCloseTag(QStringLiteral("LogHeader"));
}

void clsLog::writeFile()
{
    using namespace XMLCode;
    writeHeader();
    // Ten thousand records: those the last save wrote and that are as it wrote them are copied
    // from its file, the others written without building each line's text again.
    Writer& writer = sharedWriter();
    int copied = std::min({m_writtenKept, int(m_asLoadedCount), int(m_count)});
    for (int row = 0; row < copied; ++row) {
        if (m_records[row][kReportID] == kDeletedMark)
            copied = row;
    }
    qint64 recordsFrom = writer.written();
    std::vector<qint64> recordEnds;
    if (copied > 0 && copyWrittenRecords(copied)) {
        recordEnds.reserve(m_count);
        for (int row = 0; row < copied; ++row)
            recordEnds.push_back(m_written.recordEnds[row] - m_written.recordsFrom + recordsFrom);
    } else {
        // A file cut short while it was copied: the save starts again and writes every record.
        if (writer.written() != recordsFrom) {
            writeHeader();
            recordsFrom = writer.written();
        }
        copied = 0;
    }
    for (int row = copied; row < m_count; ++row) {
        const Record& r = m_records[row];
        if (r[kReportID] == kDeletedMark)
            continue;
        putRecord(r);
        // A record not as loaded may read back otherwise (a load writes its dates and page
        // count in the loaded form): its lines and those after it are written again next time.
        if (row < m_asLoadedCount)
            recordEnds.push_back(writer.written());
    }
    m_written = WrittenFile();
    m_writtenKept = 0;
    XMLCloseFileOrThrow();
    m_written.stamp = stampOf(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)));
    m_written.recordsFrom = recordsFrom;
    m_written.recordEnds = std::move(recordEnds);
}

void clsLog::putRecord(const Record& r)
{
    static const QString recordTag = QStringLiteral("QuilvexLog");
    static const QString reportTag = QStringLiteral("LogReportID");
    static const QString startTag = QStringLiteral("LogDate");
    static const QString finishTag = QStringLiteral("LogFinish");
    static const QString nextTag = QStringLiteral("LogNextDate");
    static const QString textTag = QStringLiteral("LogText");
    static const QString pagesTag = QStringLiteral("LogPages");
    XMLCode::Writer& writer = XMLCode::sharedWriter();
    writer.putOpenTag(recordTag);
    writer.putElement(reportTag, r.text(kReportID));
    writer.putElement(startTag, r.text(kStart));
    if (!r[kFinish].isEmpty())
        writer.putElement(finishTag, r.text(kFinish));
    if (!r[kNextRun].isEmpty())
        writer.putElement(nextTag, r.text(kNextRun));
    writer.putElement(textTag, r.text(kMessage));
    writer.putElement(pagesTag, r.text(kPages));
    writer.putCloseTag(recordTag);
}

clsLog::Record clsLog::newRecord(const NewRecord& record)
{
    Record r;
    r.fill(QString());
    r.set(kReportID, record.reportId);
    r.set(kStart, CommonFile::FormatDateTimeText(record.start));
    r.set(kFinish, CommonFile::FormatDateTimeText(record.finish));
    r.set(kNextRun, record.nextRun);
    r.set(kMessage, record.text);
    r.set(kPages, hashNumber(record.pages));
    return r;
}

void clsLog::asLoaded(Record& record)
{
    record.set(kStart, loadedDate(record.text(kStart)));
    record.set(kFinish, loadedDate(record.text(kFinish)));
    record.set(kPages, loadedPages(record.text(kPages)));
}

bool clsLog::copyWrittenRecords(int records)
{
    const FileStamp now = stampOf(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)));
    if (m_written.stamp.size < 0 || now != m_written.stamp)
        return false;
    QFile file;
    QString refused;
    if (!DataFile::open(file, now.path, &refused))
        return false;
    // The file opened is the one stamped, not one put in its place since.
    struct stat info;
    if (::fstat(file.handle(), &info) != 0 || quint64(info.st_ino) != now.inode ||
        quint64(info.st_dev) != now.device || qint64(info.st_size) != now.size)
        return false;
    const qint64 from = m_written.recordsFrom;
    const qint64 to = m_written.recordEnds[records - 1];
    static const QByteArray recordStart = "<QuilvexLog>\r\n";
    static const QByteArray recordEnd = "</QuilvexLog>\r\n";
    if (!file.seek(to - recordEnd.size()) || file.read(recordEnd.size()) != recordEnd || !file.seek(from) ||
        file.read(recordStart.size()) != recordStart || !file.seek(from))
        return false;
    // In pieces, so the save never holds a second copy of the log.
    return XMLCode::sharedWriter().putFrom(file, to - from) == to - from;
}

void clsLog::Save()
{
    // Settings changed after a header-only load: the file's records must not be lost.
    LoadHeldBack();
    applyRetentionRule();
    writeFile();
    SaveWeb();
    keepAsLoaded(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)));
}

void clsLog::Load(const QString& fileName)
{
    const bool intoEmpty = m_count == 0;
    m_loadedStamp = FileStamp();
    m_headerRead.clear();
    m_loading = true;
    m_logFullWhileLoading = false;
    m_writtenKept = 0;
    m_loadDamage.reset();
    bool whole = false;
    XMLCode::KeptFile damage;
    try {
        whole = XMLCode::XMLReadLines(
            ProgramFolder::locate(fileName), [this](QString& line) { ReadTags(line); }, &damage);
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    if (!whole)
        m_loadDamage = damage;
    m_headerOnly = false;
    m_fileCount = m_count;
    if (intoEmpty)
        m_asLoadedCount = m_count;
    // A load into records already there, or one the full-log rule cut, is no copy of the file.
    if (whole && intoEmpty && !m_logFullWhileLoading)
        keepAsLoaded(fileName);
}

std::optional<XMLCode::KeptFile> clsLog::takeLoadDamage()
{
    return std::exchange(m_loadDamage, std::nullopt);
}

void clsLog::LoadHeader(const QString& fileName)
{
    Clear();
    m_loadedStamp = FileStamp();
    m_headerRead.clear();
    // Set before the read: a file that could not be read is never taken for an empty log.
    m_headerOnly = true;
    int records = 0;
    bool inRecord = false;
    QString reportId;
    QString start;
    std::optional<QString> lastStart; // of the last record LastRecordStart does not pass over
    auto endRecord = [&] {
        if (inRecord && reportId != kDeletedMark)
            lastStart = start;
    };
    XMLCode::XMLReadLines(ProgramFolder::locate(fileName), [&](QString& line) {
        if (!XMLCode::XMLDataLine(line))
            return;
        if (line == QStringLiteral("<QuilvexLog>")) {
            endRecord();
            // The full-log rule, as a load applies it: its record is started now.
            if (records >= kMaxRecords) {
                records = 1;
                lastStart = CommonFile::FormatDateTimeText(qxNow());
            }
            ++records;
            inRecord = true;
            reportId.clear();
            start.clear();
            return;
        }
        // Only the header's values and these two fields are unescaped: a full log's texts are not.
        static constexpr QStringView kRead[] = {u"<LogReportID>", u"<LogDate>",       u"<WebLogSetting>",
                                                u"<RetainLog>",   u"<DeleteLogDate>", u"<CheckRetainLog>"};
        const QStringView name = QStringView(line).left(line.indexOf(u'>') + 1);
        if (std::find(std::begin(kRead), std::end(kRead), name) == std::end(kRead))
            return;
        QString tag;
        QString value;
        if (!XMLCode::XMLSplitLine(line, &tag, &value) || readHeader(tag, value) || !inRecord)
            return;
        if (tag == QStringLiteral("<LogReportID>"))
            reportId = value;
        else if (tag == QStringLiteral("<LogDate>"))
            start = value;
    });
    endRecord();
    m_fileRecords = records;
    m_fileLastStart.reset();
    QxDate date;
    if (lastStart && DateText::parse(loadedDate(*lastStart), &date))
        m_fileLastStart = date;
}

void clsLog::LoadHeldBack()
{
    if (!m_headerOnly)
        return;
    const QString webLogSetting = m_webLogSetting;
    const QxDate dtDeleteLog = m_dtDeleteLog;
    const QString sCheckRetain = m_sCheckRetain;
    const int32_t vDeleteLog = m_vDeleteLog;
    Clear();
    m_headerOnly = true; // kept should the read fail
    Load(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)));
    m_webLogSetting = webLogSetting;
    m_dtDeleteLog = dtDeleteLog;
    m_sCheckRetain = sCheckRetain;
    m_vDeleteLog = vDeleteLog;
    ++m_revision;
}

clsLog::FileStamp clsLog::stampOf(const QString& fileName)
{
    FileStamp stamp;
    stamp.path = ProgramFolder::locate(fileName);
    struct stat info;
    if (::stat(QFile::encodeName(stamp.path).constData(), &info) != 0)
        return stamp; // no file: size -1
    constexpr qint64 kNsPerSecond = 1000000000;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec;
    stamp.inode = quint64(info.st_ino);
    stamp.device = quint64(info.st_dev);
    return stamp;
}

void clsLog::keepAsLoaded(const QString& fileName)
{
    m_loadedStamp = stampOf(fileName);
    m_loadedRevision = m_revision;
}

void clsLog::Reload(const QString& fileName)
{
    const bool unchanged =
        !m_loadedStamp.path.isEmpty() && m_loadedRevision == m_revision && stampOf(fileName) == m_loadedStamp;
    int kept = 0;
    for (int row = 0; unchanged && row < m_count; ++row)
        kept += m_records[row][kReportID] == kDeletedMark ? 0 : 1;
    // More records than the store takes: loading them applies the full-log rule on the way.
    if (!unchanged || kept > kMaxRecords) {
        const bool headerOnly = m_headerOnly;
        Clear();
        m_headerOnly = headerOnly; // until the records are read
        Load(fileName);
        return;
    }
    // The file holds the records as they are here, less those the retention rule marked, and
    // each field reads back as the text that was written; a load then reads the dates and page
    // counts as below.
    int to = 0;
    for (int row = 0; row < m_count; ++row) {
        if (m_records[row][kReportID] == kDeletedMark)
            continue;
        if (to != row)
            std::swap(m_records[to], m_records[row]);
        Record& moved = m_records[to++];
        // Records a load or reload left as they are need no second look.
        if (row < m_asLoadedCount)
            continue;
        asLoaded(moved);
    }
    m_count = int16_t(to);
    m_fileCount = m_count;
    m_asLoadedCount = m_count;
    // The file is the one the last save wrote: the records it wrote as loaded come first now.
    if (m_written.stamp == m_loadedStamp)
        m_writtenKept = int(m_written.recordEnds.size());
    m_position = int16_t(to - 1);
    const std::vector<std::pair<QString, QString>> header = m_headerRead;
    for (const auto& [name, value] : header)
        readHeader(u'<' + name + u'>', value);
    ++m_revision;
    keepAsLoaded(fileName);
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

    if (readHeader(tag, value)) {
        m_headerRead.emplace_back(tag.mid(1, tag.size() - 2), value);
    } else if (m_position >= 0) {
        // Record fields; a field before any record element has nowhere to go.
        if (tag == QStringLiteral("<LogReportID>")) {
            setField(kReportID, value);
        } else if (tag == QStringLiteral("<LogDate>") || tag == QStringLiteral("<LogFinish>")) {
            setField(tag == QStringLiteral("<LogDate>") ? kStart : kFinish, loadedDate(value));
        } else if (tag == QStringLiteral("<LogNextDate>")) {
            setField(kNextRun, value);
        } else if (tag == QStringLiteral("<LogText>")) {
            setField(kMessage, value);
        } else if (tag == QStringLiteral("<LogPages>")) {
            setField(kPages, loadedPages(value));
        }
    }
}

bool clsLog::readHeader(const QString& tag, const QString& value)
{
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
    } else {
        return false;
    }
    return true;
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

clsLog::PageOutcome clsLog::writePage(const PageRecords& records, QString* error, bool keepRows,
                                      const PageRows* copy)
{
    m_pageRows = PageRows();
    using CommonFile::HtmlEscape;
    // Written as it is built: a full log's page is a few hundred kilobytes.
    CommonFile::StatusPage page(kLogPageName);
    page << QStringLiteral("<html>")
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
    // A row of the page: each record's start, finish, report and message.
    const std::array<std::pair<QLatin1StringView, Column>, 4> cells = {
        {{QLatin1StringView("15%"), kStart},
         {QLatin1StringView("15%"), kFinish},
         {QLatin1StringView("35%"), kReportID},
         {QLatin1StringView("35%"), kMessage}}};
    const QxDate firstDay = WebStartDate();
    ShownDays shownDays(firstDay);
    const qint64 rowsFrom = page.written();
    if (copy && (copy->firstDay != firstDay || !copyPageRows(*copy, page)))
        return PageOutcome::RecordsUnread;
    const bool read =
        records([&shownDays](QStringView finish) { return shownDays.shown(finish); },
                [&](const Record& r) {
                    page << QStringLiteral("<tr>");
                    for (const auto& [width, column] : cells) {
                        page.appendMarkup(QLatin1StringView("<td width=\""));
                        page.appendMarkup(width);
                        page.appendMarkup(QLatin1StringView("\"><font size=\"2\" face=\"Arial\">"));
                        page.appendEscaped(r[column]);
                        page.appendMarkup(QLatin1StringView("</font></td>"));
                        page.endLine();
                    }
                    page << QStringLiteral("</tr>");
                });
    if (!read)
        return PageOutcome::RecordsUnread;
    const qint64 rowsTo = page.written();
    page << QStringLiteral("</table></p>") << QStringLiteral("</font></p>") << QStringLiteral("</html>");
    if (!page.finish(error))
        return PageOutcome::NotWritten;
    if (keepRows) {
        m_pageRows.stamp =
            stampOf(ProgramFolder::file(QLatin1String(CommonFile::kWebFolder) + u'/' + kLogPageName));
        m_pageRows.valid = m_pageRows.stamp.size >= 0;
        m_pageRows.from = rowsFrom;
        m_pageRows.to = rowsTo;
        m_pageRows.firstDay = firstDay;
    }
    return PageOutcome::Written;
}

void clsLog::SaveWeb()
{
    QString error;
    const PageRecords records = [this](const PageShown& shown, const PageRow& row) {
        for (int index = 0; index < m_count; ++index) {
            const Record& r = m_records[index];
            // Records the retention rule removed are gone from the file already.
            if (r[kReportID] != kDeletedMark && shown(r[kFinish]))
                row(r);
        }
        return true;
    };
    // Once the records are let go, the page's rows are no longer the file's.
    if (writePage(records, &error, !m_headerOnly) != PageOutcome::Written)
        recordPageFailure(error);
}

void clsLog::recordPageFailure(const QString& error)
{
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
