#include "store/clsSchedule.h"

#include "core/Clock.h"
#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"
#include "store/CommonFile.h"
#include "store/ScheduleElements.h"
#include "store/XMLCode.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>

// The schedule file Quilvex.XML: Save writes it whole, Load merges a file of the same format
// (the schedule itself, a backup or a Remote command file) into the store line by line.

namespace {

const QString kRootName = QStringLiteral("Schedule");
const QString kReportPattern = QStringLiteral("*.rpt");
const QString kParameterLine = QStringLiteral("<Parameter>");
const QString kParameterEndLine = QStringLiteral("</Parameter>");
constexpr QStringView kRootLines[] = {u"<Schedule>", u"<Report_Schedule>"}; // sized once, not per line

// What a line of the file does: a setting, a default mail domain, a job or a command.
enum class Element {
    Setting,
    Domain,
    ReportID,
    DeleteReportID,
    LoadNewFile,
    LoadNewFolder,
    JobField,
    PrinterCopies,
    ParmField,
    Collection,
    CollectionField,
};

struct Action
{
    Element element;
    int number = 0; // field number, domain number
    bool block = false;
};

enum ParmFieldNo { kParmReportID = 0, kParmName = 1, kParmValueType = 2, kParmValue = 3 };

// The tags as "<Name>", looked up by a view into the line so reading allocates nothing per tag;
// open addressing with a short hash costs every line a fraction of QHash's seeded hash.
class ActionTable
{
public:
    void insert(const QString& tag, const Action& action)
    {
        for (Entry& entry : m_entries) {
            if (entry.tag == tag) {
                entry.action = action; // the later one, as a map's insert takes it
                return;
            }
        }
        m_entries.push_back({tag, action});
        // Built once, at most half full.
        std::size_t slotCount = kFirstSlots;
        while (slotCount < 2 * m_entries.size())
            slotCount *= 2;
        m_slots.assign(slotCount, -1);
        for (int entry = 0; entry < int(m_entries.size()); ++entry) {
            std::size_t i = hashOf(m_entries[std::size_t(entry)].tag) & (slotCount - 1);
            while (m_slots[i] >= 0)
                i = (i + 1) & (slotCount - 1);
            m_slots[i] = entry;
        }
    }
    const Action* find(QStringView tag) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hashOf(tag) & mask; m_slots[i] >= 0; i = (i + 1) & mask) {
            const Entry& entry = m_entries[std::size_t(m_slots[i])];
            if (entry.tag.size() == tag.size() &&
                std::memcmp(entry.tag.constData(), tag.data(), std::size_t(tag.size()) * sizeof(QChar)) == 0)
                return &entry.action;
        }
        return nullptr;
    }

private:
    static constexpr std::size_t kFirstSlots = 64;
    struct Entry
    {
        QString tag;
        Action action;
    };

    static std::size_t hashOf(QStringView tag)
    {
        quint32 hash = 2166136261u; // FNV-1a
        for (const QChar c : tag)
            hash = (hash ^ c.unicode()) * 16777619u;
        return hash;
    }

    std::vector<Entry> m_entries;
    std::vector<int> m_slots; // an index into m_entries, -1 for none
};

QString tagOf(const char* name)
{
    return u'<' + QString::fromLatin1(name) + u'>';
}

const ActionTable& actions()
{
    static const ActionTable table = [] {
        ActionTable t;
        const auto settings = ScheduleElements::settingElements();
        for (int i = 0; i < int(settings.size()); ++i) {
            const ScheduleElements::SettingElement& setting = settings[i];
            if (setting.read)
                t.insert(tagOf(setting.name), Action{Element::Setting, i, setting.block});
        }
        const std::pair<const char*, Element> commands[] = {
            {"ReportID", Element::ReportID},       {"DeleteReportID", Element::DeleteReportID},
            {"LoadNewFile", Element::LoadNewFile}, {"LoadNewFolder", Element::LoadNewFolder},
            {"Collection", Element::Collection},
        };
        for (const auto& [name, element] : commands)
            t.insert(tagOf(name), Action{element});
        for (int n = 0; n < clsSchedule::kDomainCount; ++n)
            t.insert(QStringLiteral("<Domain_%1>").arg(n), Action{Element::Domain, n});
        for (const ScheduleElements::JobElement& job : ScheduleElements::jobElements()) {
            if (job.field == clsSchedule::kReportID)
                continue;
            const Element element =
                job.field == clsSchedule::kPrinterCopies ? Element::PrinterCopies : Element::JobField;
            t.insert(tagOf(job.name), Action{element, job.field, job.block});
        }
        t.insert(tagOf("ParameterReportID"), Action{Element::ParmField, kParmReportID});
        t.insert(tagOf("ParameterName"), Action{Element::ParmField, kParmName});
        t.insert(tagOf("ParameterValueType"), Action{Element::ParmField, kParmValueType});
        t.insert(tagOf("ParameterType"), Action{Element::ParmField, kParmValueType}); // older files
        t.insert(tagOf("ParameterValue"), Action{Element::ParmField, kParmValue});
        t.insert(tagOf("CollectionID"), Action{Element::CollectionField, 0});
        t.insert(tagOf("CollectionItem"), Action{Element::CollectionField, 1});
        return t;
    }();
    return table;
}

// A value line "<Tag>value</Tag>" that holds no reference and no CDATA reads as its plain text;
// only lines with "&" or "[" need the full unescaping reader.
bool isPlainLine(QStringView line)
{
    return std::none_of(line.begin(), line.end(), [](QChar c) { return c == u'&' || c == u'['; });
}

QStringView plainValue(QStringView line, qsizetype tagEnd)
{
    // The first "</" after the tag, found by its "<", which is quicker to look for.
    qsizetype close = line.indexOf(u'<', tagEnd);
    while (close >= 0 && (close + 1 >= line.size() || line[close + 1] != u'/'))
        close = line.indexOf(u'<', close + 1);
    return close < 0 ? line.mid(tagEnd + 1) : line.mid(tagEnd + 1, close - tagEnd - 1);
}

// Whether the last line that is neither blank nor a comment ends with the closing root tag.
bool hasClosingRoot(QByteArrayView text)
{
    const QByteArray closing = "</" + kRootName.toLatin1() + '>';
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype start = text.lastIndexOf('\n', end - 1) + 1;
        const QByteArrayView line = text.sliced(start, end - start).trimmed();
        if (!line.isEmpty() && !line.startsWith("<!"))
            return line.endsWith(closing);
        end = start - 1;
    }
    return false;
}

// The file as UTF-8 without its byte order mark, so the load reads one form and holds the file
// once while it decodes one line at a time. Single-byte text becomes UTF-8 byte by byte; UTF-16
// is decoded (the note set) and encoded again.
QByteArray utf8Text(QByteArray bytes, QString* note)
{
    const QByteArrayView view(bytes);
    const bool utf16 = view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF");
    if (!utf16 && view.isValidUtf8()) {
        note->clear();
        if (view.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        return bytes;
    }
    if (!utf16) {
        // Single-byte text, one character a byte: each byte from 0x80 up becomes two.
        note->clear();
        QByteArray utf8;
        utf8.reserve(bytes.size() +
                     std::count_if(bytes.cbegin(), bytes.cend(), [](char c) { return c < 0; }));
        for (const char c : std::as_const(bytes)) {
            if (c >= 0) {
                utf8 += c;
            } else {
                utf8 += char(0xC0 | (uchar(c) >> 6));
                utf8 += char(0x80 | (uchar(c) & 0x3F));
            }
        }
        return utf8;
    }
    QString text = XMLCode::decodeDataFile(bytes, note);
    return text.toUtf8();
}

// A line of a long element's value as the structure check needs it: all of a short line; of a
// long one its start and everything from its first "</" (or its last characters) on, cut at
// character boundaries, a blank between. The check looks at nothing else of a value's line: how it starts,
// and a closing tag and what follows it. A long line is never decoded whole beside the value taken from it.
QString checkedLine(QByteArrayView line)
{
    constexpr qsizetype kKeptBytes = 4096;
    if (line.size() <= 2 * kKeptBytes)
        return QString::fromUtf8(line);
    const auto boundary = [&line](qsizetype at) {
        while (at > 0 && at < line.size() && (uchar(line[at]) & 0xC0) == 0x80)
            --at;
        return at;
    };
    qsizetype head = 0;
    while (head < line.size() && (line[head] == ' ' || line[head] == '\t'))
        ++head;
    head = boundary(std::min(line.size(), head + kKeptBytes));
    qsizetype tail = line.indexOf("</");
    if (tail < 0)
        tail = line.size() - kKeptBytes;
    tail = boundary(std::max(head, std::min(tail, line.size() - kKeptBytes)));
    // A blank between them, so no "</" is made where they meet.
    return QString::fromUtf8(line.first(head)) + u' ' + QString::fromUtf8(line.sliced(tail));
}

QString parmKey(const QString& reportId, const QString& name)
{
    return reportId + QChar(0) + name;
}

} // namespace

struct clsSchedule::LoadState
{
    const QByteArray* text = nullptr; // the file being loaded, as UTF-8
    qsizetype next = 0;               // where its next line starts
    // A Parameter container being read: its row is added at "<Parameter>" and filled by the
    // lines that follow. In a Remote fragment, a parameter already held for that job and name
    // takes the container's values at "</Parameter>" instead of a second row.
    bool merging = false;
    bool inParameter = false;
    int16_t parameterRow = -1;
    std::array<bool, 4> parameterGiven{};
    // Report id -> first row, and report id + name -> first parameter row, so merging a large
    // file does not search the tables line by line. Dropped whenever rows move or ids change.
    std::optional<QHash<QString, int16_t>> jobIndex;
    std::optional<QHash<QString, int16_t>> parmIndex;
    // The report ids this file gave so far; a second job under one of them would overwrite the
    // first. The first id given twice is kept for the load's note.
    QSet<QString> idsRead;
    QString duplicateId;
};

// Here, where the load state is whole, so the one a store holds is freed with it.
clsSchedule::clsSchedule()
    : m_jobs(kMaxJobs), m_parms(kMaxParameters), m_collections(kMaxCollections),
      m_BackupDate(qxNow().addDays(-1)), m_BackupFrequency(QStringLiteral("Daily"))
{
}

clsSchedule::~clsSchedule() = default;

// ---- Save ---------------------------------------------------------------------------------------

void clsSchedule::Save(const QString& fileName)
{
    const int16_t position = m_position;
    // The file holds the scrambled mail password, so only its owner may read it. A file that
    // cannot be written throws before anything of the store has moved.
    XMLCode::XMLOpenFileOrThrow(ProgramFolder::locate(fileName), kRootName, QString(),
                                XMLCode::FileAccess::Private);

    XMLCode::XMLOpenTag(QStringLiteral("Current_Version"));
    const auto settings = ScheduleElements::settingElements();
    for (int i = 0; i < int(settings.size()); ++i) {
        const ScheduleElements::SettingElement& setting = settings[i];
        if (setting.written == ScheduleElements::Written::WithLastReport && m_LastReport.isEmpty())
            continue;
        const QString value = setting.write(*this);
        if (setting.written == ScheduleElements::Written::WhenGiven && value.isEmpty())
            continue;
        const QString& name = SettingElementNames()[i];
        if (setting.block)
            XMLCode::XMLWriteBlockElement(name, value);
        else
            XMLCode::XMLWriteElement(name, value);
    }
    XMLCode::XMLCloseTag(QStringLiteral("Current_Version"));

    XMLCode::XMLOpenTag(QStringLiteral("Report_Schedule"));
    for (int16_t row = 0; row < m_count; ++row)
        WriteReport(row);
    XMLCode::XMLCloseTag(QStringLiteral("Report_Schedule"));

    XMLCode::XMLOpenTag(QStringLiteral("Report_Parameters"));
    for (int16_t row = 0; row < m_parmCount; ++row) {
        m_parmRow = row;
        if (!m_parms[row][kParmReportID].isEmpty())
            WriteParameter();
    }
    XMLCode::XMLCloseTag(QStringLiteral("Report_Parameters"));

    if (m_collectionCount > 0) {
        XMLCode::XMLOpenTag(QStringLiteral("Collections"));
        for (int16_t row = 0; row < m_collectionCount; ++row) {
            m_collectionRow = row;
            if (m_collections[row][0].isEmpty())
                continue;
            XMLCode::XMLOpenTag(QStringLiteral("Collection"));
            XMLCode::XMLWriteElement(QStringLiteral("CollectionID"), m_collections[row][0]);
            XMLCode::XMLWriteElement(QStringLiteral("CollectionItem"), m_collections[row][1]);
            XMLCode::XMLCloseTag(QStringLiteral("Collection"));
        }
        XMLCode::XMLCloseTag(QStringLiteral("Collections"));
    }

    XMLCode::XMLOpenTag(QStringLiteral("ServerPrinters"));
    for (const PrinterInfo& printer : Printers::installed())
        XMLCode::XMLWriteElement(QStringLiteral("MyPrinter"), printer.deviceName);
    XMLCode::XMLCloseTag(QStringLiteral("ServerPrinters"));

    XMLCode::XMLOpenTag(QStringLiteral("DefaultDomains"));
    for (int n = 0; n < kDomainCount; ++n) {
        if (!m_domains[n].isEmpty())
            XMLCode::XMLWriteElement(QStringLiteral("Domain_%1").arg(n), m_domains[n]);
    }
    XMLCode::XMLCloseTag(QStringLiteral("DefaultDomains"));

    m_position = position;
    XMLCode::XMLCloseFileOrThrow();
}

void clsSchedule::WriteReport(int16_t row)
{
    const JobRow& job = m_jobs[row];
    XMLCode::XMLPutOpenTag(QStringLiteral("Report"));
    const auto jobElements = ScheduleElements::jobElements();
    for (int i = 0; i < int(jobElements.size()); ++i) {
        const ScheduleElements::JobElement& element = jobElements[i];
        const QString& value = job[element.field];
        if (element.field == kPrinterCopies) {
            if (NumberText::leadingNumber(value) <= 1)
                continue;
        } else if (element.written == ScheduleElements::Written::WhenGiven && value.isEmpty()) {
            continue;
        }
        const QString& name = JobElementNames()[i];
        if (element.block)
            XMLCode::XMLPutBlockElement(name, value);
        else
            XMLCode::XMLPutElement(name, value);
    }
    XMLCode::XMLPutCloseTag(QStringLiteral("Report"));
}

void clsSchedule::WriteParameter()
{
    const ParmRow& parm = currentParm();
    XMLCode::XMLPutOpenTag(QStringLiteral("Parameter"));
    XMLCode::XMLPutElement(QStringLiteral("ParameterReportID"), parm[kParmReportID]);
    XMLCode::XMLPutElement(QStringLiteral("ParameterName"), parm[kParmName]);
    XMLCode::XMLPutElement(QStringLiteral("ParameterValueType"), parm[kParmValueType]);
    XMLCode::XMLPutElement(QStringLiteral("ParameterValue"), parm[kParmValue]);
    XMLCode::XMLPutCloseTag(QStringLiteral("Parameter"));
}

void clsSchedule::SaveBackup(const QString& fileName)
{
    if (!fileName.isEmpty())
        Save(fileName);
}

// ---- Load ---------------------------------------------------------------------------------------

void clsSchedule::Load(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    const QString path = ProgramFolder::locate(fileName);
    // A missing file leaves the store as it is; one that cannot be read throws.
    std::optional<QByteArray> bytes = XMLCode::readDataFile(path);
    if (bytes)
        loadText(path, std::move(*bytes), false);
}

bool clsSchedule::MergeRemote(const QString& fileName, const QByteArray& bytes)
{
    return loadText(fileName, bytes, true);
}

bool clsSchedule::loadText(const QString& path, QByteArray bytes, bool merging)
{
    // Files come from this program (UTF-8, plain ASCII in practice) or from other programs that
    // write the machine's single-byte code page or UTF-16.
    QString problem;
    // A file that fails part-way is kept as it came, the very bytes read. While the text is those
    // bytes, the shared copy costs nothing; a file converted to UTF-8 has its bytes wait in an
    // unnamed scratch file instead of in memory beside its text (a fragment is small).
    QByteArray original = bytes;
    const QByteArray text = utf8Text(std::move(bytes), &problem);
    SafeOpen::ScratchFile asRead;
    const bool scratched = !merging && original.constData() != text.constData() && asRead.create() &&
                           asRead.write(original) == original.size();
    if (scratched)
        original = QByteArray();
    const auto asItCame = [&] {
        if (!scratched)
            return original;
        asRead.seek(0);
        return asRead.readAll();
    };
    if (merging) {
        // A fragment still being written is not merged: its jobs would come in half.
        if (!hasClosingRoot(text))
            return false;
    }
    // The structure is checked in the pass that reads the lines (a second pass over a large
    // schedule would cost as much as the reading); a merged fragment needs only its closing root.
    const bool checking = !merging && problem.isEmpty();
    XMLCode::StructureCheck check;
    qsizetype checkedTo = 0; // the lines before this were checked
    auto checkUpTo = [&](qsizetype to) {
        while (checkedTo < to) {
            qsizetype end = text.indexOf('\n', checkedTo);
            if (end < 0 || end > to)
                end = std::min(to, text.size());
            check.addLine(checkedLine(QByteArrayView(text).sliced(checkedTo, end - checkedTo)));
            checkedTo = end + 1;
        }
    };

    m_load = std::make_unique<LoadState>();
    m_linesTaken = 0;
    m_load->text = &text;
    m_load->merging = merging;
    try {
        while (m_load->next < text.size()) {
            const qsizetype start = m_load->next;
            qsizetype end = text.indexOf('\n', start);
            if (end < 0)
                end = text.size();
            m_load->next = end + 1;
            QByteArrayView line(text.constData() + start, end - start);
            if (line.endsWith('\r'))
                line.chop(1);
            QString decoded = QString::fromUtf8(line);
            if (checking) { // checked before its value is cut out of it
                check.addLine(decoded);
                checkedTo = end + 1;
            }
            applyLine(std::move(decoded));
            if (checking) // a long element's value took the lines up to its closing tag with it
                checkUpTo(m_load->next);
        }
        commitPendingParameter();
    } catch (const QxError& error) {
        m_load.reset();
        // The rows after the failing line were not read: the file as it was is kept.
        if (merging)
            XMLCode::keepUnreadCopy(path, original);
        else
            XMLCode::keepPartialFile(path, asItCame(), error.description());
        throw;
    } catch (...) {
        m_load.reset();
        if (merging)
            XMLCode::keepUnreadCopy(path, original);
        else
            XMLCode::keepPartialFile(path, asItCame(),
                                     QStringLiteral("the file could not be read to its end"));
        throw;
    }
    if (checking) {
        checkUpTo(text.size());
        problem = check.problem();
    }
    if (problem.isEmpty() && !m_load->duplicateId.isEmpty())
        problem = QStringLiteral("the report id %1 is given to more than one job").arg(m_load->duplicateId);
    m_load.reset();
    if (!merging && !problem.isEmpty())
        XMLCode::keepPartialFile(path, asItCame(), problem);
    return true;
}

void clsSchedule::applyLine(QString rawLine)
{
    const QStringView line = QStringView(rawLine).trimmed();
    if (line.size() > 1 && line[0] == u'<' && line[1] == u'!')
        return;
    if (line == kRootLines[0] || line == kRootLines[1])
        return;
    if (!m_load)
        m_load = std::make_unique<LoadState>();
    if (line == kParameterLine) {
        ++m_linesTaken;
        commitPendingParameter();
        ParmAddNew();
        m_load->inParameter = true;
        m_load->parameterRow = m_parmRow;
        m_load->parameterGiven = {};
        return;
    }
    if (line == kParameterEndLine) {
        commitPendingParameter();
        return;
    }
    const qsizetype close = line.indexOf(u'>');
    if (close < 0)
        return;
    const Action* found = actions().find(line.left(close + 1));
    if (!found)
        return;
    ++m_linesTaken;
    const Action& action = *found;

    QString value;
    const bool plain = !action.block && isPlainLine(line);
    const QStringView part = action.block ? line.mid(1, close - 1) : plain ? plainValue(line, close) : line;
    const qsizetype from = part.data() - rawLine.constData();
    if (action.block) {
        const QString name = part.toString();
        value = readBlockValue(std::move(rawLine), name);
    } else {
        value = std::move(rawLine); // a plain value, or the trimmed line to unescape
        value.truncate(from + part.size());
        if (plain)
            XMLCode::XMLDropFront(value, from);
        else
            value = XMLCode::XMLTakeValue(std::move(value));
    }

    switch (action.element) {
    case Element::ReportID:
        readReportID(value);
        return;
    case Element::DeleteReportID:
        Find(value);
        Delete(value);
        m_load->jobIndex.reset();
        m_load->parmIndex.reset();
        return;
    case Element::LoadNewFile:
        m_load->jobIndex.reset();
        AddNew();
        setFile(value);
        setName(CommonFile::GetFileName(value));
        setSchedule(QStringLiteral("N"));
        setFreqTimes(QStringLiteral("1"));
        setFrequency(QStringLiteral("W"));
        return;
    case Element::LoadNewFolder:
        m_load->jobIndex.reset();
        AddFolder2Schedule(value);
        return;
    case Element::JobField:
        // A field line with no job current (a command file starting with ReportName) is ignored.
        if (hasCurrent()) {
            m_jobs[m_position][action.number] = value;
            jobsChanged();
        }
        return;
    case Element::PrinterCopies:
        if (hasCurrent()) {
            try {
                setPrinterCopies(NumberText::toInt16(NumberText::leadingNumber(value)));
            } catch (const QxError&) {
                // A copy count no 16-bit number holds is not taken; the rest of the file is.
            }
        }
        return;
    case Element::ParmField:
        if (m_parmRow >= 0 && m_parmRow < kMaxParameters) {
            m_parms[m_parmRow][action.number] = value;
            if (m_load->inParameter && m_parmRow == m_load->parameterRow)
                m_load->parameterGiven[action.number] = true;
            else
                m_load->parmIndex.reset();
        }
        return;
    case Element::Collection:
        NewCollectionItem();
        return;
    case Element::CollectionField:
        if (m_collectionRow >= 0 && m_collectionRow < kMaxCollections)
            m_collections[m_collectionRow][action.number] = value;
        return;
    case Element::Setting:
        try {
            ScheduleElements::settingElements()[action.number].read(*this, value);
        } catch (const QxError&) {
            // A setting whose number no 16- or 32-bit value holds stays as it was.
        }
        return;
    case Element::Domain:
        m_domains[action.number] = value;
        return;
    }
}

// The value of a block element: its line, then, when the closing tag is not on it, the lines up
// to the one that holds the closing tag (to the end of the file when none does).
QString clsSchedule::readBlockValue(QString rawLine, const QString& name)
{
    const QString closingTag = QStringLiteral("</") + name + u'>';
    // Blanks at the end of the line belong to the value: the writer puts the closing tag on
    // the next line. Blanks before the tag do not.
    qsizetype lead = 0;
    while (lead < rawLine.size() && rawLine[lead].isSpace())
        ++lead;
    // The value is cut out of the line's own storage, unescaped where it lies.
    QString value = std::move(rawLine);
    XMLCode::XMLDropFront(value, lead);
    if (!isPlainLine(value))
        XMLCode::XMLUnescapeLine(value);
    XMLCode::XMLDropFront(value, value.indexOf(u'>') + 1); // after the tag, or all without one
    if (const qsizetype at = value.indexOf(closingTag); at >= 0) {
        value.truncate(at);
        return value;
    }
    if (m_load->text) {
        const QByteArrayView text(*m_load->text);
        const qsizetype from = std::min(m_load->next, text.size());
        const qsizetype at = text.indexOf(closingTag.toUtf8(), from);
        qsizetype end = at < 0 ? -1 : text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        m_load->next = end;
        XMLCode::XMLAppendBlockLines(value, text.sliced(from, end - from), closingTag);
    }
    return value;
}

void clsSchedule::commitPendingParameter()
{
    if (!m_load || !m_load->inParameter)
        return;
    m_load->inParameter = false;
    const int16_t row = m_load->parameterRow;
    if (!m_load->merging || row < 0 || row >= m_parmCount)
        return;
    // Only a Remote fragment updates a parameter it names again; a file's Load keeps one row per
    // container.
    const QString id = m_parms[row][kParmReportID];
    if (id.isEmpty())
        return;
    const QString key = parmKey(id, m_parms[row][kParmName]);
    if (!m_load->parmIndex) {
        m_load->parmIndex.emplace();
        m_load->parmIndex->reserve(m_parmCount);
        for (int16_t other = 0; other < m_parmCount; ++other) {
            if (other != row && !m_parms[other][kParmReportID].isEmpty() &&
                !m_load->parmIndex->contains(
                    parmKey(m_parms[other][kParmReportID], m_parms[other][kParmName])))
                m_load->parmIndex->insert(parmKey(m_parms[other][kParmReportID], m_parms[other][kParmName]),
                                          other);
        }
    }
    const auto held = m_load->parmIndex->constFind(key);
    if (held == m_load->parmIndex->constEnd() || *held == row) {
        m_load->parmIndex->insert(key, row);
        return;
    }
    ParmRow& parm = m_parms[*held];
    for (int f : {kParmValueType, kParmValue}) {
        if (m_load->parameterGiven[f])
            parm[f] = m_parms[row][f];
    }
    // The container's own row goes again: the last row is taken back, another one freed.
    m_parms[row] = ParmRow();
    if (row == m_parmCount - 1)
        --m_parmCount;
    else
        m_parmFreed.insert(row);
    m_parmRow = *held;
}

// A ReportID line: the job of that id becomes current, or a job of that id is appended.
void clsSchedule::readReportID(const QString& reportId)
{
    if (!m_load->jobIndex) {
        m_load->jobIndex.emplace();
        m_load->jobIndex->reserve(kMaxJobs);
        m_load->idsRead.reserve(kMaxJobs);
        for (int16_t row = m_count - 1; row >= 0; --row)
            m_load->jobIndex->insert(m_jobs[row][kReportID], row); // the first row wins
    }
    if (m_load->text && !m_load->merging) {
        const qsizetype before = m_load->idsRead.size();
        m_load->idsRead.insert(reportId); // one lookup: a second id makes the set no bigger
        if (m_load->idsRead.size() == before && m_load->duplicateId.isEmpty())
            m_load->duplicateId = reportId;
    }
    const auto held = m_load->jobIndex->constFind(reportId);
    if (held != m_load->jobIndex->constEnd()) {
        m_position = *held;
        m_Found = true;
        return;
    }
    // The id is given, so no free id is worked out: a file with ids beyond 32 bits still loads.
    // A job the full table cannot take leaves no job current, so its field lines land nowhere.
    if (m_count >= kMaxJobs) {
        m_position = -1;
        throw QxError::outOfRange();
    }
    m_jobs[m_count] = JobRow();
    m_jobs[m_count][kReportID] = reportId;
    m_position = m_count;
    ++m_count;
    jobsChanged();
    m_load->jobIndex->insert(reportId, m_position);
}

// ---- Folder of reports --------------------------------------------------------------------------

void clsSchedule::AddFolder2Schedule(const QString& pathInFolder)
{
    const QString folder = ProgramFolder::toSlashes(CommonFile::GetFolderName(pathInFolder));
    const QDir dir(ProgramFolder::locate(folder));
    const QStringList files = dir.entryList({kReportPattern}, QDir::Files, QDir::Unsorted);
    for (const QString& name : files) {
        AddNew();
        setName(name);
        setFile(folder + u'/' + name);
        setSchedule(QStringLiteral("N"));
        setFreqTimes(QStringLiteral("1"));
        setFrequency(QStringLiteral("W"));
    }
}
