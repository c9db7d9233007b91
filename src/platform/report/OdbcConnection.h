#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <sql.h>

#include <memory>

// A result column: its name and the SQL type the driver reports.
struct OdbcColumn
{
    QString name;
    int sqlType = 0;
};

class OdbcStatement;

// The rows of a statement that ran, fetched a share at a time. It must go before the
// connection that made it closes.
class OdbcResult
{
public:
    ~OdbcResult();
    const QList<OdbcColumn>& columns() const;
    // Appends up to maxRows more rows (every row left when maxRows < 0) to rows; false once
    // the last row has been fetched. Throws ReportError (ReadFailed).
    bool fetch(qsizetype maxRows, QList<QList<QVariant>>* rows);

private:
    friend class OdbcConnection;
    OdbcResult();
    struct Private;
    std::unique_ptr<Private> d;
};

// One ODBC connection through the unixODBC driver manager (wide-character API, so texts reach
// the driver as UTF-16 whatever its ANSI code page; the SQLite driver, whose narrow texts are
// UTF-8, is connected to through the narrow entry point).
class OdbcConnection
{
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Connects without any dialog; false and *error (the driver's diagnostics) on failure.
    bool open(const QString& connectionString, QString* error);
    void close();
    bool isOpen() const { return m_dbc != nullptr; }

    // The driver's identifier quote (SQL_IDENTIFIER_QUOTE_CHAR); empty when it has none.
    QString identifierQuote();
    // Quotes one identifier with the driver's quote, doubling the quote inside it.
    QString quoteIdentifier(const QString& identifier);

    // The columns a statement would give, without running it.
    QList<OdbcColumn> describe(const QString& sql);

    // True when the driver gives every REAL value as a text of 15 significant digits (the SQLite
    // driver does), so a query that needs a REAL exactly must ask the database for its text.
    bool roundsReals();
    // True when the driver gives a text only up to its first NUL character (the SQLite driver
    // does), so a query that needs such a text whole must ask the database for its bytes.
    bool cutsTextsAtNul();
    // True when a driver that rounds REALs has a database that can tell the sign of a zero REAL,
    // which the driver's text leaves out (SQLite's atan2, where it has its math functions); asked
    // once per connection.
    bool readsZeroSigns();

    // SQLite's data version of the database (PRAGMA data_version): it changes when another
    // connection has changed the database; -1 when the connection cannot tell.
    qint64 dataVersion();

    // Runs a statement with its parameters bound as values (never spliced into the text) and
    // leaves its rows to be fetched a share at a time: each value a text, or null for SQL NULL.
    // Throws ReportError (ReadFailed) with the driver's diagnostics. A column given a type in
    // types (other than QString) comes back as ReportValue::fromText of its text, read without a
    // copy of the text; a text that does not convert stays a text.
    std::unique_ptr<OdbcResult> execute(const QString& sql, const QList<QVariant>& parameters,
                                        const QList<QMetaType::Type>& types = {});

private:
    // True when the connection string's driver (named, or the data source's) is the SQLite
    // driver, whose narrow texts are UTF-8.
    bool driverTakesUtf8(const QString& connectionString);
    // True when the connection's narrow (SQL_C_CHAR) text is UTF-8, so text columns can be read
    // narrow; found out once per connection.
    bool narrowTextIsUtf8();
    // The driver's file name (SQL_DRIVER_NAME), asked once per connection.
    QString driverName();

    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
    QString m_quote;
    bool m_quoteKnown = false;
    bool m_narrowUtf8 = false;
    bool m_narrowKnown = false;
    QString m_driver;
    bool m_driverKnown = false;
    bool m_zeroSigns = false;
    bool m_zeroSignsKnown = false;
};
