// The run log's record added without its records in the store: the file's lines are copied into
// the new file and the log status page is made from them as they go by.
#include "store/clsLog.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "platform/DataFile.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/SharedStores.h"
#include "store/StatusPages.h"
#include "store/XMLCode.h"

#include <QFile>

#include <cstring>

#include <sys/stat.h>

namespace {

const QString kDeletedMark = QStringLiteral("DEL");
const QString kRetentionLabel = QStringLiteral("LOG");
constexpr QByteArrayView kRecordStart = "<QuilvexLog>\r\n";
constexpr QByteArrayView kRecordEnd = "</QuilvexLog>\r\n";
constexpr QByteArrayView kLineEnd = "\r\n";

QString logFileName()
{
    return ProgramFolder::file(QLatin1String(qxShared::kLogFileName));
}

// Opens the file for reading when it is the one stamped (not one put in its place since).
bool openStamped(QFile& file, qint64 size, quint64 inode, quint64 device)
{
    QString refused;
    if (!DataFile::open(file, file.fileName(), &refused))
        return false;
    struct stat info;
    return ::fstat(file.handle(), &info) == 0 && quint64(info.st_ino) == inode &&
           quint64(info.st_dev) == device && qint64(info.st_size) == size;
}

// The value of one element line as this program writes it ("<Tag>value</Tag>", no line end), as
// a load reads it.
QString valueOf(QByteArrayView line)
{
    return XMLCode::XMLValueOf(QString::fromLatin1(line));
}

constexpr QByteArrayView kFinishTag = "<LogFinish>";

// Hands each record of the bytes from..to of the file, lines as a save writes them, to record:
// its lines between "<QuilvexLog>" and "</QuilvexLog>", and its finish line (empty when it has
// none), reading the file in pieces; false when the bytes are not such records or could not be
// read.
bool forEachRecord(QFile& file, qint64 from, qint64 to,
                   const std::function<void(QByteArrayView, QByteArrayView)>& record)
{
    if (!file.seek(from))
        return false;
    QByteArray buffer;
    qsizetype used = 0;  // bytes of buffer read so far
    qsizetype start = 0; // the first byte not yet handed on (a record's start)
    qint64 left = to - from;
    while (left > 0 || start < used) {
        if (left > 0) {
            // Keeps the record begun, then reads the next piece after it.
            if (start > 0) {
                std::memmove(buffer.data(), buffer.constData() + start, size_t(used - start));
                used -= start;
                start = 0;
            }
            const qsizetype piece = qsizetype(std::min<qint64>(left, XMLCode::kDataFilePiece));
            if (buffer.size() < used + piece)
                buffer.resize(used + piece);
            const qint64 got = file.read(buffer.data() + used, piece);
            if (got <= 0)
                return false;
            used += qsizetype(got);
            left -= got;
        }
        // Every whole record now in the buffer.
        const char* const bytes = buffer.constData();
        bool cut = false;
        while (start < used && !cut) {
            if (used - start < kRecordStart.size() ||
                std::memcmp(bytes + start, kRecordStart.data(), size_t(kRecordStart.size())) != 0) {
                if (used - start >= kRecordStart.size() || left == 0)
                    return false;
                break;
            }
            const qsizetype first = start + kRecordStart.size();
            // A save writes the report id and the start first: the finish, when there is one,
            // is the third line. The record ends at the line "</QuilvexLog>", the only place a
            // "<" stands before the letter Q (texts hold "<" as "&lt;").
            auto lineEnd = [&](qsizetype line) -> qsizetype {
                const void* found =
                    line < used ? std::memchr(bytes + line, '\n', size_t(used - line)) : nullptr;
                return found ? static_cast<const char*>(found) - bytes + 1 : -1;
            };
            const qsizetype second = lineEnd(first);
            const qsizetype third = second < 0 ? -1 : lineEnd(second);
            const qsizetype afterThird = third < 0 ? -1 : lineEnd(third);
            if (afterThird < 0) {
                cut = true;
                break;
            }
            QByteArrayView finish;
            if (QByteArrayView(bytes + third, afterThird - third).startsWith(kFinishTag))
                finish = QByteArrayView(bytes + third, afterThird - third);
            cut = true;
            for (qsizetype at = third; at < used;) {
                const void* found = std::memchr(bytes + at, 'Q', size_t(used - at));
                if (!found)
                    break;
                const qsizetype q = static_cast<const char*>(found) - bytes;
                const qsizetype line = q - 2;
                if (line > third && bytes[line - 1] == '\n' && used - line >= kRecordEnd.size() &&
                    std::memcmp(bytes + line, kRecordEnd.data(), size_t(kRecordEnd.size())) == 0) {
                    record(QByteArrayView(bytes + first, line - first), finish);
                    start = line + kRecordEnd.size();
                    cut = false;
                    break;
                }
                at = q + 1;
            }
        }
        if (cut && left == 0)
            return false;
    }
    return true;
}

// A field's value as a load reads it from its line ("<Tag>value</Tag>" and its line end), into
// a text whose room is kept from record to record.
void readField(QByteArrayView line, QByteArrayView tag, QString& value)
{
    line.chop(kLineEnd.size());
    const qsizetype end = line.size() - tag.size() - 1;
    // Without a reference to resolve, the bytes between the tags are the value.
    if (end >= tag.size() && line[end] == '<' && line[end + 1] == '/' &&
        !line.sliced(tag.size(), end - tag.size()).contains('&')) {
        value.resize(0);
        value.append(QLatin1StringView(line.sliced(tag.size(), end - tag.size())));
        return;
    }
    value = valueOf(line);
}

} // namespace

void clsLog::AppendRecord(const QString& fileName, const NewRecord& record)
{
    if (!appendStreamed(fileName, record)) {
        Reload(fileName);
        AddNew();
        setReportID(record.reportId);
        setLogDate(record.start);
        setFinishDate(record.finish);
        setNextDate(record.nextRun);
        setLogText(record.text);
        setPages(record.pages);
        try {
            Save();
        } catch (...) {
            Release();
            throw;
        }
    }
    Release();
}

void clsLog::Release()
{
    if (m_headerOnly)
        return;
    const QString fileName = logFileName();
    // The records of the file, in order: those the last save wrote as a load reads them come first.
    const bool matchesFile = !m_loadedStamp.path.isEmpty() && m_loadedRevision == m_revision &&
                             m_written.stamp.size >= 0 && m_written.stamp == m_loadedStamp &&
                             stampOf(fileName) == m_loadedStamp;
    StreamedFile streamed;
    int records = 0;
    for (int row = 0; row < m_count; ++row) {
        Record& r = m_records[row];
        if (r[kReportID] == kDeletedMark)
            continue;
        if (matchesFile && records >= int(m_written.recordEnds.size())) {
            if (row >= m_asLoadedCount)
                asLoaded(r);
            streamed.rest.push_back(r);
        }
        ++records;
    }
    if (!matchesFile)
        m_pageRows = PageRows();
    if (matchesFile) {
        streamed.valid = true;
        streamed.stamp = m_written.stamp;
        streamed.recordsFrom = m_written.recordsFrom;
        streamed.copiedTo =
            m_written.recordEnds.empty() ? m_written.recordsFrom : m_written.recordEnds.back();
    }
    const std::optional<QxDate> lastStart = LastRecordStart();
    Clear();
    // Every record's text is let go, not only those in use.
    for (Record& r : m_records)
        r = Record();
    m_written = WrittenFile();
    m_loadedStamp = FileStamp();
    m_headerOnly = true;
    m_fileRecords = records;
    m_fileLastStart = lastStart;
    m_streamed = std::move(streamed);
    m_streamed.revision = m_revision;
}

bool clsLog::appendStreamed(const QString& fileName, const NewRecord& record)
{
    // The retention rule due, the full-log rule, a record the save would leave out, or a file a
    // read since failed on: the records are read.
    if (!m_headerOnly || !m_streamed.valid || m_streamed.revision != m_revision ||
        !(qxToday() < m_dtDeleteLog.dateOnly()) || m_fileRecords + 1 >= kMaxRecords ||
        record.reportId == kDeletedMark || stampOf(fileName) != m_streamed.stamp ||
        XMLCode::isUnreadable(fileName))
        return false;
    const Record added = newRecord(record);
    const StreamedFile base = std::move(m_streamed);
    m_streamed = StreamedFile(); // a save that throws leaves a file the next record reads whole
    std::optional<StreamedFile> written = writeStreamed(base, {added});
    if (!written)
        return false;
    auto took = [this](StreamedFile&& file, const Record& last, int count) {
        m_streamed = std::move(file);
        m_streamed.revision = m_revision;
        m_fileRecords += count;
        QxDate start;
        m_fileLastStart.reset();
        if (DateText::parse(last.text(kStart), &start))
            m_fileLastStart = start;
    };
    took(std::move(*written), added, 1);

    // The page: the rows of the last one when it showed the same days, else the file's records
    // read for it, then the record added.
    QString error;
    const PageRows previous = m_pageRows;
    const bool copyRows = previous.valid && previous.firstDay == WebStartDate() &&
                          stampOf(ProgramFolder::file(QLatin1String(CommonFile::kWebFolder) + u'/' +
                                                      QLatin1String(CommonFile::kLogPage))) == previous.stamp;
    PageOutcome page = PageOutcome::RecordsUnread;
    if (copyRows) {
        page = writePage(
            [&added](const PageShown& shown, const PageRow& row) {
                if (shown(added[kFinish]))
                    row(added);
                return true;
            },
            &error, true, &previous);
    }
    if (page == PageOutcome::RecordsUnread) {
        page =
            writePage([this, &added](const PageShown& shown,
                                     const PageRow& row) { return streamedPageRecords({added}, shown, row); },
                      &error, true);
    }
    if (page == PageOutcome::Written)
        return true;
    if (page == PageOutcome::RecordsUnread) {
        // Made from the records read as Save makes it.
        LoadHeldBack();
        SaveWeb();
        keepAsLoaded(fileName);
        return true;
    }
    // The page's failure recorded as SaveWeb records it: the file written again from the same
    // records, the new one as it was written.
    const QxDate now = qxNow();
    const Record failure =
        newRecord({kRetentionLabel, now, now, QString(),
                   QStringLiteral("ERROR: The log status page could not be written: ") + error, 0});
    StreamedFile again = base;
    again.stamp = m_streamed.stamp;
    m_streamed = StreamedFile();
    written = writeStreamed(again, {added, failure});
    if (!written) {
        LoadHeldBack();
        recordPageFailure(error);
        keepAsLoaded(fileName);
        return true;
    }
    m_fileRecords -= 1;
    took(std::move(*written), failure, 2);
    return true;
}

std::optional<clsLog::StreamedFile> clsLog::writeStreamed(const StreamedFile& base,
                                                          const std::vector<Record>& added)
{
    const QString fileName = logFileName();
    const FileStamp now = stampOf(fileName);
    if (base.stamp.size < 0 || now != base.stamp)
        return std::nullopt;
    QFile file(now.path);
    if (!openStamped(file, now.size, now.inode, now.device))
        return std::nullopt;
    if (base.copiedTo > base.recordsFrom) {
        if (!file.seek(base.copiedTo - kRecordEnd.size()) || file.read(kRecordEnd.size()) != kRecordEnd ||
            !file.seek(base.recordsFrom) || file.read(kRecordStart.size()) != kRecordStart ||
            !file.seek(base.recordsFrom))
            return std::nullopt;
    }
    writeHeader();
    XMLCode::Writer& writer = XMLCode::sharedWriter();
    // The header is written from the settings the file holds: its records start where they did.
    if (writer.written() != base.recordsFrom ||
        writer.putFrom(file, base.copiedTo - base.recordsFrom) != base.copiedTo - base.recordsFrom) {
        writeHeader(); // the file begun is dropped; the next save opens it afresh
        return std::nullopt;
    }
    file.close();
    StreamedFile next;
    next.valid = true;
    next.recordsFrom = base.recordsFrom;
    for (const Record& r : base.rest)
        putRecord(r);
    next.copiedTo = writer.written();
    for (const Record& r : added)
        putRecord(r);
    XMLCode::XMLCloseFileOrThrow();
    next.stamp = stampOf(fileName);
    for (Record r : added) {
        asLoaded(r);
        next.rest.push_back(std::move(r));
    }
    return next;
}

bool clsLog::copyPageRows(const PageRows& rows, CommonFile::StatusPage& page)
{
    QFile file(rows.stamp.path);
    if (!openStamped(file, rows.stamp.size, rows.stamp.inode, rows.stamp.device) || !file.seek(rows.from))
        return false;
    QByteArray piece;
    for (qint64 left = rows.to - rows.from; left > 0;) {
        piece.resize(qsizetype(std::min<qint64>(left, XMLCode::kDataFilePiece)));
        if (file.read(piece.data(), piece.size()) != piece.size())
            return false;
        page.appendBytes(piece);
        left -= piece.size();
    }
    return true;
}

bool clsLog::streamedPageRecords(const std::vector<Record>& added, const PageShown& shown,
                                 const PageRow& row) const
{
    QFile file(m_streamed.stamp.path);
    if (stampOf(logFileName()) != m_streamed.stamp ||
        !openStamped(file, m_streamed.stamp.size, m_streamed.stamp.inode, m_streamed.stamp.device))
        return false;
    static constexpr std::pair<QByteArrayView, Column> kTags[] = {
        {"<LogReportID>", kReportID}, {"<LogDate>", kStart},   {"<LogFinish>", kFinish},
        {"<LogNextDate>", kNextRun},  {"<LogText>", kMessage}, {"<LogPages>", kPages}};
    char16_t finishText[64];
    std::array<QString, kFieldCount> fields;
    Record shownRecord;
    // Only a record with a finish can be shown: its other fields are read when it is.
    auto record = [&](QByteArrayView lines, QByteArrayView finishLine) {
        if (finishLine.isEmpty())
            return;
        // The finish as its text: without a reference, the bytes between the tags.
        constexpr QByteArrayView kFinishEnd = "</LogFinish>\r\n";
        const qsizetype valueSize = finishLine.size() - kFinishTag.size() - kFinishEnd.size();
        QStringView finish;
        if (valueSize >= 0 && valueSize <= qsizetype(std::size(finishText)) &&
            finishLine.endsWith(kFinishEnd) &&
            !finishLine.sliced(kFinishTag.size(), valueSize).contains('&')) {
            for (qsizetype i = 0; i < valueSize; ++i)
                finishText[i] = char16_t(uchar(finishLine[kFinishTag.size() + i]));
            finish = QStringView(finishText, valueSize);
        } else {
            readField(finishLine, kFinishTag, fields[kFinish]);
            finish = fields[kFinish];
        }
        if (!shown(finish))
            return;
        for (QString& field : fields)
            field.resize(0);
        for (qsizetype from = 0; from < lines.size();) {
            qsizetype to = lines.indexOf('\n', from) + 1;
            if (to <= 0)
                to = lines.size();
            const QByteArrayView field = lines.sliced(from, to - from);
            for (const auto& [tag, column] : kTags) {
                if (field.startsWith(tag)) {
                    readField(field, tag, fields[column]);
                    break;
                }
            }
            from = to;
        }
        shownRecord.assign(fields);
        row(shownRecord);
    };
    if (!forEachRecord(file, m_streamed.recordsFrom, m_streamed.copiedTo, record))
        return false;
    for (const Record& r : added) {
        if (shown(r[kFinish]))
            row(r);
    }
    return true;
}
