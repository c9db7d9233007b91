/*
 * Edits the shared connection store one record at a time: six fields, a tree of records grouped by
 * driver, navigation buttons, and menus to open or save the store file, add the connections a
 * report needs, and switch store options. ShowRecord moves the store to a record and fills the
 * fields with m_filling set. Field edits then reach onFieldChanged, which marks the record changed
 * and shows Save and Cancel. SaveRecord writes the fields back to the store and saves it. Every
 * move to another record, file or close goes through ConfirmSaveChanges first. The database value
 * lives in m_database and is shown shortened whenever its field lacks focus.
 */
#include "ui/editors/frmConnect.h"

#include "store/SharedStores.h"
#include "engine/Connect9.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/SettingKeys.h"
#include "core/QxError.h"
#include "store/clsConnect.h"
#include "ui/CommonDialog.h"
#include "ui/WindowSupport.h"
#include "ui/ConnectionAccess.h"
#include "store/ConnectionRecords.h"
#include "ui/editors/EditorMenus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Database Connection Information");
const QString kSettingsSection = QStringLiteral("ConnectionProperties");
const QString kProductName = QStringLiteral("QuilvexMANAGER");
// Each filter is a description and a file pattern separated by a bar, as the shared dialog takes
// them.
const QString kConnectionFilter = QStringLiteral("Quilvex Connection File|Connect.xml");
const QString kReportFilter = QStringLiteral("Crystal Report (*.rpt)|*.rpt|");
const QString kMessagesTitle = QStringLiteral("Database Connections");
constexpr int kClientWidthTwips = 9720;
constexpr int kClientHeightTwips = 4065;
constexpr int kTreeWidthTwips = 3135;
constexpr int kWideFieldTwips = 4335;
constexpr int kNarrowFieldTwips = 2055;
constexpr int kFitMarginPixels = 10;
// Top-level tree items hold their driver string under this role; child items hold the record key
// from ConnectionRecords::recordKey.
constexpr int kKeyRole = Qt::UserRole;

// Captions in field order; the loop below indexes them by the same field constants used for
// m_txtField.
const char* const kCaptions[] = {"Database Driver", "Server",   "Database",
                                 "Database User",   "Password", "Confirm Password"};

} // namespace

frmConnect::frmConnect(QWidget* parent)
    : QxMainWindow(parent, kSettingsSection), m_txtConfigurationFile(new QLineEdit),
      m_tvRecords(new QTreeWidget), m_fraConnectionInfo(new QGroupBox), m_lblNoRecordsWarning(new QLabel),
      m_cmdSave(new QPushButton(QStringLiteral("Save"))),
      m_cmdCancel(new QPushButton(QStringLiteral("Cancel"))),
      m_cmdFirst(new QPushButton(QStringLiteral("<<"))), m_cmdPrevious(new QPushButton(QStringLiteral("<"))),
      m_cmdNext(new QPushButton(QStringLiteral(">"))), m_cmdLast(new QPushButton(QStringLiteral(">>"))),
      m_lblRecordPosition(new QLabel)
{
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(kCaption);

    auto* central = new QWidget(this);
    auto* layout = new QGridLayout(central);
    auto* lblUsingConfigFile = new QLabel(QStringLiteral("Using configuration file:"));
    lblUsingConfigFile->setObjectName(QStringLiteral("lblUsingConfigFile"));
    m_txtConfigurationFile->setObjectName(QStringLiteral("txtConfigurationFile"));
    m_txtConfigurationFile->setReadOnly(true);
    layout->addWidget(lblUsingConfigFile, 0, 0, 1, 2);
    layout->addWidget(m_txtConfigurationFile, 1, 0, 1, 2);

    m_tvRecords->setObjectName(QStringLiteral("tvRecords"));
    m_tvRecords->setHeaderHidden(true);
    m_tvRecords->setMinimumWidth(pixels(kTreeWidthTwips));
    layout->addWidget(m_tvRecords, 2, 0);

    m_fraConnectionInfo->setObjectName(QStringLiteral("fraConnectionInfo"));
    auto* fields = new QGridLayout(m_fraConnectionInfo);
    // Fields up to the database are wide and span two grid columns. The later ones are narrow and
    // take one column, which leaves column 2 free for Save and Cancel on the password and confirm
    // rows.
    for (int i = 0; i < kFieldCount; ++i) {
        auto* caption = new QLabel(QLatin1String(kCaptions[i]));
        caption->setObjectName(QStringLiteral("lblCaption_%1").arg(i));
        m_txtField[i] = new QLineEdit;
        m_txtField[i]->setObjectName(QStringLiteral("txtField_%1").arg(i));
        const int width = pixels(i <= kDatabase ? kWideFieldTwips : kNarrowFieldTwips);
        m_txtField[i]->setMinimumWidth(width);
        caption->setBuddy(m_txtField[i]);
        fields->addWidget(caption, i, 0);
        fields->addWidget(m_txtField[i], i, 1, 1, i <= kDatabase ? 2 : 1);
        // The filter lets eventFilter react to focus changes: it selects all text and switches the
        // database field between full and shortened text.
        m_txtField[i]->installEventFilter(this);
        // Each lambda captures its own index, so onFieldChanged knows which field changed.
        connect(m_txtField[i], &QLineEdit::textChanged, this, [this, i] { onFieldChanged(i); });
    }
    for (int i : {int(kPassword), int(kConfirm)}) {
        m_txtField[i]->setEchoMode(QLineEdit::Password);
        m_txtField[i]->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    }
    m_cmdSave->setObjectName(QStringLiteral("cmdSave"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    fields->addWidget(m_cmdSave, kPassword, 2);
    fields->addWidget(m_cmdCancel, kConfirm, 2);
    m_cmdSave->hide();
    m_cmdCancel->hide();

    m_lblNoRecordsWarning->setObjectName(QStringLiteral("lblNoRecordsWarning"));
    m_lblNoRecordsWarning->setText(QStringLiteral("No configuration settings were found in this file!"));
    m_lblNoRecordsWarning->setAlignment(Qt::AlignCenter);
    // The record frame and the no-records warning share one grid cell; ShowRecord shows exactly
    // one of them.
    layout->addWidget(m_fraConnectionInfo, 2, 1);
    layout->addWidget(m_lblNoRecordsWarning, 2, 1);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(0, 1);

    auto* navigation = new QHBoxLayout;
    m_cmdFirst->setObjectName(QStringLiteral("cmdFirst"));
    m_cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    m_lblRecordPosition->setObjectName(QStringLiteral("lblRecordPosition"));
    m_cmdNext->setObjectName(QStringLiteral("cmdNext"));
    m_cmdLast->setObjectName(QStringLiteral("cmdLast"));
    m_lblRecordPosition->setAlignment(Qt::AlignCenter);
    navigation->addWidget(m_cmdFirst);
    navigation->addWidget(m_cmdPrevious);
    navigation->addWidget(m_lblRecordPosition, 1);
    navigation->addWidget(m_cmdNext);
    navigation->addWidget(m_cmdLast);
    layout->addLayout(navigation, 3, 0, 1, 2);
    // Previous and Next stay off until ShowRecord sets them from the record position.
    m_cmdPrevious->setEnabled(false);
    m_cmdNext->setEnabled(false);
    setCentralWidget(central);

    // Tab order: the path, the tree, the six fields, Save, Cancel, then the record buttons.
    chainTabOrder({m_txtConfigurationFile, m_tvRecords, m_txtField[0], m_txtField[1], m_txtField[2],
                   m_txtField[3], m_txtField[4], m_txtField[5], m_cmdSave, m_cmdCancel, m_cmdFirst,
                   m_cmdPrevious, m_cmdNext, m_cmdLast});

    connect(m_cmdSave, &QPushButton::clicked, this, &frmConnect::cmdSave_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmConnect::cmdCancel_Click);
    connect(m_cmdFirst, &QPushButton::clicked, this, &frmConnect::cmdFirst_Click);
    connect(m_cmdPrevious, &QPushButton::clicked, this, &frmConnect::cmdPrevious_Click);
    connect(m_cmdNext, &QPushButton::clicked, this, &frmConnect::cmdNext_Click);
    connect(m_cmdLast, &QPushButton::clicked, this, &frmConnect::cmdLast_Click);
    connect(m_tvRecords, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { onTreeClicked(item); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Menus are built before ShowRecord and the checks below, because both use the menu actions
    // that buildMenus creates.
    buildMenus();

    // Load: the rows already in memory, the first record shown.
    setFirstSize(kClientWidthTwips, kClientHeightTwips);
    restorePlace();
    showConnectFile();
    FillTree();
    // Set before ShowRecord, because an empty store makes ShowRecord return without touching
    // m_current.
    m_current = 0;
    ShowRecord(0);
    const clsConnect& store = qxShared::Connect();
    // Only the exact text "Yes" checks the item; any other option value leaves it unchecked.
    m_mnuRetainUser->setChecked(store.UserOption() == u"Yes");
    m_mnuCaseSensitive->setChecked(store.CaseSensitive());
}

void frmConnect::buildMenus()
{
    const auto add = [](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {}) {
        return menuItem(menu, name, caption, key);
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(add(file, "mnuOpen", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, &frmConnect::mnuOpen_Click);
    m_mnuSave = add(file, "mnuSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_mnuSave, &QAction::triggered, this, &frmConnect::mnuSave_Click);
    m_mnuSaveAs = add(file, "mnuSaveAs", QStringLiteral("Save &As..."), QKeySequence(Qt::Key_F12));
    connect(m_mnuSaveAs, &QAction::triggered, this, &frmConnect::mnuSaveAs_Click);
    file->addSeparator();
    connect(add(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    connect(add(edit, "mnuInsertNewEntry", QStringLiteral("Insert &new entry"),
                QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, &frmConnect::mnuInsertNewEntry_Click);
    m_mnuDeleteEntry = add(edit, "mnuDeleteEntry", QStringLiteral("&Delete entry"),
                           QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    connect(m_mnuDeleteEntry, &QAction::triggered, this, &frmConnect::mnuDeleteEntry_Click);
    edit->addSeparator();
    m_mnuCaseSensitive = add(edit, "mnuCaseSensitive", QStringLiteral("Case Sensitive"));
    m_mnuCaseSensitive->setCheckable(true);
    connect(m_mnuCaseSensitive, &QAction::triggered, this, &frmConnect::mnuCaseSensitive_Click);
    m_mnuRetainUser = add(edit, "mnuRetainUser", QStringLiteral("Retain Report User"));
    m_mnuRetainUser->setCheckable(true);
    connect(m_mnuRetainUser, &QAction::triggered, this, &frmConnect::mnuRetainUser_Click);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(add(help, "mnuHelpFile", QStringLiteral("QuilvexCONNECT Help")), &QAction::triggered, this,
            &frmConnect::mnuHelpFile_Click);
    connect(add(help, "mnuKnowledgebase", QStringLiteral("Knowledgebase")), &QAction::triggered, this,
            &frmConnect::mnuKnowledgebase_Click);
    help->addSeparator();
    // Opens the About window only when setAboutOpener has supplied an opener; otherwise the item
    // does nothing.
    connect(add(help, "mnuAbout", QStringLiteral("About ") + kProductName), &QAction::triggered, this, [] {
        if (s_openAbout)
            s_openAbout();
    });
    // Record commands start disabled; ShowRecord enables them once a record is shown.
    setRecordCommandsEnabled(false);
}

// Keeps a single window. An existing one is brought forward without asking for access again. A new
// one is created only when the caller already has access or ConnectionAccess grants it, and
// nullptr means access was refused.
frmConnect* frmConnect::open(QWidget* parent, bool accessGranted)
{
    if (frmConnect* window = SingleWindow<frmConnect>::current()) {
        SingleWindow<frmConnect>::show();
        return window;
    }
    if (!accessGranted && !ConnectionAccess::granted(parent))
        return nullptr;
    return &SingleWindow<frmConnect>::show();
}

void frmConnect::setAboutOpener(std::function<void()> opener)
{
    s_openAbout = std::move(opener);
}

QString frmConnect::FitText(const QString& text, const QWidget* box, int width) const
{
    // Cuts out the middle of text too wide for the given pixel width, so both the start and the
    // end of a long path stay visible. A negative width is treated as 0.
    return box->fontMetrics().elidedText(text, Qt::ElideMiddle, qMax(width, 0));
}

void frmConnect::showConnectFile()
{
    const QString path = qxShared::Connect().ConnectFile();
    m_txtConfigurationFile->setText(FitText(path, m_txtConfigurationFile, m_txtConfigurationFile->width()));
    // The box may show a shortened path, so the full one is in the tooltip. resizeEvent calls this
    // again because the fitting width changes.
    m_txtConfigurationFile->setToolTip(path);
}

void frmConnect::setRecordCommandsEnabled(bool enabled)
{
    m_mnuSave->setEnabled(enabled);
    m_mnuSaveAs->setEnabled(enabled);
    m_mnuDeleteEntry->setEnabled(enabled);
}

// Walks the store with Locate and groups records under one top-level node per distinct driver
// string. driverKeys runs parallel to drivers, so indexOf finds a driver's node. For example,
// records 0 (A), 1 (B) and 2 (A) give node A with the keys of 0 and 2, and node B with 1. The walk
// leaves the store located on its last record, and ShowRecord and SaveRecord locate again before
// they use it.
void frmConnect::FillTree()
{
    m_tvRecords->clear();
    clsConnect& store = qxShared::Connect();
    QList<QTreeWidgetItem*> drivers;
    QStringList driverKeys;
    for (int16_t i = 0; i < store.Count(); ++i) {
        store.Locate(i);
        const QString driver = store.DLL();
        int group = int(driverKeys.indexOf(driver));
        if (group < 0) {
            auto* node = new QTreeWidgetItem(m_tvRecords, {ConnectionRecords::driverText(driver)});
            node->setData(0, kKeyRole, driver);
            drivers.append(node);
            driverKeys.append(driver);
            group = int(driverKeys.size()) - 1;
        }
        auto* node = new QTreeWidgetItem(drivers.at(group),
                                         {ConnectionRecords::nodeText(store.Server(), store.Database())});
        node->setData(0, kKeyRole, ConnectionRecords::recordKey(i));
    }
    m_tvRecords->expandAll();
}

// Searches every driver's children for the record's key; with no match the current tree selection
// stays as it was.
void frmConnect::selectRecordNode(int record)
{
    const QString key = ConnectionRecords::recordKey(record);
    for (int d = 0; d < m_tvRecords->topLevelItemCount(); ++d) {
        QTreeWidgetItem* driver = m_tvRecords->topLevelItem(d);
        for (int c = 0; c < driver->childCount(); ++c) {
            if (driver->child(c)->data(0, kKeyRole).toString() == key) {
                m_tvRecords->setCurrentItem(driver->child(c));
                return;
            }
        }
    }
}

void frmConnect::showDatabase()
{
    QLineEdit* box = m_txtField[kDatabase];
    // The flag makes onFieldChanged ignore this setText. Without it, the shortened text would be
    // copied into m_database and the record marked as changed.
    m_filling = true;
    // While the field has the focus it holds the full value, so what the user edits and what
    // is saved is never a shortened text.
    box->setText(box->hasFocus() ? m_database : FitText(m_database, box, box->width() - kFitMarginPixels));
    box->setToolTip(m_database);
    m_filling = false;
}

void frmConnect::ShowRecord(int record)
{
    clsConnect& store = qxShared::Connect();
    const int count = store.Count();
    // An empty store disables navigation and record commands, hides the fields behind the warning,
    // and empties the tree. m_current keeps its old value.
    if (count == 0) {
        for (QPushButton* b : {m_cmdFirst, m_cmdPrevious, m_cmdNext, m_cmdLast})
            b->setEnabled(false);
        m_lblRecordPosition->setText(QStringLiteral("Record 0 of 0"));
        m_fraConnectionInfo->hide();
        m_lblNoRecordsWarning->show();
        setRecordCommandsEnabled(false);
        m_tvRecords->clear();
        m_cmdSave->hide();
        m_cmdCancel->hide();
        m_changed = false;
        return;
    }
    // Out-of-range requests are clamped: with 3 records, -1 shows record 0 and 5 shows record 2.
    // This is what makes Previous, Last and the step after a delete land on a real record.
    record = qBound(0, record, count - 1);
    m_fraConnectionInfo->show();
    m_lblNoRecordsWarning->hide();
    setRecordCommandsEnabled(true);
    m_current = record;
    store.Locate(int16_t(record));
    // Programmatic filling must not count as an edit; see onFieldChanged.
    m_filling = true;
    m_txtField[kDriver]->setText(store.DLL());
    m_txtField[kServer]->setText(store.Server());
    m_txtField[kUser]->setText(store.User());
    m_txtField[kPassword]->setText(store.Password());
    m_txtField[kConfirm]->setText(store.Password());
    // Driver, server and user show their full text as a tooltip; the database gets its tooltip
    // from showDatabase, and the password fields get none.
    for (int i : {int(kDriver), int(kServer), int(kUser)})
        m_txtField[i]->setToolTip(m_txtField[i]->text());
    m_filling = false;
    m_database = store.Database();
    showDatabase();
    // Record 0 of 3 enables only Next and Last; record 2 of 3 enables only First and Previous; a
    // single record disables all four.
    m_cmdFirst->setEnabled(record >= 1);
    m_cmdPrevious->setEnabled(record >= 1);
    m_cmdNext->setEnabled(record < count - 1);
    m_cmdLast->setEnabled(record < count - 1);
    m_lblRecordPosition->setText(QStringLiteral("Record %1 of %2").arg(record + 1).arg(count));
    // Keeps the tree selection on the record that the fields show.
    selectRecordNode(record);
    m_cmdSave->hide();
    m_cmdCancel->hide();
    m_changed = false;
}

void frmConnect::onFieldChanged(int index)
{
    if (m_filling)
        return;
    QLineEdit* box = m_txtField[index];
    if (index == kDatabase)
        m_database = box->text();
    // The database field is among these, so its tooltip follows the full typed text as well.
    if (index <= kUser)
        box->setToolTip(box->text());
    m_changed = true;
    m_cmdSave->show();
    m_cmdCancel->show();
}

// On focus in or out of the database field, it is redrawn full or shortened. Focus into any field
// selects its whole text. The event always goes on to the base class, so nothing is filtered out.
bool frmConnect::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (QLineEdit* box : m_txtField) {
            if (watched != box)
                continue;
            if (box == m_txtField[kDatabase])
                showDatabase();
            if (event->type() == QEvent::FocusIn)
                box->selectAll();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmConnect::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    showConnectFile();
    // With no records the field frame is hidden, so only the path is refitted.
    if (qxShared::Connect().Count() > 0)
        showDatabase();
}

// Returns true only when the store was written. A password mismatch refuses to save; a missing
// ODBC source only warns. The database is taken from m_database rather than the box, whose text
// may be shortened. On a failed save m_changed stays true and Save and Cancel stay visible.
bool frmConnect::SaveRecord()
{
    if (m_txtField[kPassword]->text() != m_txtField[kConfirm]->text()) {
        Messages::show(QStringLiteral("Error saving record!"), QStringLiteral("Passwords do not match!"),
                       MessageService::Warning);
        return false;
    }
    const QString driver = m_txtField[kDriver]->text();
    const QString server = m_txtField[kServer]->text();
    // Only a warning: the data source may be set up later. A record without a data source name
    // connects through its connection string and needs none.
    if (ConnectionRecords::namesOdbcSource(driver) && !server.trimmed().isEmpty() &&
        !CommonFile::OdbcDsnExists(server))
        Messages::show(QStringLiteral("ODBC connection not configured"),
                       ConnectionRecords::missingSourceWarning(server), MessageService::Critical);
    clsConnect& store = qxShared::Connect();
    // With no valid current record there is nothing to write to.
    if (m_current < 0 || m_current >= store.Count())
        return false;
    store.Locate(int16_t(m_current));
    store.setDLL(driver);
    store.setServer(server);
    store.setDatabase(m_database);
    store.setUser(m_txtField[kUser]->text());
    store.setPassword(m_txtField[kPassword]->text());
    if (!WindowSupport::save(this, [&store] { store.Save(); }))
        return false;
    m_changed = false;
    m_cmdCancel->hide();
    m_cmdSave->hide();
    return true;
}

// Returns true when the caller may go on: nothing changed, the changes were saved, or the user
// chose No. It returns false on Cancel or a failed save. Yes is the default answer.
bool frmConnect::ConfirmSaveChanges()
{
    if (!m_changed)
        return true;
    switch (Messages::show(QStringLiteral("Save changes?"),
                           QStringLiteral("This record has changed. Would you like to save your changes?"),
                           MessageService::Question, MessageService::YesNoCancel,
                           MessageService::AnswerYes)) {
    case MessageService::AnswerYes:
        return SaveRecord();
    case MessageService::AnswerNo:
        return true;
    default:
        return false;
    }
}

void frmConnect::cmdSave_Click()
{
    SaveRecord();
}

void frmConnect::cmdCancel_Click()
{
    m_changed = false;
    m_cmdCancel->hide();
    // Reloading from the store discards the field edits; ShowRecord also hides Save and clears the
    // change mark.
    ShowRecord(m_current);
}

void frmConnect::cmdFirst_Click()
{
    if (ConfirmSaveChanges())
        ShowRecord(0);
}

void frmConnect::cmdPrevious_Click()
{
    if (ConfirmSaveChanges())
        ShowRecord(m_current - 1);
}

void frmConnect::cmdNext_Click()
{
    if (ConfirmSaveChanges())
        ShowRecord(m_current + 1);
}

void frmConnect::cmdLast_Click()
{
    if (ConfirmSaveChanges())
        ShowRecord(qxShared::Connect().Count() - 1);
}

// A driver node stands for its first child's record. A key that resolves to no record, or to the
// record already shown, only puts the selection back on the current node. Refusing to leave
// unsaved edits also puts it back, so the tree never points away from the fields.
void frmConnect::onTreeClicked(QTreeWidgetItem* item)
{
    if (!item || m_tvRecords->topLevelItemCount() == 0)
        return;
    QString key = item->data(0, kKeyRole).toString();
    if (item->parent() == nullptr)
        key = item->childCount() > 0 ? item->child(0)->data(0, kKeyRole).toString() : QString();
    const int record = ConnectionRecords::recordOfKey(key);
    if (record < 0 || record == m_current) {
        selectRecordNode(m_current);
        return;
    }
    if (ConfirmSaveChanges())
        ShowRecord(record);
    else
        selectRecordNode(m_current);
}

// Default answer No. Pending edits are not asked about here: ShowRecord clears the change mark.
// Afterwards the previous record is shown, so deleting record 3 of 4 shows record 2, and deleting
// record 0 stays on 0 (or shows the warning once the store is empty).
void frmConnect::mnuDeleteEntry_Click()
{
    if (qxShared::Connect().Count() == 0)
        return;
    if (Messages::show(QStringLiteral("Are you sure?"), QStringLiteral("Delete record?"),
                       MessageService::Question, MessageService::YesNoCancel,
                       MessageService::AnswerNo) != MessageService::AnswerYes)
        return;
    clsConnect& store = qxShared::Connect();
    store.Delete(int16_t(m_current));
    FillTree();
    m_current = qMax(0, m_current - 1);
    ShowRecord(m_current);
}

// Points the store at the file, shows the path, and records it in the System settings under
// kConnectDatabase; saveSettings reports a failure of that write.
void frmConnect::useConnectFile(const QString& path)
{
    qxShared::Connect().setConnectFile(path);
    showConnectFile();
    WindowSupport::saveSettings([&path] {
        DTReg::SaveAppSetting(QLatin1String(SettingKeys::kSystem),
                              QLatin1String(SettingKeys::kConnectDatabase), path);
    });
}

void frmConnect::mnuOpen_Click()
{
    // Edits of the shown record are not thrown away unasked.
    if (!ConfirmSaveChanges())
        return;
    const QString current = qxShared::Connect().ConnectFile();
    CommonDialog& dialog = CommonDialog::shared();
    dialog.Filter = kConnectionFilter;
    // Starts in the current file's folder, or in the program folder when no file is set yet.
    dialog.InitDir = current.isEmpty() ? ProgramFolder::path() : CommonFile::GetFolderName(current);
    dialog.FileName = QLatin1String(qxShared::kConnectFileName);
    dialog.DialogTitle = QStringLiteral("Open Connection File");
    if (!dialog.ShowOpen(this))
        return;
    const QString path = ProgramFolder::locate(dialog.FileName);
    // A file that cannot be read must not become an empty store that a later save writes over it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::show(kMessagesTitle, QStringLiteral("Error: cannot read ") + path,
                       MessageService::Critical);
        return;
    }
    file.close();
    // Loaded only after the file proved readable, so the store never becomes empty over a file
    // that was only unreadable.
    qxShared::Connect().Load(path);
    useConnectFile(path);
    // Both option checks are read again from the newly loaded file.
    m_mnuRetainUser->setChecked(qxShared::Connect().UserOption() == u"Yes");
    m_mnuCaseSensitive->setChecked(qxShared::Connect().CaseSensitive());
    FillTree();
    m_current = 0;
    ShowRecord(0);
}

void frmConnect::mnuSave_Click()
{
    SaveRecord();
}

void frmConnect::mnuSaveAs_Click()
{
    const QString current = qxShared::Connect().ConnectFile();
    CommonDialog& dialog = CommonDialog::shared();
    dialog.Filter = kConnectionFilter;
    dialog.InitDir = current.isEmpty() ? ProgramFolder::path() : CommonFile::GetFolderName(current);
    dialog.FileName = QLatin1String(qxShared::kConnectFileName);
    dialog.DialogTitle = QStringLiteral("Save Connection File");
    if (!dialog.ShowSave(this))
        return;
    // The store is re-pointed first, so the following save writes the new file and later saves go
    // there too.
    useConnectFile(ProgramFolder::locate(dialog.FileName));
    WindowSupport::save(this, [] { qxShared::Connect().Save(); });
}

void frmConnect::mnuInsertNewEntry_Click()
{
    QString lastReport = DTReg::GetAppSetting(QLatin1String(SettingKeys::kSystem),
                                              QLatin1String(SettingKeys::kLastReport), QString());
    // The last report setting only picks the starting folder, and it is dropped when that file no
    // longer exists.
    if (!lastReport.isEmpty() && !QFileInfo(ProgramFolder::locate(lastReport)).isFile())
        lastReport.clear();
    CommonDialog& dialog = CommonDialog::shared();
    dialog.Filter = kReportFilter;
    dialog.InitDir = lastReport.isEmpty() ? ProgramFolder::path()
                                          : CommonFile::GetFolderName(ProgramFolder::locate(lastReport));
    // Cleared so the shared dialog does not offer a name left from its last use.
    dialog.FileName.clear();
    dialog.DialogTitle = QStringLiteral("Insert Entries from Report");
    if (!dialog.ShowOpen(this))
        return;
    AddEntriesFromReport(dialog.FileName);
}

// Adds every connection that a report needs and the store lacks, or none of them. One check is
// made before opening the report and another against the report's missing count: 10 rows plus 3
// missing must not exceed clsConnect::kMaxRows. The wait cursor is restored on every path, and the
// logon list is cleared on both the success and the error path.
void frmConnect::AddEntriesFromReport(const QString& reportFile)
{
    if (qxShared::Connect().Count() >= clsConnect::kMaxRows) {
        Messages::show(kMessagesTitle, ConnectionRecords::storeFullMessage(), MessageService::Warning);
        return;
    }
    const int16_t before = qxShared::Connect().Count();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ReportApplication application;
        std::unique_ptr<Report> report = application.openReport(ProgramFolder::locate(reportFile));
        // All of the report's new connections or none: a store that fills part-way would keep
        // some of them, and the user could not tell which are missing.
        if (qxShared::Connect().Count() + Connect9::MissingConnectionCount(*report, QString()) >
            clsConnect::kMaxRows) {
            QApplication::restoreOverrideCursor();
            Messages::show(kMessagesTitle, ConnectionRecords::storeFullMessage(), MessageService::Warning);
            return;
        }
        Connect9::ClearLogonList();
        // Logging the report on adds every connection the store lacks, with an empty password,
        // and saves the store.
        Connect9::LogonReport(*report, QString());
        Connect9::LogoffServers();
        Connect9::ClearLogonList();
    } catch (const QxError& error) {
        Connect9::ClearLogonList();
        QApplication::restoreOverrideCursor();
        Messages::show(kMessagesTitle, QStringLiteral("Error: ") + error.description());
        return;
    }
    QApplication::restoreOverrideCursor();
    // The logon's own save reaches only the run log when it fails: the window says so, as its
    // other saves do, and the new records stay in memory until a save succeeds.
    if (qxShared::Connect().Count() > before)
        WindowSupport::save(this, [] { qxShared::Connect().Save(); });
    // Asked before ShowRecord, which would drop pending edits of the shown record. On Cancel the
    // tree is left as it was, and the added records appear in it only at the next FillTree.
    if (!ConfirmSaveChanges())
        return;
    FillTree();
    // Shows the store's last record.
    ShowRecord(qxShared::Connect().Count() - 1);
}

void frmConnect::mnuCaseSensitive_Click()
{
    clsConnect& store = qxShared::Connect();
    // Option changes take effect at once and save the whole store, apart from the shown record's
    // unsaved field edits, which are not in the store yet.
    store.setCaseSensitive(m_mnuCaseSensitive->isChecked());
    WindowSupport::save(this, [&store] { store.Save(); });
}

void frmConnect::mnuRetainUser_Click()
{
    clsConnect& store = qxShared::Connect();
    store.setUserOption(m_mnuRetainUser->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No"));
    WindowSupport::save(this, [&store] { store.Save(); });
}

void frmConnect::mnuHelpFile_Click()
{
    const QString help = ProgramFolder::file(QStringLiteral("Help/connect.htm"));
    // When the help file is absent nothing opens and nothing is reported.
    if (QFileInfo::exists(help))
        qxShared::ShellOpenDocument(help);
}

void frmConnect::mnuKnowledgebase_Click()
{
    const QString address = DTReg::GetAppSetting(QLatin1String(SettingKeys::kHelp),
                                                 QLatin1String(SettingKeys::kKnowledgebase), QString());
    // The knowledgebase address comes from the Help settings; with none set, the item does
    // nothing.
    if (!address.isEmpty())
        qxShared::ShellOpenDocument(address);
}

void frmConnect::closeEvent(QCloseEvent* event)
{
    // Cancelling the save question keeps the window open.
    if (!ConfirmSaveChanges()) {
        event->ignore();
        return;
    }
    // The place is stored only when the window is not minimised, so a minimised geometry is never
    // remembered.
    if (!isMinimized())
        storePlace();
    event->accept();
}
