/* The floor for any CSV export that reads through ODBC: the best use of the API a small C program
 * can make. Column-wise bound arrays of 1024 rows, every value fetched as text in one call per
 * block, written to a stdio buffer: texts quoted with '"' (doubled inside), numbers and nulls
 * bare, a heading line, CR LF line ends.
 *
 * usage: odbc_csv_floor CONNECTION-STRING QUERY OUTPUT-FILE [DOUBLE-COLUMNS]
 * DOUBLE-COLUMNS, such as "3,4,5", names the 1-based columns whose texts are doubles the query
 * asks for in 18 digits: each is written in the shortest form that reads back as the same double
 * (exact_double.cpp), as the engine writes a Number field's REALs.
 * For the SQLite driver, "StepAPI=1" in the connection string keeps it from building the whole
 * result when the statement runs. Prints "work ms: N", the time from before the connection to
 * the file closed, as the engine's side of the bench prints its own. */
#include <sql.h>
#include <sqlext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define ROWS 1024
#define MAX_COLUMNS 64
#define MAX_WIDTH 4096

static void fail(SQLSMALLINT type, SQLHANDLE handle, const char* what)
{
    SQLCHAR state[6] = {0}, message[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (handle)
        SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof(message), &length);
    fprintf(stderr, "%s failed: %s %s\n", what, state, message);
    exit(1);
}

size_t qx_shortest_double(const char* text, size_t length, char* out, size_t room);

static int numeric(SQLSMALLINT type)
{
    switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return 1;
    default:
        return 0;
    }
}

static void quoted(FILE* out, const char* text, size_t length)
{
    putc('"', out);
    const char* end = text + length;
    for (const char* p = text; p < end;) {
        const char* q = memchr(p, '"', (size_t)(end - p));
        if (!q) {
            fwrite(p, 1, (size_t)(end - p), out);
            break;
        }
        fwrite(p, 1, (size_t)(q - p + 1), out);
        putc('"', out);
        p = q + 1;
    }
    putc('"', out);
}

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: %s CONNECTION-STRING QUERY OUTPUT-FILE [DOUBLE-COLUMNS]\n", argv[0]);
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    SQLHENV env = NULL;
    SQLHDBC dbc = NULL;
    SQLHSTMT stmt = NULL;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        fail(0, NULL, "environment");
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(
            SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT)))
        fail(SQL_HANDLE_DBC, dbc, "connect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)SQL_BIND_BY_COLUMN, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)ROWS, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)argv[2], SQL_NTS)))
        fail(SQL_HANDLE_STMT, stmt, "query");

    FILE* out = fopen(argv[3], "wb");
    if (!out)
        return 1;
    static char buffer[1 << 16];
    setvbuf(out, buffer, _IOFBF, sizeof(buffer));

    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    if (columns > MAX_COLUMNS)
        columns = MAX_COLUMNS;
    char* data[MAX_COLUMNS];
    SQLLEN* lengths[MAX_COLUMNS];
    SQLLEN width[MAX_COLUMNS];
    int isNumber[MAX_COLUMNS];
    int isDouble[MAX_COLUMNS] = {0};
    for (const char* p = argc == 5 ? argv[4] : ""; *p;) {
        char* end = NULL;
        const long column = strtol(p, &end, 10);
        if (end == p)
            break;
        if (column >= 1 && column <= MAX_COLUMNS)
            isDouble[column - 1] = 1;
        p = *end == ',' ? end + 1 : end;
    }
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, c, name, sizeof(name), &nameLength, &type, &size, &digits, &nullable);
        isNumber[c - 1] = numeric(type) || isDouble[c - 1];
        width[c - 1] = (size == 0 || size > MAX_WIDTH) ? MAX_WIDTH : (SQLLEN)size * 4 + 32;
        data[c - 1] = malloc((size_t)(width[c - 1] * ROWS));
        lengths[c - 1] = malloc(sizeof(SQLLEN) * ROWS);
        SQLBindCol(stmt, c, SQL_C_CHAR, data[c - 1], width[c - 1], lengths[c - 1]);
        if (c > 1)
            putc(',', out);
        quoted(out, (const char*)name, (size_t)nameLength);
    }
    fputs("\r\n", out);

    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, stmt, "fetch");
        for (SQLULEN r = 0; r < fetched; ++r) {
            for (SQLSMALLINT c = 0; c < columns; ++c) {
                if (c)
                    putc(',', out);
                const SQLLEN length = lengths[c][r];
                if (length == SQL_NULL_DATA)
                    continue;
                const char* text = data[c] + (size_t)r * (size_t)width[c];
                const size_t n = length >= width[c] ? (size_t)width[c] - 1 : (size_t)length;
                if (isDouble[c]) {
                    char shortest[64];
                    fwrite(shortest, 1, qx_shortest_double(text, n, shortest, sizeof(shortest)), out);
                } else if (isNumber[c])
                    fwrite(text, 1, n, out);
                else
                    quoted(out, text, n);
            }
            fputs("\r\n", out);
        }
    }
    fclose(out);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("work ms: %.3f\n",
           (double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) / 1e6);
    return 0;
}
