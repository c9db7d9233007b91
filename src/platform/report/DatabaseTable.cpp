#include "platform/report/DatabaseTable.h"

#include "core/QxError.h"
#include "platform/report/OdbcConnection.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/ReportError.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QStringList kServerProperties = {QStringLiteral("DSN"), QStringLiteral("Server"),
                                       QStringLiteral("PreQEServerName"), QStringLiteral("Data Source")};
const QStringList kDatabaseProperties = {QStringLiteral("Database"), QStringLiteral("PreQEDatabaseName"),
                                         QStringLiteral("Initial Catalog")};
const QStringList kUserProperties = {QStringLiteral("User ID"), QStringLiteral("UserId")};
// Properties that describe the logon for the scheduler and are not ODBC keywords.
const QStringList kEngineOnlyProperties = {QStringLiteral("UseDSNProperties"),
                                           QStringLiteral("Connection String")};

// One "key=value" entry of an ODBC connection string, the key as written.
struct Entry
{
    QString key;
    QString value;
};

// Splits an ODBC connection string; a value in braces may hold ";" and "}}" stands for "}".
QList<Entry> parseConnectionString(const QString& text)
{
    QList<Entry> entries;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf(u'=', i);
        if (equals < 0)
            break;
        Entry entry;
        entry.key = text.mid(i, equals - i).trimmed();
        i = equals + 1;
        if (i < text.size() && text.at(i) == u'{') {
            ++i;
            while (i < text.size()) {
                if (text.at(i) == u'}') {
                    if (i + 1 < text.size() && text.at(i + 1) == u'}') {
                        entry.value += u'}';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry.value += text.at(i++);
            }
            const qsizetype semicolon = text.indexOf(u';', i);
            i = semicolon < 0 ? text.size() : semicolon + 1;
        } else {
            const qsizetype semicolon = text.indexOf(u';', i);
            const qsizetype end = semicolon < 0 ? text.size() : semicolon;
            entry.value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        if (!entry.key.isEmpty())
            entries.append(entry);
    }
    return entries;
}

// The ODBC rule: a value holding a separator, a brace or outer blanks goes in braces, "}" doubled.
// Plain values stay bare, as some drivers take braces around a host name literally.
bool needsBraces(const QString& value)
{
    return value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'=') ||
           value != value.trimmed();
}

QString braced(const QString& value)
{
    if (!needsBraces(value))
        return value;
    QString inner = value;
    inner.replace(u'}', QStringLiteral("}}"));
    return u'{' + inner + u'}';
}

void setEntry(QList<Entry>& entries, const QString& key, const QString& value)
{
    for (Entry& entry : entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            entry.value = value;
            return;
        }
    }
    entries.append(Entry{key, value});
}

QString entryValue(const QList<Entry>& entries, const QString& key)
{
    for (const Entry& entry : entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    return QString();
}

// The value of "Key=" in a connection string, found without regard to case.
QString connectValue(const QString& connection, const QString& key)
{
    const qsizetype at = connection.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size();
    const qsizetype end = connection.indexOf(u';', start);
    return connection.mid(start, end < 0 ? -1 : end - start);
}

// The SQLite driver reads its keywords by plain search and ignores braces, so a value with a
// separator in it could smuggle in a keyword of its own.
bool isBracelessDriver(const QString& driver)
{
    return driver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
}

// What a logon opens, for its error text: the database, and the data source or server it is
// reached through ("database Sales on server db1"); empty when the connection names neither.
QString logonTarget(const QList<Entry>& entries)
{
    QStringList parts;
    const QString database = entryValue(entries, QStringLiteral("Database"));
    if (!database.isEmpty())
        parts << QStringLiteral("database ") + database;
    const QString dsn = entryValue(entries, QStringLiteral("DSN"));
    const QString server = entryValue(entries, QStringLiteral("Server"));
    if (!dsn.isEmpty())
        parts << QStringLiteral("data source ") + dsn;
    else if (!server.isEmpty())
        parts << QStringLiteral("server ") + server;
    return parts.join(QStringLiteral(" on "));
}

bool isPlainKeyword(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

} // namespace

DatabaseTable::DatabaseTable(const QString& name, const QString& dllName, const QString& location,
                             const QList<QPair<QString, QString>>& properties, const QString& reportFolder)
    : m_name(name), m_dllName(dllName), m_location(location), m_reportFolder(reportFolder)
{
    for (const auto& property : properties)
        m_properties.push_back(std::make_unique<ConnectionProperty>(property.first, property.second));
}

DatabaseTable::~DatabaseTable() = default;

ConnectionProperty& DatabaseTable::connectionProperty(int position)
{
    if (position < 1 || position > int(m_properties.size()))
        throw QxError::outOfRange();
    return *m_properties.at(size_t(position - 1));
}

ConnectionProperty* DatabaseTable::findConnectionProperty(const QString& name)
{
    for (const auto& property : m_properties) {
        if (property->name() == name)
            return property.get();
    }
    return nullptr;
}

QString DatabaseTable::connectionPropertyValue(const QString& name) const
{
    for (const auto& property : m_properties) {
        if (property->name() == name)
            return property->value();
    }
    return QString();
}

void DatabaseTable::addConnectionProperty(const QString& name, const QString& value)
{
    if (ConnectionProperty* existing = findConnectionProperty(name)) {
        existing->setValue(value);
        return;
    }
    m_properties.push_back(std::make_unique<ConnectionProperty>(name, value));
}

QString DatabaseTable::serverName() const
{
    // Gathered the way the logon gathers it, so a log-off names the same connection.
    QString server;
    for (const auto& property : m_properties) {
        if (kServerProperties.contains(property->name()))
            server = property->value();
        else if (property->name() == QLatin1String("Connection String")) {
            const QString fromString = connectValue(property->value(), QStringLiteral("Server="));
            if (!fromString.isEmpty())
                server = fromString;
        }
    }
    return server;
}

QString DatabaseTable::databaseName() const
{
    QString database;
    for (const auto& property : m_properties) {
        if (kDatabaseProperties.contains(property->name()))
            database = property->value();
        else if (property->name() == QLatin1String("Connection String")) {
            const QString fromString = connectValue(property->value(), QStringLiteral("Database="));
            if (!fromString.isEmpty())
                database = fromString;
        }
    }
    return database;
}

QString DatabaseTable::connectionString() const
{
    QList<Entry> entries =
        parseConnectionString(connectionPropertyValue(QStringLiteral("Connection String")));
    for (const auto& property : m_properties) {
        const QString name = property->name();
        const QString value = property->value();
        if (kEngineOnlyProperties.contains(name))
            continue;
        if (name == QLatin1String("DSN")) {
            if (!value.isEmpty())
                setEntry(entries, QStringLiteral("DSN"), value);
        } else if (kServerProperties.contains(name)) {
            // A data source name already says where the server is.
            if (!value.isEmpty() && connectionPropertyValue(QStringLiteral("DSN")).isEmpty())
                setEntry(entries, QStringLiteral("Server"), value);
        } else if (kDatabaseProperties.contains(name)) {
            if (!value.isEmpty())
                setEntry(entries, QStringLiteral("Database"), value);
        } else if (kUserProperties.contains(name)) {
            if (!value.isEmpty())
                setEntry(entries, QStringLiteral("UID"), value);
        } else if (name == QLatin1String("Password")) {
            setEntry(entries, QStringLiteral("PWD"), value);
        } else if (isPlainKeyword(name)) {
            setEntry(entries, name, value);
        }
    }

    // File databases: a relative name is the report's neighbour, and a missing file is a
    // failed logon, not a new empty database.
    const QString driver = entryValue(entries, QStringLiteral("Driver"));
    if (isBracelessDriver(driver)) {
        const QString database = entryValue(entries, QStringLiteral("Database"));
        if (!database.isEmpty() && database != QLatin1String(":memory:") &&
            QDir::isRelativePath(QDir::fromNativeSeparators(database)) && !m_reportFolder.isEmpty())
            setEntry(
                entries, QStringLiteral("Database"),
                QDir::cleanPath(QDir(m_reportFolder).absoluteFilePath(QDir::fromNativeSeparators(database))));
        if (entryValue(entries, QStringLiteral("NoCreat")).isEmpty())
            setEntry(entries, QStringLiteral("NoCreat"), QStringLiteral("1"));
        // Rows as SQLite steps to them: without it the driver builds the whole result before
        // handing over the first row.
        if (entryValue(entries, QStringLiteral("StepAPI")).isEmpty())
            setEntry(entries, QStringLiteral("StepAPI"), QStringLiteral("1"));
    }

    QStringList parts;
    for (const Entry& entry : entries)
        parts << entry.key + u'=' + braced(entry.value);
    return parts.join(u';');
}

OdbcConnection& DatabaseTable::connection()
{
    const QString text = connectionString();
    const QList<Entry> entries = parseConnectionString(text);
    for (const Entry& entry : entries) {
        if (isBracelessDriver(entryValue(entries, QStringLiteral("Driver"))) && needsBraces(entry.value))
            throw ReportError(ReportError::LogonFailed,
                              QStringLiteral("Logon failed. Details: the value of %1 holds a character "
                                             "the driver cannot take")
                                  .arg(entry.key));
    }
    return OdbcPool::connection(text, logonTarget(entries), m_dllName, serverName(), databaseName());
}

bool DatabaseTable::testConnectivity()
{
    try {
        connection();
        return true;
    } catch (const ReportError&) {
        return false;
    }
}
