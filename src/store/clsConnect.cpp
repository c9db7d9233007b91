/*
 * Keeps up to kMaxRows stored logons in a fixed vector: the first m_count rows are live, and
 * m_position names the current row that the field accessors read and write. Find and FindExt
 * choose the current row by matching, AddNew and Load's line reader append rows, and Delete closes
 * gaps. Save writes the settings and then every live row through the process-wide XML writer. Load
 * clears the table and rebuilds it line by line through ReadTags.
 */
#include "store/clsConnect.h"

#include "store/SharedStores.h"
#include "platform/ProgramFolder.h"
#include "store/RecordRows.h"
#include "store/XMLCode.h"

namespace {
// The one spelling that turns on scrambling and case-sensitive matching; it is compared exactly,
// so "yes" counts as off.
const QString kYes = QStringLiteral("Yes");
} // namespace

// All kMaxRows rows exist from the start; m_count, not the vector's size, says how many are in
// use.
clsConnect::clsConnect()
    : m_rows(kMaxRows), m_connectFile(ProgramFolder::file(QLatin1String(qxShared::kConnectFileName)))
{
}

void clsConnect::AddNew()
{
    // A row taken again after Clear or Delete must not keep an old driver name or password.
    RecordRows::append<kMaxRows>(m_rows, m_count, m_position);
}

void clsConnect::Clear()
{
    // Only the count is reset: the rows keep their strings and m_position keeps its value.
    m_count = 0;
}

void clsConnect::Delete(int16_t row)
{
    if (row < 0 || row >= m_count)
        return;
    // Later rows move up one place, e.g. deleting row 1 of 4 copies rows 2 and 3 to 1 and 2 and
    // leaves a count of 3; m_position is not changed.
    for (int r = row; r < m_count - 1; ++r)
        m_rows[r] = m_rows[r + 1];
    --m_count;
}

bool clsConnect::match(const QString& dll, const QString& server, const QString& database,
                       const QString* user)
{
    const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto same = [cs](const QString& a, const QString& b) { return a.compare(b, cs) == 0; };
    for (int r = 0; r < m_count; ++r) {
        const Row& row = m_rows[r];
        // An empty stored driver matches any driver asked for, and the user is compared only when
        // one is given, so Find ignores it. The first matching row wins.
        if ((row[kDLL].isEmpty() || same(row[kDLL], dll)) && same(row[kServer], server) &&
            same(row[kDatabase], database) && (!user || same(row[kUser], *user))) {
            m_position = r;
            return true;
        }
    }
    // With no match there is no current row, so the field members throw until Locate or AddNew
    // sets one.
    m_position = -1;
    return false;
}

bool clsConnect::Find(const QString& dll, const QString& server, const QString& database)
{
    return match(dll, server, database, nullptr);
}

bool clsConnect::FindExt(const QString& dll, const QString& server, const QString& database,
                         const QString& user)
{
    return match(dll, server, database, &user);
}

const QString& clsConnect::field(Column column) const
{
    return RecordRows::field(m_rows, m_position, column);
}

void clsConnect::setField(Column column, const QString& value)
{
    RecordRows::field(m_rows, m_position, column) = value;
}

QString clsConnect::DLL() const
{
    return field(kDLL);
}
void clsConnect::setDLL(const QString& v)
{
    setField(kDLL, v);
}
QString clsConnect::Server() const
{
    return field(kServer);
}
void clsConnect::setServer(const QString& v)
{
    setField(kServer, v);
}
QString clsConnect::Database() const
{
    return field(kDatabase);
}
void clsConnect::setDatabase(const QString& v)
{
    setField(kDatabase, v);
}
QString clsConnect::User() const
{
    return field(kUser);
}
void clsConnect::setUser(const QString& v)
{
    setField(kUser, v);
}
QString clsConnect::Password() const
{
    return field(kPassword);
}
void clsConnect::setPassword(const QString& v)
{
    setField(kPassword, v);
}

void clsConnect::Save()
{
    using namespace XMLCode;
    // An empty ConnectFile falls back to the default file in the program folder; otherwise the
    // stored name is resolved there.
    const QString fileName = m_connectFile.isEmpty()
                                 ? ProgramFolder::file(QLatin1String(qxShared::kConnectFileName))
                                 : ProgramFolder::locate(m_connectFile);
    // The writer is shared by the whole process, and its open cancels any file it still holds, so
    // nothing else may save between this open and the close below.
    XMLOpenFileOrThrow(fileName, QStringLiteral("ConnectionDoc"), QString(), FileAccess::Private);
    XMLOpenTag(QStringLiteral("Connection_Settings"));
    if (!m_connectPass.isEmpty())
        XMLWriteElement(QStringLiteral("Connection_Password"), ScramblePassword(m_connectPass));
    // The settings come before every row, so ReadTags knows EncodeOptions before it meets a
    // ConnectPassword it may have to unscramble.
    XMLWriteElement(QStringLiteral("EncodeOptions"), m_encodeOption);
    XMLWriteElement(QStringLiteral("UserOption"), m_userOption);
    XMLWriteElement(QStringLiteral("CaseSensitive"), m_caseSensitive ? kYes : QStringLiteral("No"));
    XMLCloseTag(QStringLiteral("Connection_Settings"));
    for (int r = 0; r < m_count; ++r) {
        const Row& row = m_rows[r];
        XMLOpenTag(QStringLiteral("Connect"));
        // An empty driver is left out; on load the row keeps it empty, which match treats as any
        // driver.
        if (!row[kDLL].isEmpty())
            XMLWriteElement(QStringLiteral("ConnectDLL"), row[kDLL]);
        XMLWriteElement(QStringLiteral("ConnectServer"), row[kServer]);
        XMLWriteElement(QStringLiteral("ConnectDB"), row[kDatabase]);
        XMLWriteElement(QStringLiteral("ConnectUser"), row[kUser]);
        XMLWriteElement(QStringLiteral("ConnectPassword"),
                        m_encodeOption == kYes ? ScramblePassword(row[kPassword]) : row[kPassword]);
        XMLCloseTag(QStringLiteral("Connect"));
    }
    XMLCloseFileOrThrow();
}

void clsConnect::Load(const QString& fileName)
{
    Clear();
    XMLCode::XMLReadLines(ProgramFolder::locate(fileName), [this](QString& line) { ReadTags(line); });
    // This is set after reading, so a Connection_File value in the file is replaced by the name
    // just loaded.
    m_connectFile = fileName;
}

void clsConnect::ReadTags(QString& line)
{
    if (!XMLCode::XMLDataLine(line))
        return;
    if (line == QStringLiteral("<Connect>")) {
        // A row beyond the table throws: the reader skips it and keeps the file in Backup/, and
        // with no row current its fields are skipped too.
        AddNew();
        return;
    }
    QString tag;
    QString value;
    if (!XMLCode::XMLSplitLine(line, &tag, &value))
        return;
    // Settings apply whatever row is current; the row fields below need one.
    if (tag == QStringLiteral("<Connection_Password>"))
        m_connectPass = XMLCode::UnscramblePassword(value);
    else if (tag == QStringLiteral("<Connection_File>"))
        m_connectFile = value;
    else if (tag == QStringLiteral("<EncodeOptions>"))
        m_encodeOption = value;
    else if (tag == QStringLiteral("<UserOption>"))
        m_userOption = value;
    else if (tag == QStringLiteral("<CaseSensitive>"))
        m_caseSensitive = value == kYes;
    else if (m_position < 0)
        return; // a row field with no row to take it
    else if (tag == QStringLiteral("<ConnectDLL>"))
        setField(kDLL, value);
    else if (tag == QStringLiteral("<ConnectServer>"))
        setField(kServer, value);
    else if (tag == QStringLiteral("<ConnectDB>"))
        setField(kDatabase, value);
    else if (tag == QStringLiteral("<ConnectUser>"))
        setField(kUser, value);
    else if (tag == QStringLiteral("<ConnectPassword>"))
        setField(kPassword, m_encodeOption == kYes ? XMLCode::UnscramblePassword(value) : value);
}

clsConnect& qxShared::Connect()
{
    // Built on the first call, when its constructor resolves the default file name.
    static clsConnect connect;
    return connect;
}
