/*
 * Checks the main window's menus against a fixed tree of object names, captions, check marks and
 * shortcuts in display order, then checks that the visible mnu actions are enabled, that windows
 * open from their menus by keyboard, and that each menu path the README names leads to a leaf
 * entry. Each QAction is turned into one comparable string, and a menu into the list of those
 * strings, so every expectation is a plain QStringList. The keyboard test activates the main
 * window and waits for it before each Alt sequence, because menu bar mnemonics only reach the
 * active window.
 */
#include "CommandsFixture.h"

#include "ui/main/frmAbout.h"
#include "ui/main/frmTextView.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// One entry of the tree: object name, caption, shortcut; "-" captions are separators, a caption
// starting with ">" a submenu, "[x]" a check mark.
struct Entry
{
    const char* name;
    const char* caption;
    const char* shortcut = "";
};

// Builds "name caption": a submenu's caption gets a leading ">", a checkable action a trailing "
// [x]", and a non-empty shortcut comes last. The mnemonic ampersand is kept, so the File menu's
// Save action gives "mnuSaveSchedule &Save Ctrl+S".
QString describe(QAction* a)
{
    // A separator has no caption worth comparing, so it is reduced to "name -" before any other
    // property is read.
    if (a->isSeparator())
        return a->objectName() + QStringLiteral(" -");
    QString text = a->objectName() + u' ' + (a->menu() ? QStringLiteral(">") : QString()) + a->text();
    // Only checkability is recorded, not the checked state, so the tree matches whether AutoRun or
    // a sort entry is currently ticked or not.
    if (a->isCheckable())
        text += QStringLiteral(" [x]");
    // QKeySequence::toString uses the portable form, so the shortcut reads like "Ctrl+O" on every
    // platform.
    if (!a->shortcut().isEmpty())
        text += u' ' + a->shortcut().toString();
    return text;
}

// Covers only the menu's own actions, so a submenu is one ">" entry here and its contents are
// compared by a separate call on that submenu.
QStringList entriesOf(QMenu* menu)
{
    QStringList list;
    for (QAction* a : menu->actions())
        list << describe(a);
    return list;
}

} // namespace

TEST_F(CommandsTest, MenuTreeInDisplayOrder)
{
    frmMain& w = windowWith({"1"});
    QStringList top;
    for (QAction* a : w.menuBar()->actions())
        top << describe(a);
    // Captions with "&" carry an Alt mnemonic; Edit and Collection have none, so they cannot be
    // opened by Alt plus a letter.
    EXPECT_EQ(top, (QStringList{"mnuFile >&File", "mnuSchedule >&Insert", "mnuEdit >Edit", "mnuView >&View",
                                "mnuCollection >Collection", "mnuListMenu >&List", "mnuServer >&Schedule",
                                "mnuTools >&Tools", "mnuWindow >&Window", "mnuHelp >&Help"}));
    // findChild searches the whole object tree under the window, so nested menus such as
    // mnuSettings and mnuSort are found without walking down from the menu bar.
    const auto menu = [&w](const char* name) { return w.findChild<QMenu*>(QLatin1String(name)); };
    EXPECT_EQ(entriesOf(menu("mnuFile")), (QStringList{"mnuSettings >&Settings", "mnuFileline -",
                                                       "mnuSaveSchedule &Save Ctrl+S", "mnuExit E&xit"}));
    EXPECT_EQ(entriesOf(menu("mnuSettings")),
              (QStringList{"mnuAutoRun AutoRun [x]", "mnuBackup Backup", "mnuBusCal &Business Calendar",
                           "mnuConnection Database &Connection", "mnuDomains Domain Shortcuts",
                           "mnuDates &Dynamic Dates", "mnuEncryptDB Encrypt DB Password [x]",
                           "mnuExportFormat &Export Format", "mnuLogSettings &Log File",
                           "mnuSMTPSettings &SMTP Server", "mnuTableMapping &Table Mapping",
                           "mnuPrinterSettings &Output"}));
    EXPECT_EQ(entriesOf(menu("mnuSchedule")), (QStringList{"mnuNewReport Insert Item into Schedule",
                                                           "mnuNewFolder Insert Report Folder into Schedule",
                                                           "mnuDuplicate Create Duplicate Schedule Item"}));
    EXPECT_EQ(entriesOf(menu("mnuEdit")),
              (QStringList{"mnuModifyReport Edit &Schedule Item", "mnuPList Edit &Parameter Values",
                           "mnuMultiRun Edit &MultiRun", "mnupackBar -",
                           "mnuDeleteReport &Remove Item from Schedule", "mnuAdvance Advance the schedule",
                           "mnuFileline2 -", "mnuReplace &Find and Replace"}));
    EXPECT_EQ(entriesOf(menu("mnuView")),
              (QStringList{"mnuSort >&Sort", "mnuServerBar -", "mnuViewLog View &Report Log",
                           "mnuViewSMTP View SMTP log", "mnuBrowse &View Report Now Ctrl+O"}));
    EXPECT_EQ(entriesOf(menu("mnuSort")),
              (QStringList{"mnuSortDate by &Next Run Date [x]", "mnuSortPrev by &Previous Run Date [x]",
                           "mnuSortDesc by &Desc [x]", "mnuSortDest by Destina&tion [x]",
                           "mnuSortFile by &FileName [x]", "mnuSortOrig &Schedule ID [x]"}));
    EXPECT_EQ(entriesOf(menu("mnuCollection")),
              (QStringList{"mnuNewPack &New Collection", "mnuEditPack &Edit Collection"}));
    EXPECT_EQ(entriesOf(menu("mnuListMenu")), (QStringList{"mnuNewList &New List", "mnuEditList &Edit List",
                                                           "mnuDelList &Delete List File"}));
    EXPECT_EQ(entriesOf(menu("mnuServer")),
              (QStringList{"mnuStartSchedule Start Schedule", "mnuStopSchedule Stop Schedule",
                           "mnuSetTimer Set Schedule Start/Finish"}));
    EXPECT_EQ(entriesOf(menu("mnuTools")),
              (QStringList{"mnuRunNow &Run Report Now", "mnuTestConnection &Test the Database Connection"}));
    EXPECT_EQ(entriesOf(menu("mnuHelp")),
              (QStringList{"mnuHelpFile QuilvexMANAGER Help", "mnuKnowledge &Knowledgebase", "mnuHelpBar0 -",
                           "mnuOnLineHelp Send Help Message", "mnuSendXML Send XML Files",
                           "mnuSendConnectDB Send Connection Details", "mnuHelpBar -",
                           "mnuAbout &About QuilvexMANAGER"}));
    // The Window menu is compared only by its number of entries, against the window's own
    // constant, not caption by caption.
    EXPECT_EQ(menu("mnuWindow")->actions().size(), frmMain::kWindowEntries);

    // Every entry works.
    for (QAction* a : w.findChildren<QAction*>()) {
        // findChildren reaches the actions of every submenu, so this covers the whole tree.
        // Separators, hidden actions and Start/Stop Schedule are left out of the enabled check.
        if (a->objectName().startsWith(QStringLiteral("mnu")) && !a->isSeparator() && a->isVisible() &&
            a->objectName() != QLatin1String("mnuStartSchedule") &&
            a->objectName() != QLatin1String("mnuStopSchedule")) {
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        }
    }
}

TEST_F(CommandsTest, WindowsOpenFromTheirMenusByKeyboard)
{
    writeText(QStringLiteral("notes.txt"), "notes");
    frmMain& w = windowWith({"1"});
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    QTest::keyClick(&w, Qt::Key_H, Qt::AltModifier);
    QMenu* help = w.findChild<QMenu*>(QStringLiteral("mnuHelp"));
    // The menu pops up asynchronously after Alt+H; qWaitFor polls until it is visible or its
    // default timeout ends.
    ASSERT_TRUE(QTest::qWaitFor([help] { return help->isVisible(); }));
    // "A" is the mnemonic of "&About QuilvexMANAGER" in the Help menu.
    QTest::keyClick(help, Qt::Key_A);
    ASSERT_NE(SingleWindow<frmAbout>::current(), nullptr);
    SingleWindow<frmAbout>::current()->close();
    // Flushing deferred deletes removes the closed About window before the next step reactivates
    // the main window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The file is set before the menu opens so that View Report Now's dialog returns it at once.
    pick(pathOf(QStringLiteral("notes.txt")));
    QTest::keyClick(&w, Qt::Key_V, Qt::AltModifier);
    QMenu* view = w.findChild<QMenu*>(QStringLiteral("mnuView"));
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    // Only "&View Report Now" has V as its mnemonic; "View SMTP log" starts with V but has no
    // mnemonic, so this press opens the report viewer.
    QTest::keyClick(view, Qt::Key_V);
    ASSERT_NE(textView(), nullptr);
    EXPECT_EQ(textView()->EditFile, pathOf(QStringLiteral("notes.txt")));
    textView()->close();

    // The SMTP log by arrows: View, down to its entry.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    // Setting the active action puts the highlight where arrow keys would leave it; Return then
    // triggers that entry.
    view->setActiveAction(w.findChild<QAction*>(QStringLiteral("mnuViewSMTP")));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_NE(textView(), nullptr);
    // The suffix is compared without regard to case, so a log file named SMTP.LOG would match too.
    EXPECT_TRUE(textView()->EditFile.endsWith(QStringLiteral("SMTP.Log"), Qt::CaseInsensitive));
}

// The menu paths the README names: each leads to an entry of the main window's menus, and the
// README names no other (a path it gains must be added here, and so checked).
TEST_F(CommandsTest, ReadmeMenuPathsLeadToMenuEntries)
{
    // Each path is searched for in the README and then cut out of it, so anything still containing
    // " > " afterwards is a path this list does not name.
    const QStringList paths{
        QStringLiteral("Insert > Insert Item into Schedule"),  QStringLiteral("Edit > Edit Schedule Item"),
        QStringLiteral("File > Settings > Dynamic Dates"),     QStringLiteral("File > Settings > Backup"),
        QStringLiteral("File > Settings > Business Calendar"), QStringLiteral("Help > Send XML Files")};
    QFile readme(QStringLiteral(QX_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // simplified() joins lines and collapses runs of whitespace, so a path that wraps onto a new
    // line in the README still matches.
    QString text = QString::fromUtf8(readme.readAll()).simplified();

    frmMain& w = windowWith({"1"});
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(text.contains(path));
        // Removing the path here is what lets the final check detect extra paths.
        text.replace(path, QString());
        // The walk starts at the menu bar's top-level actions and descends one level per caption.
        QList<QAction*> entries = w.menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& caption : path.split(QStringLiteral(" > "))) {
            found = nullptr;
            for (QAction* a : entries) {
                // Ampersands are removed before comparing, so "&Insert" matches "Insert". If two
                // actions match, the last one wins.
                if (a->text().remove(u'&') == caption)
                    found = a;
            }
            ASSERT_NE(found, nullptr) << caption.toStdString();
            // After a leaf the list becomes empty, so a further caption finds nothing and the
            // assertion above fails.
            entries = found->menu() ? found->menu()->actions() : QList<QAction*>{};
        }
        // A path must end at an entry that does something, not at a submenu like "File >
        // Settings".
        EXPECT_EQ(found->menu(), nullptr) << "the path ends at a submenu";
    }
    // Catches a menu path added to the README without being added to the list above.
    EXPECT_FALSE(text.contains(QStringLiteral(" > "))) << "a menu path the table does not name";
}
