/*
 * Tests the connection editor frmConnect over the shared clsConnect store: its tree of records
 * grouped by driver, record navigation and the Save button, the password and ODBC data source
 * checks on save, deletes, the access password, switching connection files, the two options, and
 * adding the connections a report needs. A global test environment writes an odbc.ini with one
 * SQLite data source and points ODBCSYSINI and ODBCINI at it before any test runs. The fixture
 * resets the store to Connect.XML in the test folder and replaces dialogs: file dialog requests
 * are recorded and answered from answers, message boxes from replies and then by their default.
 * The last test runs a scheduled report against a PostgreSQL test server to show the saved logon
 * is the one used.
 */
#include "engine/JobDispatch.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/WindowSupport.h"
#include "ui/ConnectionAccess.h"
#include "ui/PasswordPrompt.h"
#include "store/ConnectionRecords.h"
#include "ui/editors/frmConnect.h"

#include "ScheduledJobs.h"
#include "PostgresTestServer.h"
#include "TestSupport.h"
#include "Unprivileged.h"
#include "UserInput.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <optional>

namespace {

// The ODBC data sources the tests see: a temporary odbc.ini with one SQLite data source, set
// before the driver manager first reads its configuration.
class OdbcConfiguration : public ::testing::Environment
{
public:
    // Runs once before every test of the program.
    void SetUp() override
    {
        // The temporary folder holds both ini files for the whole run.
        ASSERT_TRUE(m_dir.isValid());
        // The drivers as the test run registers them (scripts/test), else as the system does.
        QFile::copy(qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc")) +
                        QStringLiteral("/odbcinst.ini"),
                    m_dir.filePath(QStringLiteral("odbcinst.ini")));
        QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // One data source, QxSampleData, on the SQLite3 driver, reading the sample database from
        // the source tree.
        ini.write("[QxSampleData]\nDriver=SQLite3\nDatabase=" QX_SOURCE_DIR "/sample/Data/sample.db\n");
        ini.close();
        // Both variables point into the temporary folder, so the driver manager reads these files
        // and not the system's.
        qputenv("ODBCSYSINI", m_dir.path().toUtf8());
        qputenv("ODBCINI", m_dir.filePath(QStringLiteral("odbc.ini")).toUtf8());
    }

private:
    // Removed with its files when the environment is destroyed.
    QTemporaryDir m_dir;
};
// Registered during static initialisation; googletest owns the environment and runs its SetUp
// before the first test.
const auto* const g_odbc = ::testing::AddGlobalTestEnvironment(new OdbcConfiguration);

// True while the record has changes not saved: the window then shows its Save button.
bool saveShown(const frmConnect& w)
{
    const auto* save = w.findChild<QPushButton*>(QStringLiteral("cmdSave"));
    // A missing button fails the test without crashing it.
    EXPECT_NE(save, nullptr);
    return save && save->isVisible();
}

class ConnectEditorTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Configuration written during the test goes into the test folder; TearDown restores the
        // old home.
        m_configHome.set(folder() + QStringLiteral("/config"));
        clsConnect& store = qxShared::Connect();
        // The store starts empty, saving to Connect.XML in the test folder, with no access
        // password, EncodeOption Yes, UserOption No and case sensitivity on.
        store.Clear();
        store.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        store.setConnectPass(QString());
        store.setEncodeOption(QStringLiteral("Yes"));
        store.setUserOption(QStringLiteral("No"));
        store.setCaseSensitive(true);
        // Each file dialog request is recorded; the answer is the next queued path, or an empty
        // string once the queue is empty.
        CommonDialog::setAnswer([this](const CommonDialog::Request& request) {
            requests.append(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        // Each message box takes the next queued reply, or its own default once the queue is
        // empty.
        m_messages.answer = [this](const MessageService::Box& box) {
            return replies.isEmpty() ? box.defaultAnswer : replies.takeFirst();
        };
    }

    void TearDown() override
    {
        // An editor left open is closed; replying No to a pending save question lets it close
        // without saving.
        if (frmConnect* w = SingleWindow<frmConnect>::current()) {
            // Nothing left to confirm: the window closes.
            replies = {MessageService::AnswerNo};
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Empty callbacks remove the replacements so no later test sees them.
        CommonDialog::setAnswer({});
        PasswordPrompt::setAnswer({});
        // Open ODBC connections are dropped so no test inherits one.
        OdbcPool::closeAll();
        qxShared::Connect().Clear();
        qxShared::Connect().setConnectPass(QString());
        m_configHome.restore();
        ProgramFolderTest::TearDown();
    }

    // Appends a record to the shared store through AddNew and the setters; user and password
    // default to empty.
    static void addRow(const QString& dll, const QString& server, const QString& database,
                       const QString& user = QString(), const QString& password = QString())
    {
        clsConnect& store = qxShared::Connect();
        store.AddNew();
        store.setDLL(dll);
        store.setServer(server);
        store.setDatabase(database);
        store.setUser(user);
        store.setPassword(password);
    }
    // Record i as driver, server, database, user, password; Locate moves the store's current
    // record to i.
    static QStringList row(int16_t i)
    {
        clsConnect& store = qxShared::Connect();
        store.Locate(i);
        return {store.DLL(), store.Server(), store.Database(), store.User(), store.Password()};
    }

    // frmConnect::open returns null when the access password is refused; the check fails the test
    // in that case.
    frmConnect& editor()
    {
        frmConnect* w = frmConnect::open();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    static QLineEdit* field(frmConnect& w, frmConnect::Field f)
    {
        // Field line edits are named txtField_ followed by the Field value.
        return w.findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(int(f)));
    }
    static QTreeWidget* tree(frmConnect& w) { return w.findChild<QTreeWidget*>(QStringLiteral("tvRecords")); }
    // A mouse click on the tree's node, its driver opened first as a user opens it.
    static void clickItem(frmConnect& w, QTreeWidgetItem* item)
    {
        QTreeWidget* records = tree(w);
        if (item->parent())
            item->parent()->setExpanded(true);
        // Scrolled into view first so visualItemRect gives a point that lands on the item.
        records->scrollToItem(item);
        QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, records->visualItemRect(item).center());
    }
    static QString position(frmConnect& w)
    {
        return w.findChild<QLabel*>(QStringLiteral("lblRecordPosition"))->text();
    }
    // The record the position label shows, counted from 0 ("Record 2 of 3": 1).
    static int shownRecord(frmConnect& w) { return position(w).section(u' ', 1, 1).toInt() - 1; }
    // One string per driver node: its text, ": ", then its record nodes joined by " | ", for
    // example "pgodbc: db1 (sales) | hr".
    static QStringList treeTexts(frmConnect& w)
    {
        QStringList texts;
        QTreeWidget* records = tree(w);
        for (int d = 0; d < records->topLevelItemCount(); ++d) {
            QTreeWidgetItem* driver = records->topLevelItem(d);
            QStringList children;
            for (int c = 0; c < driver->childCount(); ++c)
                children.append(driver->child(c)->text(0));
            texts.append(driver->text(0) + QStringLiteral(": ") + children.join(QStringLiteral(" | ")));
        }
        return texts;
    }

    // Every file dialog request made, in order.
    QList<CommonDialog::Request> requests;
    // Paths the next file dialogs return, taken from the front.
    QStringList answers;
    QList<MessageService::Answer> replies; // answers to the next message boxes; then the default
    // Redirects the configuration home for the test's duration.
    ConfigHome m_configHome;
};

TEST_F(ConnectEditorTest, NodeTextsAndTheTreeGroupByDriver)
{
    struct Case
    {
        const char* server;
        const char* database;
        const char* text;
    };
    // The cases give the rules: a server of up to 20 characters is kept whole, a longer one is cut
    // to 20 plus "..."; the database is added in parentheses only when it has 10 characters or
    // fewer, stands alone when there is no server, and "(blank)" appears when nothing is left.
    const Case cases[] = {
        {"12345678901234567890", "", "12345678901234567890"},
        {"123456789012345678901", "", "12345678901234567890..."},
        {"srv", "0123456789", "srv (0123456789)"},
        {"srv", "01234567890", "srv"},
        {"", "", "(blank)"},
        {"", "sales", "sales"},
        {"", "01234567890", "(blank)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionRecords::nodeText(QLatin1String(c.server), QLatin1String(c.database)),
                  QLatin1String(c.text))
            << c.server << "/" << c.database;
    // driverText keeps the base name without folder or suffix; an empty driver reads "(no
    // driver)".
    EXPECT_EQ(ConnectionRecords::driverText(QStringLiteral("/usr/lib/pgodbc.so")), QStringLiteral("pgodbc"));
    EXPECT_EQ(ConnectionRecords::driverText(QStringLiteral("pgodbc")), QStringLiteral("pgodbc"));
    EXPECT_EQ(ConnectionRecords::driverText(QString()), QStringLiteral("(no driver)"));
    // recordOfKey reads the record index from an xmlConnect key and gives -1 for any other key,
    // such as a driver node's.
    EXPECT_EQ(ConnectionRecords::recordOfKey(QStringLiteral("xmlConnect12")), 12);
    EXPECT_EQ(ConnectionRecords::recordOfKey(QStringLiteral("pgodbc")), -1);

    // Two driver names differ only in case, so they get separate nodes.
    addRow(QStringLiteral("pgodbc"), QStringLiteral("db1"), QStringLiteral("sales"));
    addRow(QStringLiteral("PGODBC"), QStringLiteral("db2"), QString());
    addRow(QStringLiteral("pgodbc"), QString(), QStringLiteral("hr"));
    frmConnect& w = editor();
    // Records 0 and 2 share the pgodbc node in store order; record 1 stands alone under PGODBC.
    EXPECT_EQ(treeTexts(w), QStringList({"pgodbc: db1 (sales) | hr", "PGODBC: db2"}));
    EXPECT_EQ(position(w), QStringLiteral("Record 1 of 3"));
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("cmdPrevious"))->isEnabled());
    EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("cmdLast"))->isEnabled());
    // A driver node shows its first record; a record node its own.
    clickItem(w, tree(w)->topLevelItem(1));
    // The PGODBC node shows its only record, 1.
    EXPECT_EQ(shownRecord(w), 1);
    clickItem(w, tree(w)->topLevelItem(0)->child(1));
    // The second child of pgodbc is record 2, the last record, so Next is disabled below.
    EXPECT_EQ(shownRecord(w), 2);
    EXPECT_EQ(field(w, frmConnect::kDatabase)->text(), QStringLiteral("hr"));
    EXPECT_EQ(tree(w)->currentItem(), tree(w)->topLevelItem(0)->child(1));
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("cmdNext"))->isEnabled());
}

TEST_F(ConnectEditorTest, AnEmptyStoreShowsTheWarning)
{
    frmConnect& w = editor();
    // With no records the position reads 0 of 0, the warning replaces the record fields, and
    // navigation, save and delete are all disabled.
    EXPECT_EQ(position(w), QStringLiteral("Record 0 of 0"));
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("lblNoRecordsWarning"))->isVisible());
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("fraConnectionInfo"))->isVisible());
    for (const char* name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        EXPECT_FALSE(w.findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
    for (const char* name : {"mnuSave", "mnuSaveAs", "mnuDeleteEntry"})
        EXPECT_FALSE(w.findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
}

// Save: the password check refuses, the ODBC check only warns; what is stored is the full
// value of every field.
TEST_F(ConnectEditorTest, SaveChecksPasswordsAndWarnsOfMissingDataSources)
{
    struct Case
    {
        const char* name;
        const char* driver;
        const char* server;
        const char* password;
        const char* confirm;
        const char* message; // title of the box shown, empty for none
        bool stored;
    };
    // The password pair must match or nothing is stored; the data source check runs for the driver
    // "odbc" and for a driver path containing "odbc" but not for "ODBC"; a missing source warns
    // yet the record is stored.
    const Case cases[] = {
        {"passwords differ", "pgodbc", "host", "a", "b", "Error saving record!", false},
        {"odbc source missing", "odbc", "NoSuchSource", "a", "a", "ODBC connection not configured", true},
        {"odbc source configured", "odbc", "QxSampleData", "a", "a", "", true},
        {"capital ODBC is not checked", "ODBC", "NoSuchSource", "a", "a", "", true},
        {"driver path holding odbc", "/usr/lib/psqlodbcw.so", "NoSuchSource", "s3cr", "s3cr",
         "ODBC connection not configured", true},
    };
    // A database path too long for the field at the width set below, so the field shows it
    // shortened.
    const QString longDatabase =
        QStringLiteral("/srv/data/warehouse/finance/quarterly/archive/2026/ledger.db");
    addRow(QStringLiteral("pgodbc"), QStringLiteral("host"), longDatabase, QStringLiteral("u"),
           QStringLiteral("p"));
    frmConnect& w = editor();
    w.resize(720, 320);
    // Shortened for display, with the full value as the tooltip.
    EXPECT_NE(field(w, frmConnect::kDatabase)->text(), longDatabase); // shortened to fit
    EXPECT_EQ(field(w, frmConnect::kDatabase)->toolTip(), longDatabase);
    EXPECT_EQ(field(w, frmConnect::kPassword)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field(w, frmConnect::kConfirm)->echoMode(), QLineEdit::Password);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.shown.clear();
        UserInput::typeInto(field(w, frmConnect::kDriver), QLatin1String(c.driver));
        UserInput::typeInto(field(w, frmConnect::kServer), QLatin1String(c.server));
        UserInput::typeInto(field(w, frmConnect::kPassword), QLatin1String(c.password));
        UserInput::typeInto(field(w, frmConnect::kConfirm), QLatin1String(c.confirm));
        // Typing made the record dirty, so the Save button is shown.
        ASSERT_TRUE(saveShown(w));
        EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("cmdSave"))->isVisible());
        UserInput::clickButton(&w, "cmdSave");
        // A case with a message shows exactly that box; the others show none.
        if (*c.message) {
            ASSERT_EQ(m_messages.shown.size(), 1);
            EXPECT_EQ(m_messages.shown[0].title, QLatin1String(c.message));
        } else {
            EXPECT_TRUE(m_messages.shown.isEmpty());
        }
        // A stored record hides Save again; a refused one keeps it.
        EXPECT_EQ(saveShown(w), !c.stored);
        if (c.stored) {
            // The stored database is the full path, not the shortened text the field shows.
            EXPECT_EQ(row(0), QStringList({c.driver, c.server, longDatabase, "u", c.password}));
            // Saved whole, readable by its owner only, the password scrambled.
            const QFile::Permissions permissions =
                QFileInfo(pathOf(QStringLiteral("Connect.XML"))).permissions();
            EXPECT_EQ(permissions &
                          (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                      0);
            // The password must not appear as element text in the file.
            EXPECT_FALSE(
                readFile(QStringLiteral("Connect.XML")).contains(QByteArray(">") + c.password + "<"));
        } else {
            // Refused: the stored password is still the original, and Cancel drops the edits
            // before the next case.
            EXPECT_EQ(row(0)[4], QStringLiteral("p"));
            UserInput::clickButton(&w, "cmdCancel");
        }
    }
    // shown is cleared for each case, so only the last case's box remains; its text names the
    // missing source.
    EXPECT_EQ(
        m_messages.shown.isEmpty() ? QString() : m_messages.shown[0].text,
        QStringLiteral("Warning: The ODBC connection 'NoSuchSource' does not exist on the local machine"));

    // The database field holds its full value while it has the focus; an edit made there is
    // what is saved.
    w.show();
    w.activateWindow();
    // Focus must really arrive, hence show, activate and processEvents before the check.
    field(w, frmConnect::kDatabase)->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(field(w, frmConnect::kDatabase)->hasFocus());
    EXPECT_EQ(field(w, frmConnect::kDatabase)->text(), longDatabase);
    // The edit is made while the field holds the full path.
    UserInput::typeInto(field(w, frmConnect::kDatabase), longDatabase + QStringLiteral(".bak"));
    field(w, frmConnect::kServer)->setFocus();
    QCoreApplication::processEvents();
    // Leaving the field shortens its display again.
    EXPECT_NE(field(w, frmConnect::kDatabase)->text(), longDatabase + QStringLiteral(".bak"));
    UserInput::trigger(w, "mnuSave");
    // mnuSave stores the edited full path, not the shortened text.
    EXPECT_EQ(row(0)[2], longDatabase + QStringLiteral(".bak"));
}

// Moving away from an edited record asks first; Yes saves, No drops the edits, Cancel stays.
// A record that names no data source connects through its connection string: saving it warns
// of nothing. One that names a source the driver manager does not know still warns.
TEST_F(ConnectEditorTest, OnlyANamedDataSourceThatIsMissingWarns)
{
    addRow(QStringLiteral("odbc"), QStringLiteral("host"), QStringLiteral("sales"), QStringLiteral("u"),
           QStringLiteral("p"));
    frmConnect& w = editor();
    w.show();
    QLineEdit* server = field(w, frmConnect::kServer);
    // Clicks into the box, selects all and deletes before typing, as a user replaces a value; an
    // empty text leaves the box empty.
    const auto typeInto = [](QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    };
    // An empty server names no data source, so saving with driver odbc warns of nothing and stores
    // the empty server.
    typeInto(server, QString());
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    EXPECT_TRUE(m_messages.shown.isEmpty());
    EXPECT_EQ(row(0)[1], QString());

    // A source the driver manager lacks warns, and the record is still stored.
    typeInto(server, QStringLiteral("NoSuchSource"));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(
        m_messages.shown[0].text,
        QStringLiteral("Warning: The ODBC connection 'NoSuchSource' does not exist on the local machine"));
    EXPECT_EQ(row(0)[1], QStringLiteral("NoSuchSource"));
}

TEST_F(ConnectEditorTest, PendingEditsAreConfirmedBeforeMoving)
{
    struct Case
    {
        const char* name;
        QList<MessageService::Answer> replies;
        int recordAfter;
        const char* storedUser;
        bool changedAfter;
    };
    // Yes saves the edit and moves to record 1; No moves without saving; Cancel stays on record 0
    // with the edit pending.
    const Case cases[] = {
        {"yes saves", {MessageService::AnswerYes}, 1, "edited", false},
        {"no drops", {MessageService::AnswerNo}, 1, "u0", false},
        {"cancel stays", {MessageService::AnswerCancel}, 0, "u0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from two fresh records under driver pgsql, shown as "a (d)" and "b
        // (d)".
        qxShared::Connect().Clear();
        addRow(QStringLiteral("pgsql"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("u0"));
        addRow(QStringLiteral("pgsql"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("u1"));
        frmConnect& w = editor();
        // Start at record 0 before editing it.
        UserInput::clickButton(&w, "cmdFirst");
        UserInput::typeInto(field(w, frmConnect::kUser), QStringLiteral("edited"));
        m_messages.shown.clear();
        replies = c.replies;
        // Through the tree as through the buttons.
        clickItem(w, tree(w)->topLevelItem(0)->child(1));
        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Save changes?"));
        // The question offers Yes, No and Cancel.
        EXPECT_EQ(m_messages.shown[0].buttons, MessageService::YesNoCancel);
        EXPECT_EQ(shownRecord(w), c.recordAfter);
        EXPECT_EQ(tree(w)->currentItem()->text(0),
                  c.recordAfter == 0 ? QStringLiteral("a (d)") : QStringLiteral("b (d)"));
        // Record 0's stored user holds the edit only after Yes.
        EXPECT_EQ(row(0)[3], QLatin1String(c.storedUser));
        EXPECT_EQ(saveShown(w), c.changedAfter);
        // Closing asks too; Cancel keeps the window open.
        if (c.changedAfter) {
            replies = {MessageService::AnswerCancel};
            EXPECT_FALSE(w.close());
            EXPECT_EQ(SingleWindow<frmConnect>::current(), &w);
        }
        // No to the save question lets the window close for the next case.
        replies = {MessageService::AnswerNo};
        w.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ConnectEditorTest, DeleteAtEitherEnd)
{
    // Three records under one driver, with no database, so the nodes read s0, s1, s2.
    for (const char* server : {"s0", "s1", "s2"})
        addRow(QStringLiteral("pgodbc"), QLatin1String(server), QString());
    frmConnect& w = editor();
    // No or Cancel deletes nothing.
    replies = {MessageService::AnswerNo};
    UserInput::trigger(w, "mnuDeleteEntry");
    EXPECT_EQ(qxShared::Connect().Count(), 3);
    // One box: the delete confirmation.
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Are you sure?"));
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("Delete record?"));

    replies = {MessageService::AnswerYes};
    UserInput::trigger(w, "mnuDeleteEntry"); // the first: the following one is shown at index 0
    EXPECT_EQ(shownRecord(w), 0);
    // Record s1 moved to index 0.
    EXPECT_EQ(field(w, frmConnect::kServer)->text(), QStringLiteral("s1"));
    EXPECT_EQ(treeTexts(w), QStringList({"pgodbc: s1 | s2"}));
    // Last record, s2, selected before deleting.
    UserInput::clickButton(&w, "cmdLast");
    replies = {MessageService::AnswerYes};
    UserInput::trigger(w, "mnuDeleteEntry"); // the last: the one before it is shown
    EXPECT_EQ(shownRecord(w), 0);
    EXPECT_EQ(position(w), QStringLiteral("Record 1 of 1"));
    // Deleting the only record leaves an empty tree and 0 of 0.
    replies = {MessageService::AnswerYes};
    UserInput::trigger(w, "mnuDeleteEntry");
    EXPECT_EQ(position(w), QStringLiteral("Record 0 of 0"));
    EXPECT_EQ(tree(w)->topLevelItemCount(), 0);
    // The delete is written at the next save.
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Connect.XML"))));
}

// Every way of showing the editor passes the access password.
TEST_F(ConnectEditorTest, TheAccessPasswordGuardsTheEditor)
{
    QStringList prompts;
    std::optional<QString> entry;
    // Records each prompt's text and returns entry, where nullopt stands for no entry.
    PasswordPrompt::setAnswer([&](const QString&, const QString& text) {
        prompts.append(text);
        return entry;
    });
    EXPECT_NE(frmConnect::open(), nullptr); // no password: no prompt
    EXPECT_TRUE(prompts.isEmpty());
    SingleWindow<frmConnect>::current()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    qxShared::Connect().setConnectPass(QStringLiteral("Gate"));
    // No entry, an empty entry and an entry differing only in case are all refused without any
    // message box: the password check is case-sensitive.
    for (const std::optional<QString>& wrong : {std::optional<QString>(), std::optional<QString>(QString()),
                                                std::optional<QString>(QStringLiteral("gate"))}) {
        entry = wrong;
        EXPECT_EQ(frmConnect::open(), nullptr);
        EXPECT_EQ(SingleWindow<frmConnect>::current(), nullptr);
    }
    EXPECT_EQ(prompts.size(), 3);
    EXPECT_EQ(prompts[0], QStringLiteral("Enter password to use this option"));
    EXPECT_TRUE(m_messages.shown.isEmpty());
    // The right entry opens the editor and ConnectionAccess reports access granted.
    entry = QStringLiteral("Gate");
    frmConnect* w = frmConnect::open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ConnectionAccess::granted());
    // The open editor is brought to the front without asking again.
    entry.reset();
    // Five prompts in all: three refused, the right entry, and one more on the second open, whose
    // empty answer still returns the open window.
    EXPECT_EQ(frmConnect::open(), w);
    EXPECT_EQ(prompts.size(), 5);
}

// Open another connection file: pending edits are offered for saving first; a file that
// cannot be read changes nothing.
TEST_F(ConnectEditorTest, OpenAndSaveAsSwitchTheConnectionFile)
{
    addRow(QStringLiteral("pgodbc"), QStringLiteral("here"), QString(), QStringLiteral("u"));
    // Saved first so Connect.XML exists with the record.
    qxShared::Connect().Save();
    QDir(folder()).mkpath(QStringLiteral("Other"));
    // Another connection file with one odbc record on server "there".
    writeText(QStringLiteral("Other/Connect.XML"), "<ConnectionDoc>\r\n<Connect>\r\n<ConnectDLL>odbc</"
                                                   "ConnectDLL>\r\n<ConnectServer>there</ConnectServer>\r\n"
                                                   "</Connect>\r\n</ConnectionDoc>\r\n");
    frmConnect& w = editor();
    UserInput::typeInto(field(w, frmConnect::kUser), QStringLiteral("edited"));
    // Cancel to the save question stops the open: no file dialog is asked and the store keeps its
    // file.
    replies = {MessageService::AnswerCancel};
    answers = {pathOf(QStringLiteral("Other/Connect.XML"))};
    UserInput::trigger(w, "mnuOpen");
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(qxShared::Connect().ConnectFile(), pathOf(QStringLiteral("Connect.XML")));

    // Yes saves the pending edit to the current file before the dialog offers Connect.XML in the
    // program folder.
    replies = {MessageService::AnswerYes};
    UserInput::trigger(w, "mnuOpen");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].filter, QStringLiteral("Quilvex Connection File|Connect.xml"));
    EXPECT_EQ(requests[0].fileName, QStringLiteral("Connect.XML"));
    EXPECT_EQ(requests[0].initDir, folder());
    EXPECT_TRUE(readFile(QStringLiteral("Connect.XML")).contains("edited"));
    EXPECT_EQ(qxShared::Connect().ConnectFile(), pathOf(QStringLiteral("Other/Connect.XML")));
    EXPECT_EQ(field(w, frmConnect::kServer)->text(), QStringLiteral("there"));
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("txtConfigurationFile"))->toolTip(),
              pathOf(QStringLiteral("Other/Connect.XML")));
    // The chosen file is remembered in the System / Connect Database setting.
    EXPECT_EQ(DTReg::GetAppSetting(QStringLiteral("System"), QStringLiteral("Connect Database"), QString()),
              pathOf(QStringLiteral("Other/Connect.XML")));

    // A folder in place of the file cannot be read: message, store and file unchanged.
    QDir(folder()).mkpath(QStringLiteral("Folder.XML"));
    answers = {pathOf(QStringLiteral("Folder.XML"))};
    m_messages.shown.clear();
    UserInput::trigger(w, "mnuOpen");
    // One message; the store keeps the other file's single record.
    EXPECT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(qxShared::Connect().Count(), 1);
    EXPECT_EQ(qxShared::Connect().ConnectFile(), pathOf(QStringLiteral("Other/Connect.XML")));

    // Save As writes to the new file and switches the store to it.
    answers = {pathOf(QStringLiteral("Copy.XML"))};
    UserInput::trigger(w, "mnuSaveAs");
    EXPECT_EQ(qxShared::Connect().ConnectFile(), pathOf(QStringLiteral("Copy.XML")));
    EXPECT_TRUE(readFile(QStringLiteral("Copy.XML")).contains("there"));
    const QFile::Permissions permissions = QFileInfo(pathOf(QStringLiteral("Copy.XML"))).permissions();
    // The copy too is readable by its owner only.
    EXPECT_EQ(permissions & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// The two options are stored in the connection file at once.
TEST_F(ConnectEditorTest, OptionsAreSavedAtOnce)
{
    addRow(QStringLiteral("pgsql"), QStringLiteral("h"), QString());
    // Stored values opposite to the fixture's, so the menu checks show they are read from the
    // store.
    qxShared::Connect().setUserOption(QStringLiteral("Yes"));
    qxShared::Connect().setCaseSensitive(false);
    frmConnect& w = editor();
    QAction* caseSensitive = w.findChild<QAction*>(QStringLiteral("mnuCaseSensitive"));
    QAction* retainUser = w.findChild<QAction*>(QStringLiteral("mnuRetainUser"));
    EXPECT_FALSE(caseSensitive->isChecked());
    EXPECT_TRUE(retainUser->isChecked());
    // Each toggle flips the store's option and writes the file at once.
    UserInput::trigger(w, "mnuCaseSensitive");
    EXPECT_TRUE(qxShared::Connect().CaseSensitive());
    EXPECT_TRUE(readFile(QStringLiteral("Connect.XML")).contains("<CaseSensitive>Yes</CaseSensitive>"));
    UserInput::trigger(w, "mnuRetainUser");
    EXPECT_EQ(qxShared::Connect().UserOption(), QStringLiteral("No"));
    EXPECT_TRUE(readFile(QStringLiteral("Connect.XML")).contains("<UserOption>No</UserOption>"));
    // The options never make the record dirty, so Save stays hidden.
    EXPECT_FALSE(saveShown(w));
}

// Insert new entry adds the connections a report needs that the store lacks, and shows the last.
TEST_F(ConnectEditorTest, InsertNewEntryAddsTheMissingLogonsOfAReport)
{
    QDir(folder()).mkpath(QStringLiteral("Reports"));
    QDir(folder()).mkpath(QStringLiteral("Data"));
    // The sample report and its database copied into the test folder.
    for (const char* name : {"Reports/CustomerOrders.rpt", "Data/sample.db"})
        QFile::copy(QStringLiteral(QX_SOURCE_DIR "/sample/") + QLatin1String(name),
                    pathOf(QLatin1String(name)));
    // One existing record; the insert must add at least one more.
    addRow(QStringLiteral("odbc"), QStringLiteral("QxSampleData"), QString(), QStringLiteral("u"),
           QStringLiteral("p"));
    // The last report setting names a file that does not exist, so the dialog starts in the
    // program folder.
    DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report"),
                          pathOf(QStringLiteral("Reports/Gone.rpt")));
    frmConnect& w = editor();

    // The dialog's answer uses backslashes and a different letter case; the report is still found.
    answers = {QStringLiteral("Reports\\CUSTOMERORDERS.rpt")};
    UserInput::trigger(w, "mnuInsertNewEntry");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].filter, QStringLiteral("Crystal Report (*.rpt)|*.rpt|"));
    EXPECT_EQ(requests[0].initDir, folder()); // the last report is gone
    const int16_t count = qxShared::Connect().Count();
    ASSERT_GT(count, 1);
    // The last record is shown and selected, its tree key xmlConnect followed by its index.
    EXPECT_EQ(shownRecord(w), count - 1);
    EXPECT_EQ(position(w), QStringLiteral("Record %1 of %1").arg(count));
    EXPECT_EQ(row(count - 1)[4], QString()); // added with an empty password
    EXPECT_EQ(tree(w)->currentItem()->data(0, Qt::UserRole).toString(),
              QStringLiteral("xmlConnect%1").arg(count - 1));
    // The added record is in the file at once.
    EXPECT_TRUE(readFile(QStringLiteral("Connect.XML")).contains(row(count - 1)[0].toUtf8()));

    // The same report again adds nothing and shows the last record.
    answers = {pathOf(QStringLiteral("Reports/CustomerOrders.rpt"))};
    // Starting from the first record shows the insert moves to the last even when it adds nothing.
    UserInput::clickButton(&w, "cmdFirst");
    UserInput::trigger(w, "mnuInsertNewEntry");
    EXPECT_EQ(qxShared::Connect().Count(), count);
    EXPECT_EQ(shownRecord(w), count - 1);

    // A file that is no report: the engine's message, nothing added.
    writeText(QStringLiteral("Reports/Bad.rpt"), "not a report");
    m_messages.shown.clear();
    // Called directly, without the file dialog.
    w.AddEntriesFromReport(pathOf(QStringLiteral("Reports/Bad.rpt")));
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Database Connections"));
    EXPECT_TRUE(m_messages.shown[0].text.startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(qxShared::Connect().Count(), count);
}

// Insert new entry with a connection file that cannot be written: the new records show, and the
// window says once that they were not saved, naming the file.
TEST_F(ConnectEditorTest, InsertNewEntryThatCannotBeSavedSaysSo)
{
    // Set only in the child run started below; there the folder cannot be written.
    const QString childFolder = qEnvironmentVariable("QX_READONLY_CONNECT_FOLDER");
    if (!childFolder.isEmpty()) {
        // Both the program folder and the connection file point into that folder.
        ProgramFolder::setPath(childFolder);
        qxShared::Connect().setConnectFile(childFolder + QStringLiteral("/Connect.XML"));
        addRow(QStringLiteral("odbc"), QStringLiteral("QxSampleData"), QString(), QStringLiteral("u"),
               QStringLiteral("p"));
        frmConnect& w = editor();
        // Ctrl+N reaches the editor's shortcut only while it is the active window.
        QApplication::setActiveWindow(&w);
        answers = {QStringLiteral("Reports/CustomerOrders.rpt")};
        // Ctrl+N raises the same report dialog as Insert new entry.
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(requests.size(), 1);
        const int16_t count = qxShared::Connect().Count();
        ASSERT_GT(count, 1);
        // Exactly one box, titled Not Saved and naming the file.
        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Not Saved"));
        EXPECT_TRUE(m_messages.shown[0].text.contains(childFolder + QStringLiteral("/Connect.XML")))
            << m_messages.shown[0].text.toStdString();
        EXPECT_EQ(position(w), QStringLiteral("Record %1 of %1").arg(count));
        // The records are in the store and on screen, but no file was created.
        EXPECT_FALSE(QFile::exists(childFolder + QStringLiteral("/Connect.XML")));
        // The child run ends here.
        return;
    }
    // The report is put in place, then the folder's permissions give write access to the owner
    // alone.
    QDir(folder()).mkpath(QStringLiteral("Reports"));
    QFile::copy(QStringLiteral(QX_SOURCE_DIR "/sample/Reports/CustomerOrders.rpt"),
                pathOf(QStringLiteral("Reports/CustomerOrders.rpt")));
    QFile(folder()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                   QFile::ExeOther);
    // The child runs this test again with the folder in QX_READONLY_CONNECT_FOLDER and takes the
    // branch above.
    runInChild({{QStringLiteral("QX_READONLY_CONNECT_FOLDER"), folder()}});
    // Nothing was written by the child.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Connect.XML"))));
}

// A report whose new connections do not all fit the store adds none of them: the message the
// full store gives, the store and its file as they were. With room for all, all are added.
TEST_F(ConnectEditorTest, InsertNewEntryAddsAllOfAReportsConnectionsOrNone)
{
    QDir(folder()).mkpath(QStringLiteral("Reports"));
    QDir(folder()).mkpath(QStringLiteral("Data"));
    // The same sample database under two names, so the report's two connections differ by
    // database.
    for (const char* name : {"Data/sample.db", "Data/other.db"})
        QFile::copy(QStringLiteral(QX_SOURCE_DIR "/sample/Data/sample.db"), pathOf(QLatin1String(name)));
    // A table element with dll odbc, a SQLite connection string and the given database.
    const auto table = [](const char* name, const char* database) {
        return QByteArray("<Table name=\"") + name + "\" dll=\"odbc\" location=\"" + name + "\">\n" +
               "<Property name=\"Connection String\">Driver=SQLite3;StepAPI=1</Property>\n" +
               "<Property name=\"Database\">" + database + "</Property>\n</Table>\n";
    };
    // Two new connections: one of the report, one of its subreport.
    writeText(QStringLiteral("Reports/Two.rpt"),
              "<?xml version=\"1.0\"?>\n<QuilvexReport version=\"2\">\n<Title>Two</Title>\n" +
                  table("Customers", "../Data/sample.db") +
                  "<Query><Field name=\"Name\" source=\"Customers.Name\"/></Query>\n"
                  "<Section name=\"Report Footer\">\n<Subreport name=\"Orders\">\n"
                  "<QuilvexReport version=\"2\">\n<Title>Orders</Title>\n" +
                  table("Orders", "../Data/other.db") +
                  "<Query><Field name=\"OrderID\" source=\"Orders.OrderID\"/></Query>\n"
                  "</QuilvexReport>\n</Subreport>\n</Section>\n</QuilvexReport>\n");
    // A connection file with room for one more row.
    for (int i = 0; i < clsConnect::kMaxRows - 1; ++i)
        addRow(QStringLiteral("pgodbc"), QStringLiteral("s%1").arg(i), QStringLiteral("db"));
    // Saved and reloaded so the editor opens on the store as read from the file, and nearlyFull
    // keeps its exact bytes.
    qxShared::Connect().Save();
    qxShared::Connect().Clear();
    qxShared::Connect().Load(pathOf(QStringLiteral("Connect.XML")));
    const QByteArray nearlyFull = readFile(QStringLiteral("Connect.XML"));
    frmConnect& w = editor();

    // Two new connections with one free row: none is added, the store-full message shows, and
    // neither store nor file changes.
    answers = {QStringLiteral("Reports/Two.rpt")};
    UserInput::trigger(w, "mnuInsertNewEntry");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Database Connections"));
    EXPECT_EQ(m_messages.shown[0].text, ConnectionRecords::storeFullMessage());
    EXPECT_EQ(qxShared::Connect().Count(), clsConnect::kMaxRows - 1);
    EXPECT_EQ(readFile(QStringLiteral("Connect.XML")), nearlyFull);
    // The editor stays on record 1.
    EXPECT_EQ(position(w), QStringLiteral("Record 1 of %1").arg(clsConnect::kMaxRows - 1));

    // One row deleted: both fit, and both are added and saved.
    replies = {MessageService::AnswerYes};
    // Deleting the current record frees a second row.
    UserInput::trigger(w, "mnuDeleteEntry");
    answers = {QStringLiteral("Reports/Two.rpt")};
    UserInput::trigger(w, "mnuInsertNewEntry");
    ASSERT_EQ(qxShared::Connect().Count(), clsConnect::kMaxRows);
    // The two new rows come last, report before subreport, with only driver and database set.
    EXPECT_EQ(row(clsConnect::kMaxRows - 2), QStringList({"odbc", "", "../Data/sample.db", "", ""}));
    EXPECT_EQ(row(clsConnect::kMaxRows - 1), QStringList({"odbc", "", "../Data/other.db", "", ""}));
    EXPECT_TRUE(readFile(QStringLiteral("Connect.XML")).contains("../Data/other.db"));
    EXPECT_EQ(position(w), QStringLiteral("Record %1 of %1").arg(clsConnect::kMaxRows));
}

// The logon the editor saves is the one the next run uses.
TEST_F(ConnectEditorTest, TheNextRunUsesTheLogonSavedInTheEditor)
{
    const PostgresTestServer pg;
    // Without the server the test cannot run.
    ASSERT_FALSE(pg.host.isEmpty()) << "the PostgreSQL test server is not running (scripts/services.sh)";
    QString error;
    ASSERT_TRUE(
        pg.run({QStringLiteral("DROP TABLE IF EXISTS connect_editor_orders"),
                QStringLiteral("CREATE TABLE connect_editor_orders (id integer, region text)"),
                QStringLiteral("INSERT INTO connect_editor_orders VALUES (1, 'North'), (2, 'South')")},
               &error))
        << error.toStdString();
    // A report with one table, built by reportTable for the server's table and user, selecting the
    // region column.
    const QString report =
        QStringLiteral("<?xml version=\"1.0\"?>\n<QuilvexReport version=\"2\">\n  <Title>PG</Title>\n") +
        pg.reportTable(QStringLiteral("Orders"), QStringLiteral("connect_editor_orders"), pg.user) +
        QStringLiteral("  <Query from=\"Orders\">\n    <Field name=\"Region\" source=\"Orders.region\"/>\n"
                       "  </Query>\n</QuilvexReport>\n");
    writeText(QStringLiteral("Reports/Pg.rpt"), report.toUtf8());
    for (const char* name : {"Out", "Web", "SMTP"})
        QDir(folder()).mkpath(QLatin1String(name));
    // One job writing the report as a CSV file to Out/pg.csv.
    clsSchedule& s = qxShared::Schedule();
    emptySchedule(s);
    s.setSSMTPServer(QString());
    s.AddNew();
    const QString id = s.ReportID();
    s.setName(QStringLiteral("Pg"));
    s.setFile(pathOf(QStringLiteral("Reports/Pg.rpt")));
    currentJob(s).setDest(QStringLiteral("D"));
    currentJob(s).setOutputFormat(QStringLiteral("CSV File"));
    currentJob(s).setLocation(pathOf(QStringLiteral("Out/pg.csv")));
    // Map store emptied so the run uses the connection records alone.
    qxShared::Map().Clear();
    // The record starts with a wrong password; the loop saves a second wrong one, then the right
    // one.
    addRow(QStringLiteral("pgodbc"), pg.host, pg.database, pg.user, QStringLiteral("wrong"));
    qxShared::Connect().Save();
    frmConnect& w = editor();

    // Runs the job as a fresh start would and returns the log lines it wrote.
    const auto runAndLog = [&] {
        QFile::remove(pathOf(QStringLiteral("QuilvexLog.XML")));
        QFile::remove(pathOf(QStringLiteral("Out/pg.csv")));
        OdbcPool::closeAll();
        // A fresh start reads the saved connection file.
        qxShared::Connect().Clear();
        qxShared::Connect().Load(pathOf(QStringLiteral("Connect.XML")));
        basQuilvex7::RunScheduleItem(id);
        clsLog& log = qxShared::Log();
        log.Clear();
        log.Load(pathOf(QStringLiteral("QuilvexLog.XML")));
        QStringList texts;
        for (int16_t i = 0; i < log.Count(); ++i) {
            log.Locate(i);
            texts.append(log.LogText());
        }
        return texts;
    };
    // A wrong password logs a connection failure and writes no output; the right one writes the
    // CSV holding the table's rows.
    for (const QString& password : {QStringLiteral("still wrong"), pg.password}) {
        SCOPED_TRACE(password == pg.password ? "right password" : "wrong password");
        UserInput::typeInto(field(w, frmConnect::kPassword), password);
        UserInput::typeInto(field(w, frmConnect::kConfirm), password);
        UserInput::clickButton(&w, "cmdSave");
        // Saving through the button must have stored the record before the run reads the file.
        ASSERT_FALSE(saveShown(w));
        // The password never appears in plain text in the file.
        EXPECT_FALSE(readFile(QStringLiteral("Connect.XML")).contains(password.toUtf8()));
        const QStringList log = runAndLog();
        ASSERT_FALSE(log.isEmpty());
        if (password == pg.password) {
            EXPECT_EQ(log, QStringList{QStringLiteral("Pg: Successful output to ") +
                                       pathOf(QStringLiteral("Out/pg.csv"))});
            EXPECT_TRUE(readFile(QStringLiteral("Out/pg.csv")).contains("South"));
        } else {
            EXPECT_EQ(log[0], QStringLiteral("Pg: Cannot connect to Orders"));
            EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Out/pg.csv"))));
        }
        // No log line may show the password.
        for (const QString& line : log)
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
}

} // namespace
