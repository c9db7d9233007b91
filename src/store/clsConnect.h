#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The stored database logons (driver, server, database, user, password) that the database logon
// matches a report's tables against. Saved to ConnectFile, readable by the owner only; login
// passwords are stored scrambled while EncodeOption is "Yes".
//
// Field members work on the current row and throw QxError::outOfRange() outside the table.
class clsConnect
{
public:
    static constexpr int16_t kMaxRows = 151; // AddNew on a full table throws QxError::outOfRange()

    clsConnect();

    QString ConnectFile() const { return m_connectFile; }
    void setConnectFile(const QString& v) { m_connectFile = v; }
    QString ConnectPass() const { return m_connectPass; } // the editor's access password, plain
    // Test hook: sets the access password as a file would give it. The program only reads it from
    // the connection file, and nothing of it clears it again, so tests set it back on the shared store.
    void setConnectPass(const QString& v) { m_connectPass = v; }
    QString EncodeOption() const { return m_encodeOption; }
    void setEncodeOption(const QString& v) { m_encodeOption = v; }
    QString UserOption() const { return m_userOption; } // "No": Find; otherwise FindExt
    void setUserOption(const QString& v) { m_userOption = v; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool v) { m_caseSensitive = v; }

    void AddNew(); // appends an empty row and makes it current; none when the table is full
    void Clear();  // count 0; the position stays
    void Delete(int16_t row);
    int16_t Count() const { return m_count; }
    bool Find(const QString& dll, const QString& server, const QString& database);
    bool FindExt(const QString& dll, const QString& server, const QString& database, const QString& user);
    void Locate(int16_t row) { m_position = row; }

    QString DLL() const;
    void setDLL(const QString& v);
    QString Server() const;
    void setServer(const QString& v);
    QString Database() const;
    void setDatabase(const QString& v);
    QString User() const;
    void setUser(const QString& v);
    QString Password() const; // plain in memory
    void setPassword(const QString& v);

    // Replaces the rows; the file becomes ConnectFile. Rows beyond kMaxRows are skipped, the file
    // then kept in Backup/ first.
    void Load(const QString& fileName);
    void Save(); // throws QxError::fileSave when the file cannot be written

private:
    enum Column { kDLL = 0, kServer, kDatabase, kUser, kPassword, kSpare, kColumnCount };
    using Row = std::array<QString, kColumnCount>;

    const QString& field(Column column) const;
    void setField(Column column, const QString& value);
    bool match(const QString& dll, const QString& server, const QString& database, const QString* user);
    void ReadTags(QString& line);

    std::vector<Row> m_rows;
    int16_t m_count = 0;
    int16_t m_position = 0;
    QString m_connectFile;
    QString m_connectPass;
    QString m_encodeOption = QStringLiteral("Yes");
    QString m_userOption = QStringLiteral("No");
    bool m_caseSensitive = true;
};

namespace qxShared {
clsConnect& Connect(); // the process-wide connection store
} // namespace qxShared
