#include "platform/report/OdbcConnection.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportValue.h"

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QTime>

#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC wide characters are UTF-16");
constexpr int kConnectionOutLength = 1024; // the completed connection string, unused
constexpr int kDriverTextLength = 1024;    // a driver's name or its attribute list

const SQLSMALLINT kMaxDiagnostics = 5;
const SQLLEN kChunkChars = 1024;

std::vector<SQLWCHAR> wide(const QString& text)
{
    std::vector<SQLWCHAR> out(size_t(text.size()) + 1, 0);
    std::copy(text.utf16(), text.utf16() + text.size(), out.begin());
    return out;
}

// The driver's UTF-16 as it is: a byte order mark at the start of a value is part of the value.
QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString(reinterpret_cast<const QChar*>(text), length);
}

QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList parts;
    for (SQLSMALLINT i = 1; i <= kMaxDiagnostics; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message,
                                            SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        parts << fromWide(state, 5) + u' ' +
                     fromWide(message, std::min<qsizetype>(length, qsizetype(std::size(message)) - 1))
                         .trimmed();
    }
    return parts.isEmpty() ? QStringLiteral("unknown ODBC failure") : parts.join(QStringLiteral("; "));
}

// A statement handle released on every path out.
class Statement
{
public:
    explicit Statement(SQLHDBC dbc)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt)))
            throw ReportError(ReportError::ReadFailed, diagnostics(SQL_HANDLE_DBC, dbc));
    }
    ~Statement()
    {
        if (m_stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    SQLHSTMT handle() const { return m_stmt; }
    void check(SQLRETURN rc)
    {
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            throw ReportError(ReportError::ReadFailed, diagnostics(SQL_HANDLE_STMT, m_stmt));
    }

private:
    SQLHSTMT m_stmt = nullptr;
};

// The result columns of a prepared or executed statement, with each one's declared size.
void describeColumns(Statement& statement, QList<OdbcColumn>* columns, std::vector<SQLULEN>* sizes)
{
    SQLSMALLINT columnCount = 0;
    statement.check(SQLNumResultCols(statement.handle(), &columnCount));
    for (SQLUSMALLINT c = 1; c <= columnCount; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        statement.check(SQLDescribeColW(statement.handle(), c, name, SQLSMALLINT(std::size(name)),
                                        &nameLength, &type, &size, &digits, &nullable));
        columns->append(OdbcColumn{fromWide(name, std::min<qsizetype>(nameLength, 255)), type});
        sizes->push_back(size);
    }
}

// The digits of the largest 64-bit whole number, a BIGINT parameter's column size.
constexpr SQLULEN kBigintDigits = 19;
constexpr SQLSMALLINT kMsecDigits = 3; // the fraction of a second of a time or date-time

// A bound parameter's buffer; kept alive until the statement has run.
struct BoundValue
{
    std::vector<SQLWCHAR> text;
    double number = 0;
    SQLBIGINT whole = 0;
    SQLLEN indicator = 0;
};

void bindValue(Statement& statement, SQLUSMALLINT position, const QVariant& value, BoundValue& bound)
{
    if (!value.isValid() || value.isNull()) {
        bound.indicator = SQL_NULL_DATA;
        statement.check(SQLBindParameter(statement.handle(), position, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                         SQL_WVARCHAR, 1, 0, nullptr, 0, &bound.indicator));
        return;
    }
    const int type = value.typeId();
    const bool whole =
        type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
        (type == QMetaType::ULongLong && value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()));
    if (whole) {
        // A whole number as itself: a double would round those beyond 2^53.
        bound.whole = value.toLongLong();
        statement.check(SQLBindParameter(statement.handle(), position, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                         SQL_BIGINT, kBigintDigits, 0, &bound.whole, 0, nullptr));
        return;
    }
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::ULongLong:
        bound.number = value.toDouble();
        statement.check(SQLBindParameter(statement.handle(), position, SQL_PARAM_INPUT, SQL_C_DOUBLE,
                                         SQL_DOUBLE, 15, 0, &bound.number, 0, nullptr));
        return;
    default:
        break;
    }
    QString text;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        // As a number: both a boolean and an integer column compare with 1 and 0.
        bound.number = value.toBool() ? 1 : 0;
        statement.check(SQLBindParameter(statement.handle(), position, SQL_PARAM_INPUT, SQL_C_DOUBLE,
                                         SQL_INTEGER, 10, 0, &bound.number, 0, nullptr));
        return;
    case QMetaType::QDate:
        text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        sqlType = SQL_TYPE_DATE;
        columnSize = 10;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        // The value's text, with its milliseconds when it has them: a fraction of 3 digits.
        text = ReportValue::toText(value);
        sqlType = value.typeId() == QMetaType::QTime ? SQL_TYPE_TIME : SQL_TYPE_TIMESTAMP;
        columnSize = SQLULEN(text.size());
        digits = text.contains(u'.') ? kMsecDigits : 0;
        break;
    default:
        text = value.toString();
        columnSize = SQLULEN(std::max<qsizetype>(1, text.size()));
        break;
    }
    bound.text = wide(text);
    bound.indicator = SQLLEN(text.size() * qsizetype(sizeof(SQLWCHAR)));
    statement.check(SQLBindParameter(statement.handle(), position, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType,
                                     columnSize, digits, bound.text.data(),
                                     SQLLEN(bound.text.size() * sizeof(SQLWCHAR)), &bound.indicator));
}

// Reads one column of the current row as text, in chunks for long values. A value of a typed
// column that fits the buffer converts straight from it.
QVariant readText(Statement& statement, SQLUSMALLINT column, std::vector<SQLWCHAR>& buffer,
                  QMetaType::Type type)
{
    QString value;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement.handle(), column, SQL_C_WCHAR, buffer.data(),
                                        SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        statement.check(rc);
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        const qsizetype capacity = qsizetype(buffer.size()) - 1;
        const qsizetype got =
            (indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > capacity)
                ? capacity
                : indicator / qsizetype(sizeof(SQLWCHAR));
        if (rc == SQL_SUCCESS && value.isEmpty() && type != QMetaType::QString &&
            type != QMetaType::UnknownType) {
            const QString view = QString::fromRawData(reinterpret_cast<const QChar*>(buffer.data()), got);
            const QVariant converted = ReportValue::fromText(view, type);
            // A text that did not convert must not keep pointing into the buffer.
            return converted.typeId() == QMetaType::QString ? QVariant(fromWide(buffer.data(), got))
                                                            : converted;
        }
        value += fromWide(buffer.data(), got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return value;
}

// Bound columns: the driver fills every column of a block of rows in one call, instead of one
// call per value. A value longer than its buffer (a column of unknown or large declared size, or
// a value beyond its declared size, which SQLite allows) is read again whole from the driver,
// which needs a driver that reads bound columns in any order; false leaves the statement to
// reading one value at a time.
//
// Reading a value of a row inside a block again needs positioning that neither the SQLite nor
// the PostgreSQL driver allows on a forward-only cursor. So a block of many rows is fetched only
// from a statement that can run again from its start and give the same rows in the same order
// (see OdbcResult::Private::runAgain); the first row of a block that holds a value to read again
// has the statement run again, passed over up to that row and read from there one row a fetch.
// Other drivers fetch one row at a time.
//
// A column the report reads as a number, date, time or truth value comes as narrow text, which
// spares the driver a conversion to UTF-16 for every value: such values are ASCII in any code
// page. A value with any other byte, or one that does not convert, is read again as UTF-16, so
// a driver's code page never changes what the report sees, unless the connection's narrow text
// is UTF-8: then such a value is that text. Text columns come narrow too from a
// connection whose narrow text is UTF-8 (see OdbcConnection::narrowTextIsUtf8); a value that is
// not valid UTF-8 is read again as UTF-16.
constexpr SQLULEN kMaxBoundChars = 256;
constexpr SQLLEN kMaxUtf8Bytes = 4; // bytes of one character in UTF-8
constexpr SQLULEN kBlockRows = 256; // rows a block fetch brings, where the statement can run again

bool isTyped(QMetaType::Type type)
{
    return type != QMetaType::QString && type != QMetaType::UnknownType;
}

class BoundRows
{
public:
    // Runs the statement again from its start, with its parameters bound as before; unchanged
    // tells, once the rows read again have come, that they are those of the first run.
    struct RunAgain
    {
        std::function<std::unique_ptr<Statement>()> run;
        std::function<bool()> unchanged;
    };

    // Binds every result column, or returns nullptr when the driver cannot reread a bound
    // value; the statement then reads one value at a time. blockRows: rows a fetch brings, more
    // than one only for a statement that can run again (RunAgain).
    // utf8: the connection's narrow text is UTF-8, so text columns are bound narrow as well.
    static std::unique_ptr<BoundRows> bind(SQLHDBC dbc, Statement& statement,
                                           const std::vector<SQLULEN>& sizes,
                                           const QList<QMetaType::Type>& types, bool utf8, SQLULEN blockRows)
    {
        SQLUINTEGER extensions = 0;
        if (!SQL_SUCCEEDED(
                SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof(extensions), nullptr)))
            return nullptr;
        const SQLUINTEGER needed = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND;
        if ((extensions & needed) != needed)
            return nullptr;
        std::unique_ptr<BoundRows> rows(new BoundRows());
        rows->m_blockRows = std::max<SQLULEN>(blockRows, 1);
        rows->m_utf8 = utf8;
        rows->m_columns.resize(sizes.size());
        for (size_t c = 0; c < sizes.size(); ++c) {
            Column& column = rows->m_columns[c];
            column.type = qsizetype(c) < types.size() ? types.at(qsizetype(c)) : QMetaType::QString;
            column.utf8 = utf8 && column.type == QMetaType::QString;
            column.narrow = isTyped(column.type) || column.utf8;
            column.number = column.type == QMetaType::Int || column.type == QMetaType::LongLong ||
                            column.type == QMetaType::Double;
            const SQLLEN characters =
                SQLLEN(sizes[c] == 0 ? kMaxBoundChars : std::min(sizes[c], kMaxBoundChars));
            column.width = (column.utf8 ? characters * kMaxUtf8Bytes : characters) + 1;
            column.unit = column.narrow ? SQLLEN(sizeof(SQLCHAR)) : SQLLEN(sizeof(SQLWCHAR));
        }
        if (!rows->attach(statement)) {
            if (rows->m_blockRows == 1)
                return nullptr;
            rows->m_blockRows = 1;
            if (!rows->attach(statement))
                return nullptr;
        }
        return rows;
    }

    // Fetches the next row into *row; false when there is none left. A block that holds a value
    // to read again has *statement replaced by the same statement run again (runAgain).
    bool next(std::unique_ptr<Statement>& statement, std::vector<SQLWCHAR>& chunk, QList<QVariant>* row,
              const RunAgain& runAgain)
    {
        for (;;) {
            if (m_next >= m_fetched && !fetchBlock(*statement))
                return false;
            if (readRow(*statement, chunk, row))
                return true;
            // A value of a row inside a block must be read again: from here on one row a fetch.
            continueOneRowAt(statement, runAgain);
        }
    }

private:
    struct Column
    {
        QMetaType::Type type = QMetaType::QString;
        bool narrow = false; // bound as SQL_C_CHAR
        bool utf8 = false;   // a text column bound narrow: its bytes are UTF-8
        bool number = false; // an Integer or Number column: its texts are read as ASCII numbers
        SQLLEN width = 0;    // units (bytes when narrow) a value holds, its terminator included
        SQLLEN unit = 1;     // bytes of one unit
        std::vector<char> bytes;
        std::vector<SQLLEN> lengths;
    };

    BoundRows() = default;

    // Sets the statement to fetch blocks of m_blockRows rows into the columns' buffers.
    bool attach(Statement& statement)
    {
        const SQLHSTMT stmt = statement.handle();
        m_status.assign(m_blockRows, SQL_ROW_SUCCESS);
        if (SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                           0) != SQL_SUCCESS ||
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(m_blockRows), 0) !=
                SQL_SUCCESS ||
            SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0) != SQL_SUCCESS ||
            // One row a fetch fails whole on an error in its row; a block marks the row.
            (m_blockRows > 1 &&
             SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0) != SQL_SUCCESS)) {
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            return false;
        }
        for (size_t c = 0; c < m_columns.size(); ++c) {
            Column& column = m_columns[c];
            if (column.lengths.size() < m_blockRows) {
                column.bytes.resize(size_t(column.width * column.unit) * m_blockRows);
                column.lengths.resize(m_blockRows);
            }
            statement.check(SQLBindCol(stmt, SQLUSMALLINT(c + 1), column.narrow ? SQL_C_CHAR : SQL_C_WCHAR,
                                       column.bytes.data(), column.width * column.unit,
                                       column.lengths.data()));
        }
        return true;
    }

    // Fetches the next block; false when no row is left.
    bool fetchBlock(Statement& statement)
    {
        m_passed += m_fetched;
        m_fetched = 0;
        m_next = 0;
        const SQLRETURN rc = SQLFetch(statement.handle());
        if (rc == SQL_NO_DATA)
            return false;
        statement.check(rc);
        for (SQLULEN r = 0; r < m_fetched; ++r) {
            if (m_status[r] == SQL_ROW_ERROR)
                throw ReportError(ReportError::ReadFailed, diagnostics(SQL_HANDLE_STMT, statement.handle()));
        }
        return m_fetched > 0;
    }

    // Reads row m_next of the block into *row; false, the row left unread, when a value of it
    // must be read again and the block holds more than one row.
    bool readRow(Statement& statement, std::vector<SQLWCHAR>& chunk, QList<QVariant>* row)
    {
        const size_t r = size_t(m_next);
        // Every value is made in its place in the row: no value is made twice or moved.
        QList<QVariant> values;
        values.reserve(qsizetype(m_columns.size()));
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const Column& column = m_columns[c];
            const SQLLEN length = column.lengths[r];
            if (length == SQL_NULL_DATA) {
                values.emplaceBack();
                continue;
            }
            const qsizetype units = length == SQL_NO_TOTAL ? column.width : length / column.unit;
            if (units < column.width) {
                const char* bytes = column.bytes.data() + r * size_t(column.width * column.unit);
                if (column.number) { // read from the driver's bytes, without a UTF-16 copy of them
                    const ReportValue::AsciiNumber number =
                        ReportValue::readAsciiNumber(std::string_view(bytes, size_t(units)), column.type);
                    if (number.kind == ReportValue::AsciiNumber::Whole) {
                        values.emplaceBack(qlonglong(number.whole));
                        continue;
                    }
                    if (number.kind == ReportValue::AsciiNumber::Real) {
                        values.emplaceBack(number.real);
                        continue;
                    }
                }
                QVariant value = column.utf8 ? fromUtf8(bytes, units)
                                 : column.narrow
                                     ? fromNarrow(column, bytes, units, m_utf8)
                                     : QVariant(fromWide(reinterpret_cast<const SQLWCHAR*>(bytes), units));
                if (value.isValid()) {
                    values.emplaceBack(std::move(value));
                    continue;
                }
            }
            // Longer than its buffer, not UTF-8, or not converted: this value is read again whole.
            if (m_blockRows > 1)
                return false;
            values.emplaceBack(readText(statement, SQLUSMALLINT(c + 1), chunk, column.type));
        }
        *row = std::move(values);
        ++m_next;
        return true;
    }

    // Runs the statement again, passes over the rows already read and goes on from the next one,
    // one row a fetch. The row's lengths must come again as they came in the block.
    void continueOneRowAt(std::unique_ptr<Statement>& statement, const RunAgain& runAgain)
    {
        const SQLULEN r = m_next;
        const SQLULEN done = m_passed + r;
        std::vector<SQLLEN> lengths;
        for (const Column& column : m_columns)
            lengths.push_back(column.lengths[r]);
        std::unique_ptr<Statement> again = runAgain.run();
        for (SQLULEN skipped = 0; skipped < done; ++skipped) {
            const SQLRETURN rc = SQLFetch(again->handle());
            if (rc == SQL_NO_DATA)
                throw ReportError(ReportError::ReadFailed,
                                  QStringLiteral("The data changed while it was read"));
            again->check(rc);
        }
        m_blockRows = 1;
        if (!attach(*again))
            throw ReportError(ReportError::ReadFailed, diagnostics(SQL_HANDLE_STMT, again->handle()));
        statement = std::move(again);
        m_passed = done;
        m_fetched = 0;
        m_next = 0;
        if (!fetchBlock(*statement))
            throw ReportError(ReportError::ReadFailed, QStringLiteral("The data changed while it was read"));
        bool same = runAgain.unchanged();
        for (size_t c = 0; c < m_columns.size(); ++c)
            same = same && m_columns[c].lengths[0] == lengths[c];
        if (!same)
            throw ReportError(ReportError::ReadFailed, QStringLiteral("The data changed while it was read"));
    }

    // The typed value of a narrow text; on a connection whose narrow text is UTF-8 a text that
    // is no such value stays the text, as the UTF-16 read would leave it. Else an invalid
    // QVariant when the text is not plain ASCII or does not convert.
    static QVariant fromNarrow(const Column& column, const char* bytes, qsizetype length, bool utf8)
    {
        // One value returned on every path: it is made in the caller's place, not copied there.
        QVariant value = fromAscii(column, bytes, length);
        if (!value.isValid() && utf8) {
            const QVariant text = fromUtf8(bytes, length);
            if (text.isValid())
                value = ReportValue::fromText(text.toString(), column.type);
        }
        return value;
    }

    static QVariant fromAscii(const Column& column, const char* bytes, qsizetype length)
    {
        if (column.number) // read from the driver's bytes, without a UTF-16 copy of them
            return ReportValue::numberFromAscii(std::string_view(bytes, size_t(length)), column.type);
        char16_t text[kMaxBoundChars + 1];
        const auto* ascii = reinterpret_cast<const unsigned char*>(bytes);
        for (qsizetype i = 0; i < length; ++i) {
            if (ascii[i] >= 0x80)
                return QVariant();
            text[i] = ascii[i];
        }
        QVariant converted = ReportValue::fromText(
            QString::fromRawData(reinterpret_cast<const QChar*>(text), length), column.type);
        // A text that did not convert points into this buffer: it is read again instead.
        return converted.typeId() == QMetaType::QString ? QVariant() : converted;
    }

    // The text of a narrow text column, or an invalid QVariant when its bytes are not UTF-8.
    static QVariant fromUtf8(const char* bytes, qsizetype length)
    {
        const auto* end = reinterpret_cast<const unsigned char*>(bytes) + length;
        if (std::all_of(reinterpret_cast<const unsigned char*>(bytes), end,
                        [](unsigned char b) { return b < 0x80; }))
            return QString::fromLatin1(bytes, length);
        // A leading byte order mark is part of the value, as on the wide path.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder(QByteArrayView(bytes, length));
        if (decoder.hasError())
            return QVariant();
        return text;
    }

    std::vector<Column> m_columns;
    bool m_utf8 = false; // the connection's narrow texts are UTF-8
    SQLULEN m_blockRows = 1;
    std::vector<SQLUSMALLINT> m_status; // of each row of the block
    SQLULEN m_fetched = 0;              // rows in the block
    SQLULEN m_next = 0;                 // the block's next row to read
    SQLULEN m_passed = 0;               // rows of the statement before the block
};

} // namespace

OdbcConnection::OdbcConnection() = default;

OdbcConnection::~OdbcConnection()
{
    close();
}

bool OdbcConnection::open(const QString& connectionString, QString* error)
{
    close();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
        if (error)
            *error = QStringLiteral("cannot start the ODBC driver manager");
        m_env = nullptr;
        return false;
    }
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
        if (error)
            *error = diagnostics(SQL_HANDLE_ENV, m_env);
        m_dbc = nullptr;
        close();
        return false;
    }
    SQLRETURN rc = SQL_ERROR;
    if (driverTakesUtf8(connectionString)) {
        // The driver manager's conversion of a wide text for this driver cuts or re-encodes
        // characters beyond ASCII (a database path in a folder "snow\u2603"); the narrow entry
        // point hands the UTF-8 bytes over as they are, and the driver reads them as UTF-8.
        QByteArray text = connectionString.toUtf8();
        SQLCHAR out[kConnectionOutLength] = {};
        SQLSMALLINT outLength = 0;
        rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, out,
                              SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    } else {
        std::vector<SQLWCHAR> text = wide(connectionString);
        SQLWCHAR out[kConnectionOutLength] = {};
        SQLSMALLINT outLength = 0;
        rc = SQLDriverConnectW(m_dbc, nullptr, text.data(), SQL_NTS, out, SQLSMALLINT(std::size(out)),
                               &outLength, SQL_DRIVER_NOPROMPT);
    }
    if (!SQL_SUCCEEDED(rc)) {
        if (error)
            *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
        close();
        return false;
    }
    return true;
}

namespace {

// The value of the connection string's entry `key` ("Driver", "DSN"), braces taken off; empty
// when it has none.
QString entryValue(const QString& connectionString, QStringView key)
{
    for (const QString& entry : connectionString.split(u';')) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals < 0 || QStringView(entry).first(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = entry.mid(equals + 1).trimmed();
        if (value.startsWith(u'{') && value.endsWith(u'}'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QString();
}

} // namespace

bool OdbcConnection::driverTakesUtf8(const QString& connectionString)
{
    QString driver = entryValue(connectionString, u"Driver");
    if (driver.isEmpty()) {
        // A data source names its driver in the list of data sources.
        const QString source = entryValue(connectionString, u"DSN");
        SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLWCHAR description[kDriverTextLength] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (!source.isEmpty() &&
               SQL_SUCCEEDED(SQLDataSourcesW(m_env, direction, name, SQLSMALLINT(std::size(name)),
                                             &nameLength, description, SQLSMALLINT(std::size(description)),
                                             &descriptionLength))) {
            direction = SQL_FETCH_NEXT;
            if (fromWide(name, std::min<qsizetype>(nameLength, std::size(name) - 1))
                    .compare(source, Qt::CaseInsensitive) == 0) {
                driver =
                    fromWide(description, std::min<qsizetype>(descriptionLength, std::size(description) - 1));
                break;
            }
        }
    }
    if (driver.isEmpty())
        return false;
    // A driver named by its library, or by its entry in the list of drivers.
    QString library = driver.contains(u'/') ? driver : QString();
    SQLWCHAR name[kDriverTextLength] = {};
    SQLWCHAR attributes[kDriverTextLength] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (library.isEmpty() &&
           SQL_SUCCEEDED(SQLDriversW(m_env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                     attributes, SQLSMALLINT(std::size(attributes)), &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        if (fromWide(name, std::min<qsizetype>(nameLength, std::size(name) - 1))
                .compare(driver, Qt::CaseInsensitive))
            continue;
        // The attributes come as "key=value" texts, each ended by a null character.
        const QString pairs =
            fromWide(attributes, std::min<qsizetype>(attributesLength, std::size(attributes) - 1));
        for (const QString& pair : pairs.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
            if (pair.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive))
                library = pair.mid(pair.indexOf(u'=') + 1);
        }
        break;
    }
    // The SQLite driver's narrow texts are UTF-8 whatever the code page (see narrowTextIsUtf8).
    return library.section(u'/', -1).contains(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive);
}

void OdbcConnection::close()
{
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
    m_quoteKnown = false;
    m_narrowKnown = false;
    m_driverKnown = false;
    m_zeroSignsKnown = false;
}

QString OdbcConnection::driverName()
{
    if (m_driverKnown || !m_dbc)
        return m_driver;
    m_driverKnown = true;
    m_driver.clear();
    SQLWCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(m_dbc, SQL_DRIVER_NAME, name, SQLSMALLINT(sizeof(name)), &length)))
        m_driver =
            fromWide(name, std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), std::size(name) - 1));
    return m_driver;
}

bool OdbcConnection::roundsReals()
{
    return driverName().contains(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive);
}

bool OdbcConnection::cutsTextsAtNul()
{
    return driverName().contains(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive);
}

bool OdbcConnection::readsZeroSigns()
{
    if (m_zeroSignsKnown || !m_dbc)
        return m_zeroSigns;
    m_zeroSignsKnown = true;
    m_zeroSigns = false;
    if (!roundsReals())
        return false;
    // Without the math functions the question fails, and zeros are read without their sign.
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)))
        return false;
    std::vector<SQLWCHAR> probe = wide(QStringLiteral("SELECT atan2(-0.0, -1.0) < 0, atan2(0.0, -1.0) > 0"));
    SQLINTEGER negative = 0, positive = 0;
    SQLLEN negativeLength = 0, positiveLength = 0;
    if (SQL_SUCCEEDED(SQLExecDirectW(stmt, probe.data(), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(stmt)) &&
        SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SLONG, &negative, 0, &negativeLength)) &&
        SQL_SUCCEEDED(SQLGetData(stmt, 2, SQL_C_SLONG, &positive, 0, &positiveLength)))
        m_zeroSigns = negativeLength != SQL_NULL_DATA && positiveLength != SQL_NULL_DATA && negative == 1 &&
                      positive == 1;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return m_zeroSigns;
}

qint64 OdbcConnection::dataVersion()
{
    if (!m_dbc)
        return -1;
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)))
        return -1;
    std::vector<SQLWCHAR> probe = wide(QStringLiteral("PRAGMA data_version"));
    SQLBIGINT version = -1;
    SQLLEN length = 0;
    if (!SQL_SUCCEEDED(SQLExecDirectW(stmt, probe.data(), SQL_NTS)) || !SQL_SUCCEEDED(SQLFetch(stmt)) ||
        !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SBIGINT, &version, 0, &length)) || length == SQL_NULL_DATA)
        version = -1;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return version;
}

QList<OdbcColumn> OdbcConnection::describe(const QString& sql)
{
    if (!m_dbc)
        throw ReportError(ReportError::ReadFailed, QStringLiteral("not connected"));
    Statement statement(m_dbc);
    std::vector<SQLWCHAR> text = wide(sql);
    statement.check(SQLPrepareW(statement.handle(), text.data(), SQL_NTS));
    QList<OdbcColumn> columns;
    std::vector<SQLULEN> sizes;
    describeColumns(statement, &columns, &sizes);
    return columns;
}

bool OdbcConnection::narrowTextIsUtf8()
{
    if (m_narrowKnown || !m_dbc)
        return m_narrowUtf8;
    m_narrowKnown = true;
    m_narrowUtf8 = false;
    const QString driver = driverName();
    if (driver.isEmpty())
        return false;
    // The SQLite driver gives its texts as they are stored, in UTF-8, whatever the code page.
    if (driver.contains(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive)) {
        m_narrowUtf8 = true;
        return true;
    }
    // The PostgreSQL Unicode driver passes texts on unchanged when the client encoding is that
    // of the program's locale, and converts them to the locale's code page otherwise (failing on
    // a character the code page lacks). So the connection is asked: the client encoding must be
    // UTF8 and a text of a character beyond ASCII must come back as its UTF-8 bytes. Anything
    // else, an error included, leaves texts read as UTF-16.
    if (!driver.contains(QLatin1String("psqlodbcw"), Qt::CaseInsensitive))
        return false;
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)))
        return false;
    std::vector<SQLWCHAR> probe = wide(QStringLiteral("SELECT current_setting('client_encoding'), '\u00e9'"));
    char encoding[16] = {};
    char text[8] = {};
    SQLLEN encodingLength = 0;
    SQLLEN textLength = 0;
    if (SQL_SUCCEEDED(SQLExecDirectW(stmt, probe.data(), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(stmt)) &&
        SQLGetData(stmt, 1, SQL_C_CHAR, encoding, sizeof(encoding), &encodingLength) == SQL_SUCCESS &&
        SQLGetData(stmt, 2, SQL_C_CHAR, text, sizeof(text), &textLength) == SQL_SUCCESS)
        m_narrowUtf8 = QByteArrayView(encoding, std::max<SQLLEN>(encodingLength, 0))
                               .compare("UTF8", Qt::CaseInsensitive) == 0 &&
                       QByteArrayView(text, std::max<SQLLEN>(textLength, 0)) == QByteArrayView("\xc3\xa9");
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return m_narrowUtf8;
}

QString OdbcConnection::identifierQuote()
{
    if (!m_quoteKnown && m_dbc) {
        SQLWCHAR quote[8] = {};
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetInfoW(m_dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof(quote), &length)))
            m_quote = fromWide(quote, std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 7)).trimmed();
        m_quoteKnown = true;
    }
    return m_quote;
}

QString OdbcConnection::quoteIdentifier(const QString& identifier)
{
    // A driver without identifier quoting still gets the standard double quote: an unquoted
    // name would let a table location carry SQL.
    QString quote = identifierQuote();
    if (quote.isEmpty())
        quote = QStringLiteral("\"");
    QString inner = identifier;
    inner.replace(quote, quote + quote);
    return quote + inner + quote;
}

struct OdbcResult::Private
{
    std::unique_ptr<Statement> statement;
    std::vector<BoundValue> bound;
    QList<OdbcColumn> columns;
    QList<QMetaType::Type> types;
    std::vector<SQLWCHAR> buffer;
    std::unique_ptr<BoundRows> boundRows; // null: one value at a time
    bool done = false;

    // What running the statement again needs (see BoundRows): its connection, text and
    // parameters, and the connection's data version before the first run.
    OdbcConnection* connection = nullptr;
    SQLHDBC dbc = nullptr;
    std::vector<SQLWCHAR> sql;
    QList<QVariant> parameters;
    std::vector<BoundValue> boundAgain;
    qint64 dataVersion = -1;

    std::unique_ptr<Statement> runAgain()
    {
        auto again = std::make_unique<Statement>(dbc);
        again->check(SQLPrepareW(again->handle(), sql.data(), SQL_NTS));
        boundAgain.clear();
        boundAgain.resize(size_t(parameters.size()));
        for (qsizetype i = 0; i < parameters.size(); ++i)
            bindValue(*again, SQLUSMALLINT(i + 1), parameters.at(i), boundAgain[size_t(i)]);
        again->check(SQLExecute(again->handle()));
        return again;
    }
};

OdbcResult::OdbcResult() : d(std::make_unique<Private>()) {}
OdbcResult::~OdbcResult() = default;

const QList<OdbcColumn>& OdbcResult::columns() const
{
    return d->columns;
}

bool OdbcResult::fetch(qsizetype maxRows, QList<QList<QVariant>>* rows)
{
    const qsizetype columnCount = d->columns.size();
    const BoundRows::RunAgain rerun{[this] { return d->runAgain(); },
                                    [this] { return d->connection->dataVersion() == d->dataVersion; }};
    for (qsizetype fetched = 0; !d->done && (maxRows < 0 || fetched < maxRows); ++fetched) {
        if (d->boundRows) {
            QList<QVariant> row;
            if (!d->boundRows->next(d->statement, d->buffer, &row, rerun)) {
                d->done = true;
                break;
            }
            rows->append(std::move(row));
            continue;
        }
        const SQLRETURN rc = SQLFetch(d->statement->handle());
        if (rc == SQL_NO_DATA) {
            d->done = true;
            break;
        }
        d->statement->check(rc);
        QList<QVariant> row;
        row.reserve(columnCount);
        for (SQLUSMALLINT c = 1; c <= columnCount; ++c)
            row.append(readText(*d->statement, c, d->buffer,
                                c <= d->types.size() ? d->types.at(c - 1) : QMetaType::QString));
        rows->append(std::move(row));
    }
    return !d->done;
}

std::unique_ptr<OdbcResult> OdbcConnection::execute(const QString& sql, const QList<QVariant>& parameters,
                                                    const QList<QMetaType::Type>& types)
{
    if (!m_dbc)
        throw ReportError(ReportError::ReadFailed, QStringLiteral("not connected"));
    // Asked before the statement runs: the question must not meet a transaction the
    // statement opened.
    const bool utf8 = narrowTextIsUtf8();
    std::unique_ptr<OdbcResult> result(new OdbcResult());
    OdbcResult::Private& r = *result->d;
    // The SQLite driver's statement, run again on the same connection, gives the same rows in the
    // same order as long as no other connection changed the database in between, which its data
    // version, asked before the first run, tells: so it fetches blocks of rows (see BoundRows).
    if (driverName().contains(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive))
        r.dataVersion = dataVersion();
    r.connection = this;
    r.dbc = m_dbc;
    r.sql = wide(sql);
    r.parameters = parameters;
    r.statement = std::make_unique<Statement>(m_dbc);
    Statement& statement = *r.statement;
    statement.check(SQLPrepareW(statement.handle(), r.sql.data(), SQL_NTS));
    r.bound.resize(size_t(parameters.size()));
    for (qsizetype i = 0; i < parameters.size(); ++i)
        bindValue(statement, SQLUSMALLINT(i + 1), parameters.at(i), r.bound[size_t(i)]);
    statement.check(SQLExecute(statement.handle()));

    std::vector<SQLULEN> sizes;
    describeColumns(statement, &r.columns, &sizes);
    r.types = types;
    r.buffer.resize(size_t(kChunkChars) + 1);
    r.done = r.columns.isEmpty(); // a statement without a result set
    if (!r.done)
        r.boundRows =
            BoundRows::bind(m_dbc, statement, sizes, types, utf8, r.dataVersion < 0 ? 1 : kBlockRows);
    return result;
}
