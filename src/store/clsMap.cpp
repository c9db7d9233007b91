/*
 * Keeps table mappings as rows of three texts (report id, original table, new table) and moves
 * them to and from an XML file in the program folder. Load feeds each file line to ReadTags: a
 * "<TableMap>" line starts a new current row, and the field lines after it fill that row. Save
 * writes the rows in use back under a "TableMappingDoc" root. Field accessors work on the row
 * chosen by m_position.
 */
#include "store/clsMap.h"

#include "store/SharedStores.h"
#include "platform/ProgramFolder.h"
#include "store/RecordRows.h"
#include "store/XMLCode.h"

namespace {
} // namespace

// All kMaxRows rows exist from the start; m_count says how many are in use.
clsMap::clsMap() : m_rows(kMaxRows) {}

void clsMap::AddNew()
{
    RecordRows::append<kMaxRows>(m_rows, m_count, m_position);
}

void clsMap::Clear()
{
    // The rows' texts are not emptied here, only the count and position.
    m_count = 0;
    m_position = -1;
}

void clsMap::Delete()
{
    // With no current row, nothing is removed.
    if (m_position < 0 || m_position >= m_count)
        return;
    // Later rows shift down one. For example, with count 3 and position 0, rows 1 and 2 become 0
    // and 1, row 2 is emptied and count becomes 2; position 0 then holds the former row 1.
    for (int r = m_position; r < m_count - 1; ++r)
        m_rows[r] = m_rows[r + 1];
    m_rows[m_count - 1].fill(QString());
    --m_count;
}

const QString& clsMap::field(Column column) const
{
    return RecordRows::field(m_rows, m_position, column);
}

void clsMap::setField(Column column, const QString& value)
{
    RecordRows::field(m_rows, m_position, column) = value;
}

QString clsMap::ReportID() const
{
    return field(kReportID);
}
void clsMap::setReportID(const QString& v)
{
    setField(kReportID, v);
}
QString clsMap::OriginalTable() const
{
    return field(kOriginalTable);
}
void clsMap::setOriginalTable(const QString& v)
{
    setField(kOriginalTable, v);
}
QString clsMap::NewTable() const
{
    return field(kNewTable);
}
void clsMap::setNewTable(const QString& v)
{
    setField(kNewTable, v);
}

void clsMap::Save()
{
    using namespace XMLCode;
    XMLOpenFileOrThrow(ProgramFolder::file(QLatin1String(qxShared::kTableMapFileName)),
                       QStringLiteral("TableMappingDoc"));
    // Only the rows in use are written, in order.
    for (int r = 0; r < m_count; ++r) {
        XMLOpenTag(QStringLiteral("TableMap"));
        XMLWriteElement(QStringLiteral("ReportMapID"), m_rows[r][kReportID]);
        XMLWriteElement(QStringLiteral("OriginalTable"), m_rows[r][kOriginalTable]);
        XMLWriteElement(QStringLiteral("NewTable"), m_rows[r][kNewTable]);
        XMLCloseTag(QStringLiteral("TableMap"));
    }
    XMLCloseFileOrThrow();
}

void clsMap::Load(const QString& fileName)
{
    // Rows are added after any already held; nothing clears them here.
    XMLCode::XMLReadLines(ProgramFolder::locate(fileName), [this](QString& line) { ReadTags(line); });
}

void clsMap::ReadTags(QString& line)
{
    if (!XMLCode::XMLDataLine(line))
        return;
    if (line == QStringLiteral("<TableMap>")) {
        AddNew();
        return;
    }
    QString tag;
    QString value;
    if (!XMLCode::XMLSplitLine(line, &tag, &value))
        return;
    // A field before any row element has nowhere to go.
    if (m_position < 0)
        return;
    if (tag == QStringLiteral("<ReportMapID>"))
        setField(kReportID, value);
    else if (tag == QStringLiteral("<OriginalTable>"))
        setField(kOriginalTable, value);
    else if (tag == QStringLiteral("<NewTable>"))
        setField(kNewTable, value);
}

clsMap& qxShared::Map()
{
    // Built on the first call, then shared by every caller.
    static clsMap map;
    return map;
}
