#include "store/clsConnect.h"

#include "platform/ProgramFolder.h"
#include "store/QxError.h"
#include "store/XMLCode.h"

#include <QFile>
#include <QTextStream>

namespace {
const QString kDefaultFileName = QStringLiteral("Connect.xml");
const QString kYes = QStringLiteral("Yes");
} // namespace

clsConnect::clsConnect() : m_rows(kInitialRows), m_connectFile(ProgramFolder::file(kDefaultFileName)) {}

void clsConnect::AddNew()
{
    if (m_count >= int(m_rows.size()))
        m_rows.resize(m_count + 1);
    m_position = m_count;
    ++m_count;
    // A row taken again after Clear or Delete must not keep an old driver name or password.
    m_rows[m_position].fill(QString());
}

void clsConnect::Clear()
{
    m_count = 0;
}

void clsConnect::Delete(int16_t row)
{
    if (row < 0 || row >= m_count)
        return;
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
        if ((row[kDLL].isEmpty() || same(row[kDLL], dll)) && same(row[kServer], server) &&
            same(row[kDatabase], database) && (!user || same(row[kUser], *user))) {
            m_position = r;
            return true;
        }
    }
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
    if (m_position < 0 || m_position >= int(m_rows.size()))
        throw QxError::outOfRange();
    return m_rows[m_position][column];
}

void clsConnect::setField(Column column, const QString& value)
{
    if (m_position < 0 || m_position >= int(m_rows.size()))
        throw QxError::outOfRange();
    m_rows[m_position][column] = value;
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
    const QString fileName = m_connectFile.isEmpty() ? ProgramFolder::file(kDefaultFileName)
                                                     : ProgramFolder::resolve(m_connectFile);
    if (XMLOpenFile(fileName, QStringLiteral("ConnectionDoc"), QString(), FileAccess::Private)
            .startsWith(QStringLiteral("Err")))
        return;
    XMLOpenTag(QStringLiteral("Connection_Settings"));
    if (!m_connectPass.isEmpty())
        XMLWriteElement(QStringLiteral("Connection_Password"), ScramblePassword(m_connectPass));
    XMLWriteElement(QStringLiteral("EncodeOptions"), m_encodeOption);
    XMLWriteElement(QStringLiteral("UserOption"), m_userOption);
    XMLWriteElement(QStringLiteral("CaseSensitive"), m_caseSensitive ? kYes : QStringLiteral("No"));
    XMLCloseTag(QStringLiteral("Connection_Settings"));
    for (int r = 0; r < m_count; ++r) {
        const Row& row = m_rows[r];
        XMLOpenTag(QStringLiteral("Connect"));
        if (!row[kDLL].isEmpty())
            XMLWriteElement(QStringLiteral("ConnectDLL"), row[kDLL]);
        XMLWriteElement(QStringLiteral("ConnectServer"), row[kServer]);
        XMLWriteElement(QStringLiteral("ConnectDB"), row[kDatabase]);
        XMLWriteElement(QStringLiteral("ConnectUser"), row[kUser]);
        XMLWriteElement(QStringLiteral("ConnectPassword"),
                        m_encodeOption == kYes ? ScramblePassword(row[kPassword]) : row[kPassword]);
        XMLCloseTag(QStringLiteral("Connect"));
    }
    XMLCloseFile();
}

void clsConnect::Load(const QString& fileName)
{
    Clear();
    QFile file(ProgramFolder::resolve(fileName));
    if (file.open(QIODevice::ReadOnly)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            QString line = in.readLine();
            ReadTags(line);
        }
    }
    m_connectFile = fileName;
}

void clsConnect::ReadTags(QString& line)
{
    line = line.trimmed();
    if (line.startsWith(QStringLiteral("<!")))
        return;
    if (line == QStringLiteral("<Connect>")) {
        AddNew();
        return;
    }
    const qsizetype close = line.indexOf(u'>');
    if (close < 0)
        return;
    const QString tag = line.left(close + 1);
    const QString value = XMLCode::XMLReadValue(line);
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
    static clsConnect connect;
    return connect;
}
