/*
 * Exercises three stores kept in the program folder: clsConnect's logon table with its lookup
 * rules, clsMap's report-to-table map, and clsViewer's window layout file. Rows are filled with
 * AddNew and setters on the current row and read through Locate and getters, which throw QxError
 * when no row is current. Each store is saved and loaded again to check the round trip, including
 * the kMaxRows limit and the Backup copy kept when a file holds more rows than fit. The viewer
 * test changes the process-wide Connect() object, so it restores its connection file afterwards.
 */
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/clsConnect.h"
#include "store/clsMap.h"
#include "store/clsViewer.h"
#include "store/XMLCode.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

class StoresTest : public ProgramFolderTest
{
};

// ---- connections ----

namespace {
// AddNew makes the new row current, so it must come first: every setter after it writes into that
// row.
void addLogon(clsConnect& c, const QString& dll, const QString& server, const QString& db,
              const QString& user, const QString& password)
{
    c.AddNew();
    c.setDLL(dll);
    c.setServer(server);
    c.setDatabase(db);
    c.setUser(user);
    c.setPassword(password);
}
} // namespace

TEST_F(StoresTest, ConnectFindRules)
{
    clsConnect c;
    // Before any row exists, Find fails and leaves no current row, so reading Password throws.
    EXPECT_FALSE(c.Find("odbc", "SRV", "DB"));
    EXPECT_THROW(c.Password(), QxError) << "no current row";
    // Row 0 stores an empty DLL, which the cases show matches any DLL asked for. Rows 1 and 2
    // share server and database and differ only by user.
    addLogon(c, "", "SRV", "DB", "sa", "one");
    addLogon(c, "p2sodbc.dll", "SRV2", "DB2", "sa", "two");
    addLogon(c, "p2sodbc.dll", "SRV2", "DB2", "bob", "three");

    struct Case
    {
        const char* name;
        bool caseSensitive;
        const char* dll;
        const char* server;
        const char* db;
        const char* user; // nullptr: Find
        // Indexes the expected password in the list at the end of the loop, in the order the rows
        // were added.
        int row;          // -1: not found
    };
    // Example: "first matching row" asks for SRV2/DB2 and lands on row 1, not row 2, so Find stops
    // at the earliest match. Only FindExt naming "bob" reaches row 2.
    const Case cases[] = {
        {"empty DLL matches any", true, "anything.dll", "SRV", "DB", nullptr, 0},
        {"case differs, sensitive", true, "x", "srv", "DB", nullptr, -1},
        {"case differs, insensitive", false, "x", "srv", "db", nullptr, 0},
        {"DLL must match when stored", true, "other.dll", "SRV2", "DB2", nullptr, -1},
        {"DLL case insensitive", false, "P2SODBC.DLL", "SRV2", "DB2", nullptr, 1},
        {"first matching row", true, "p2sodbc.dll", "SRV2", "DB2", nullptr, 1},
        {"FindExt by user", true, "p2sodbc.dll", "SRV2", "DB2", "bob", 2},
        {"FindExt other user", true, "p2sodbc.dll", "SRV2", "DB2", "eve", -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.setCaseSensitive(k.caseSensitive);
        // A null user picks Find, and any other user picks FindExt, which also compares the user.
        const bool found = k.user ? c.FindExt(k.dll, k.server, k.db, k.user) : c.Find(k.dll, k.server, k.db);
        EXPECT_EQ(found, k.row >= 0);
        if (k.row >= 0)
            EXPECT_EQ(c.Password(), (QStringList{"one", "two", "three"}.at(k.row)));
        else
            EXPECT_THROW(c.Password(), QxError) << "no current row";
    }
}

TEST_F(StoresTest, ConnectDeleteAndAddNew)
{
    clsConnect c;
    addLogon(c, "a.dll", "S1", "D1", "u1", "p1");
    addLogon(c, "b.dll", "S2", "D2", "u2", "p2");
    // Both indexes lie outside 0..Count-1, and the count stays 2, so neither delete removes a row.
    c.Delete(5);
    c.Delete(-1);
    EXPECT_EQ(c.Count(), 2);
    // Later rows move up, so row 0 then holds the S2 logon.
    c.Delete(0);
    EXPECT_EQ(c.Count(), 1);
    c.Locate(0);
    EXPECT_EQ(c.Server(), "S2");
    c.AddNew(); // the row taken again starts empty
    EXPECT_EQ(c.DLL(), "");
    EXPECT_EQ(c.Password(), "");
    // Locate(-1) leaves no current row, so a field read throws.
    c.Locate(-1);
    EXPECT_THROW(c.Server(), QxError);
}

TEST_F(StoresTest, ConnectSaveLoadRoundTrip)
{
    struct Case
    {
        const char* encode;
        bool plainInFile;
    };
    // With "Yes", a plain password must not appear in the file; with "No", it is written as typed.
    const Case cases[] = {{"Yes", false}, {"No", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.encode);
        clsConnect c;
        c.setConnectFile(pathOf("Connect.XML"));
        c.setEncodeOption(QString::fromLatin1(k.encode));
        c.setUserOption("Yes");
        c.setCaseSensitive(false);
        // The access password has markup characters. It must not appear as plain text in the file
        // under either setting, yet Load gives it back whole.
        c.setConnectPass("editor<pass>");
        // The & and é check that escaping and non-ASCII text survive the round trip.
        addLogon(c, "", "SRV", "DB", "sa", "s3cr&t\u00e9");
        addLogon(c, "pdsodbc.dll", "SRV2", "DB2", "bob", "hunter2");
        c.Save();

        const QByteArray file = readFile("Connect.XML");
        EXPECT_EQ(file.contains("<ConnectPassword>hunter2</ConnectPassword>"), k.plainInFile);
        EXPECT_FALSE(file.contains("editor"));
        // Only one ConnectDLL element is written for two rows, so the row with an empty DLL writes
        // none.
        EXPECT_EQ(file.count("<ConnectDLL>"), 1);
        // No group or other read or write bit may be set on a file that holds logon passwords.
        EXPECT_EQ(QFile::permissions(pathOf("Connect.XML")) &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());

        clsConnect r;
        // The name differs in case from the saved one, yet the rows load, and ConnectFile keeps
        // the path exactly as passed.
        r.Load(pathOf("connect.xml"));
        EXPECT_EQ(r.ConnectFile(), pathOf("connect.xml"));
        EXPECT_EQ(r.EncodeOption(), QString::fromLatin1(k.encode));
        EXPECT_EQ(r.UserOption(), "Yes");
        EXPECT_FALSE(r.CaseSensitive());
        EXPECT_EQ(r.ConnectPass(), "editor<pass>");
        ASSERT_EQ(r.Count(), 2);
        r.Locate(0);
        EXPECT_EQ(r.DLL(), "");
        EXPECT_EQ(r.Password(), "s3cr&t\u00e9");
        r.Locate(1);
        EXPECT_EQ(r.DLL(), "pdsodbc.dll");
        EXPECT_EQ(r.User(), "bob");
        EXPECT_EQ(r.Password(), "hunter2");
    }
}

TEST_F(StoresTest, ConnectWithoutAccessPasswordAndBeyondTheTable)
{
    clsConnect c;
    c.setConnectFile(pathOf("Connect.XML"));
    // Fills the table to kMaxRows, with servers named S0 upwards.
    for (int i = 0; i < clsConnect::kMaxRows; ++i)
        addLogon(c, "", QStringLiteral("S%1").arg(i), "DB", "u", "p");
    // A full table takes no row, and no field write lands on the last one.
    EXPECT_THROW(c.AddNew(), QxError);
    EXPECT_EQ(c.Count(), clsConnect::kMaxRows);
    EXPECT_THROW(c.setServer("over"), QxError);
    c.Save();
    // With no access password set, Save writes no Connection_Password element.
    EXPECT_FALSE(readFile("Connect.XML").contains("Connection_Password"));
    clsConnect r;
    r.Load(pathOf("Connect.XML"));
    ASSERT_EQ(r.Count(), clsConnect::kMaxRows);
    EXPECT_TRUE(r.Find("", "S150", "DB"));
    EXPECT_FALSE(QDir(pathOf("Backup")).exists()) << "a file that fits is read whole";

    // Rows beyond the table are skipped, the last row kept as stored, and the file kept aside.
    QByteArray over = readFile("Connect.XML");
    // Adds one more Connect element before the closing tag, so the file holds kMaxRows + 1 rows.
    over.replace("</ConnectionDoc>", "<Connect>\r\n<ConnectServer>S999</ConnectServer>\r\n"
                                     "<ConnectDB>X</ConnectDB>\r\n</Connect>\r\n</ConnectionDoc>");
    writeText("Connect.XML", over);
    clsConnect full;
    full.Load(pathOf("Connect.XML"));
    EXPECT_EQ(full.Count(), clsConnect::kMaxRows);
    // The extra row is not loaded, the rows within the limit still are, and exactly one copy of
    // the file goes to Backup under a name with "Connect-".
    EXPECT_FALSE(full.Find("", "S999", "X"));
    EXPECT_TRUE(full.Find("", "S150", "DB"));
    EXPECT_EQ(QDir(pathOf("Backup")).entryList(QDir::Files).filter("Connect-").size(), 1);

    clsConnect missing;
    // A missing file loads as an empty table but still records the path given.
    missing.Load(pathOf("none.XML"));
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_EQ(missing.ConnectFile(), pathOf("none.XML"));
}

// ---- table map ----

namespace {
// AddNew first, so the three setters fill the new current row.
void addMap(clsMap& m, const QString& id, const QString& from, const QString& to)
{
    m.AddNew();
    m.setReportID(id);
    m.setOriginalTable(from);
    m.setNewTable(to);
}
// Walks the rows with Locate, so it leaves the last row current. Callers must read the current row
// before calling it.
QStringList mapRows(clsMap& m)
{
    QStringList rows;
    for (int i = 0; i < m.Count(); ++i) {
        m.Locate(i);
        rows << m.ReportID() + u':' + m.OriginalTable() + u'>' + m.NewTable();
    }
    return rows;
}
} // namespace

TEST_F(StoresTest, MapDelete)
{
    struct Case
    {
        const char* name;
        // The row given to Locate before Delete; -1 leaves no row current.
        int16_t row;
        const char* current; // the current row's report id after the delete; nullptr: no row
        QStringList remaining;
    };
    // Example: deleting row 1 of ids 1, 2, 3 moves 3 up into row 1, and the position stays at 1,
    // so the current id reads "3". Deleting row 2, the last, leaves the position on a cleared slot
    // past the count, so ReportID reads "" instead of throwing.
    const Case cases[] = {
        {"last row", 2, "", {"1:a>A", "2:b>B"}}, // the cleared row past the count
        {"next-to-last row", 1, "3", {"1:a>A", "3:c>C"}},
        {"row 0", 0, "2", {"2:b>B", "3:c>C"}},
        {"no current row", -1, nullptr, {"1:a>A", "2:b>B", "3:c>C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsMap m;
        addMap(m, "1", "a", "A");
        addMap(m, "2", "b", "B");
        addMap(m, "3", "c", "C");
        m.Locate(c.row);
        m.Delete();
        if (c.current)
            EXPECT_EQ(m.ReportID(), c.current) << "the position stays";
        else
            EXPECT_THROW(m.ReportID(), QxError) << "no current row";
        EXPECT_EQ(mapRows(m), c.remaining);
    }
}

TEST_F(StoresTest, MapSaveLoadRoundTrip)
{
    clsMap m;
    // An empty map still saves the document element with CRLF line ends and loads back as zero
    // rows.
    m.Save();
    clsMap empty;
    empty.Load(pathOf("TableMap.XML"));
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_TRUE(readFile("TableMap.XML").endsWith("<TableMappingDoc>\r\n</TableMappingDoc>\r\n"));

    for (int i = 0; i < 60; ++i)
        addMap(m, QString::number(i), "dbo.<Orders>", "Orders & \"Co\"");
    m.Save();
    clsMap r;
    r.Load(pathOf("TableMap.XML"));
    EXPECT_EQ(r.Count(), 60);
    r.Locate(55);
    EXPECT_EQ(r.ReportID(), "55");
    EXPECT_EQ(r.OriginalTable(), "dbo.<Orders>");
    EXPECT_EQ(r.NewTable(), "Orders & \"Co\"");
    // Sixty rows fit within the table, so no Backup copy is made.
    EXPECT_FALSE(QDir(pathOf("Backup")).exists());
    // A second load fills the table: the rows beyond it are skipped, the last one kept whole.
    r.Load(pathOf("TableMap.XML"));
    EXPECT_EQ(r.Count(), clsMap::kMaxRows);
    r.Locate(clsMap::kMaxRows - 1);
    // The 60 rows already held come first, so the last row is read from the file at index kMaxRows
    // - 1 - 60.
    EXPECT_EQ(r.ReportID(), QString::number(clsMap::kMaxRows - 1 - 60));
    EXPECT_EQ(QDir(pathOf("Backup")).entryList(QDir::Files).filter("TableMap-").size(), 1);
}

// ---- window layouts ----

TEST_F(StoresTest, ViewerReadsMeasuresAndTexts)
{
    struct Case
    {
        const char* line;
        int32_t top;
        const char* instance;
        const char* sort;
    };
    // 1200.6 gives 1201 and 1200.5 gives 1200, and text that is not a number gives 0. An empty
    // InstanceFolder keeps the value held, but an empty SortCol clears it. A Connection_File tag
    // and a line with no tag change none of the three fields.
    const Case cases[] = {
        {"<Viewer-Top>1200.6</Viewer-Top>", 1201, "/keep", "col"},
        {"<Viewer-Top>abc</Viewer-Top>", 0, "/keep", "col"},
        {"<Viewer-Top>1200.5</Viewer-Top>", 1200, "/keep", "col"},
        {"<InstanceFolder></InstanceFolder>", 7, "/keep", "col"},
        {"<InstanceFolder>/new</InstanceFolder>", 7, "/new", "col"},
        {"<SortCol></SortCol>", 7, "/keep", ""},
        {"<Connection_File>/x</Connection_File>", 7, "/keep", "col"},
        {"no tag", 7, "/keep", "col"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clsViewer v;
        // Preset values, so each case shows whether ReadTags replaced or kept a field.
        v.lTop = 7;
        v.InstanceFolder = "/keep";
        v.SortCol = "col";
        QString line = QString::fromLatin1(c.line);
        v.ReadTags(line);
        EXPECT_EQ(v.lTop, c.top);
        EXPECT_EQ(v.InstanceFolder, QString::fromLatin1(c.instance));
        EXPECT_EQ(v.SortCol, QString::fromLatin1(c.sort));
    }
}

TEST_F(StoresTest, ViewerSaveLoadRoundTrip)
{
    // Connect() is shared across the process. Its connection file is remembered here and restored
    // at the end, so later tests see it unchanged.
    clsConnect& shared = qxShared::Connect();
    const QString oldConnectFile = shared.ConnectFile();
    shared.setConnectFile(pathOf("Other/Connect.XML"));

    clsViewer v;
    v.Initialise();
    // Initialise puts the instance folder under the program folder.
    EXPECT_EQ(v.InstanceFolder, folder() + "/Instance");
    v.lCol1 = 11;
    v.lCol5 = 55;
    v.lColDate = 1;
    v.lColDesc = 2;
    v.lColFile = 3;
    v.lColDest = 4;
    v.lColRun = 5;
    v.sState = "Maximized";
    v.Save(pathOf("Form.XML"));
    const QByteArray file = readFile("Form.XML");
    EXPECT_TRUE(
        file.contains("<Connection_File>" + pathOf("Other/Connect.XML").toUtf8() + "</Connection_File>"));
    // An empty SortCol writes no element at all.
    EXPECT_FALSE(file.contains("<SortCol>"));

    clsViewer r;
    r.Load(pathOf("form.xml"));
    // Fields left at what Initialise set come back with those values.
    EXPECT_EQ(r.lTop, 840);
    EXPECT_EQ(r.lLeft, 3210);
    EXPECT_EQ(r.lWidth, 5370);
    EXPECT_EQ(r.lHeight, 2520);
    EXPECT_EQ(r.lCol0, 3000);
    EXPECT_EQ(r.lCol1, 11);
    EXPECT_EQ(r.lCol5, 55);
    // The five column positions were set to 1 through 5, so their sum is 15; the run column is
    // also checked on its own.
    EXPECT_EQ(r.lColDate + r.lColDesc + r.lColFile + r.lColDest + r.lColRun, 15);
    EXPECT_EQ(r.lColRun, 5);
    EXPECT_EQ(r.sState, "Maximized");
    EXPECT_EQ(r.sOption, "Folder");
    EXPECT_EQ(r.InstanceFolder, folder() + "/Instance");
    EXPECT_EQ(shared.ConnectFile(), pathOf("Other/Connect.XML"));

    // A non-empty SortCol is written this time and reads back.
    v.SortCol = "Next Run";
    v.Save(pathOf("Form.XML"));
    r.Load(pathOf("Form.XML"));
    EXPECT_EQ(r.SortCol, "Next Run");
    shared.setConnectFile(oldConnectFile);
}
