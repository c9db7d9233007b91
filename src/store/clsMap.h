#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The table-name map: for the report of one job, which table name the report uses is replaced
// by which other name when it runs. Kept in TableMap.XML in the program folder.
//
// Field members work on the current row and throw QxError::outOfRange() outside the table.
class clsMap
{
public:
    static constexpr int16_t kMaxRows = 101; // AddNew on a full table throws QxError::outOfRange()

    clsMap();

    void AddNew(); // appends an empty row and makes it current; none when the table is full
    void Clear();
    int16_t Count() const { return m_count; }
    void Locate(int16_t row) { m_position = row; }
    void Delete(); // removes the current row; the position stays

    QString ReportID() const;
    void setReportID(const QString& v);
    QString OriginalTable() const;
    void setOriginalTable(const QString& v);
    QString NewTable() const;
    void setNewTable(const QString& v);

    // Adds the file's rows to the store. Rows beyond kMaxRows are skipped, the file then kept in
    // Backup/ first.
    void Load(const QString& fileName);
    void Save(); // rewrites TableMap.XML; throws QxError::fileSave when it cannot

private:
    enum Column { kReportID = 0, kOriginalTable, kNewTable, kColumnCount };
    using Row = std::array<QString, kColumnCount>;

    const QString& field(Column column) const;
    void setField(Column column, const QString& value);
    void ReadTags(QString& line);

    std::vector<Row> m_rows;
    int16_t m_count = 0;
    int16_t m_position = -1;
};

namespace qxShared {
clsMap& Map(); // the process-wide table map
} // namespace qxShared
