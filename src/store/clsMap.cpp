#include "store/clsMap.h"

#include "platform/ProgramFolder.h"
#include "store/QxError.h"
#include "store/XMLCode.h"

#include <QFile>
#include <QTextStream>

namespace {
const QString kMapFileName = QStringLiteral("TableMap.XML");
} // namespace

clsMap::clsMap() : m_rows(kInitialRows) {}

void clsMap::AddNew()
{
    if (m_count >= int(m_rows.size()))
        m_rows.resize(m_count + 1);
    m_position = m_count;
    ++m_count;
    m_rows[m_position].fill(QString());
}

void clsMap::Clear()
{
    m_count = 0;
    m_position = -1;
}

void clsMap::Delete()
{
    if (m_position < 0 || m_position >= m_count)
        return;
    for (int r = m_position; r < m_count - 1; ++r)
        m_rows[r] = m_rows[r + 1];
    m_rows[m_count - 1].fill(QString());
    --m_count;
}

const QString& clsMap::field(Column column) const
{
    if (m_position < 0 || m_position >= int(m_rows.size()))
        throw QxError::outOfRange();
    return m_rows[m_position][column];
}

void clsMap::setField(Column column, const QString& value)
{
    if (m_position < 0 || m_position >= int(m_rows.size()))
        throw QxError::outOfRange();
    m_rows[m_position][column] = value;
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
    if (XMLOpenFile(ProgramFolder::file(kMapFileName), QStringLiteral("TableMappingDoc"))
            .startsWith(QStringLiteral("Err")))
        return;
    for (int r = 0; r < m_count; ++r) {
        XMLOpenTag(QStringLiteral("TableMap"));
        XMLWriteElement(QStringLiteral("ReportMapID"), m_rows[r][kReportID]);
        XMLWriteElement(QStringLiteral("OriginalTable"), m_rows[r][kOriginalTable]);
        XMLWriteElement(QStringLiteral("NewTable"), m_rows[r][kNewTable]);
        XMLCloseTag(QStringLiteral("TableMap"));
    }
    XMLCloseFile();
}

void clsMap::Load(const QString& fileName)
{
    QFile file(ProgramFolder::resolve(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString line = in.readLine();
        ReadTags(line);
    }
}

void clsMap::ReadTags(QString& line)
{
    line = line.trimmed();
    if (line.startsWith(QStringLiteral("<!")))
        return;
    if (line == QStringLiteral("<TableMap>")) {
        AddNew();
        return;
    }
    const qsizetype close = line.indexOf(u'>');
    if (close < 0)
        return;
    const QString tag = line.left(close + 1);
    const QString value = XMLCode::XMLReadValue(line);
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
    static clsMap map;
    return map;
}
