// The job editor's controls, menus and the signals that tie them to its rules.
#include "ui/main/frmSchedule.h"

#include "engine/JobFieldRules.h"
#include "store/ScheduleJob.h"
#include "ui/DialogParts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace DialogParts;

namespace {

const QString kBrowseTip = QStringLiteral("Click to Browse for a file");
// The collection grid paints the current cell in this colour and the cell just left in the next
// one, whatever background it had before.
const QColor kCurrentCellColour(0, 255, 255);
const QColor kLeftCellColour(255, 255, 255);

// Tab moves the focus on instead of typing a tab character, so keyboard users can leave the box.
QPlainTextEdit* textBox(QWidget* parent, const char* name)
{
    auto* box = named(new QPlainTextEdit(parent), name);
    box->setTabChangesFocus(true);
    return box;
}

// A typed list can hold text that is no item, which the four notice lists need for several
// addresses or one not offered; other lists only pick items.
QComboBox* list(QWidget* parent, const char* name, bool typed = false)
{
    return typed ? editableCombo(parent, QString::fromLatin1(name)) : named(new QComboBox(parent), name);
}

QPushButton* browseButton(QWidget* parent, const char* name)
{
    QPushButton* b = button(parent, name, QStringLiteral("..."));
    b->setToolTip(kBrowseTip);
    return b;
}

// Labels get no object name, unlike the controls, so only controls can be found by name.
QLabel* caption(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// Double-clicks on a line box run a command.
class DoubleClickFilter : public QObject
{
public:
    // The window owns the filter through its parent, so it lives as long as the window and needs
    // no delete.
    DoubleClickFilter(QObject* parent, std::function<void()> command)
        : QObject(parent), m_command(std::move(command))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The double-click is consumed, so the box never sees it and does not select a word; every
        // other event goes on unchanged.
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_command();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_command;
};

} // namespace

// ---- Layout -------------------------------------------------------------------------------------

void frmSchedule::buildWindow()
{
    // Menu bar, top area, collection grid, output tabs, then the button row, top to bottom; only
    // the tabs get stretch 1, so they take any extra height.
    auto* layout = new QVBoxLayout(this);
    auto* bar = named(new QMenuBar(this), "menuBar");
    buildMenus(bar);
    layout->setMenuBar(bar);
    layout->addWidget(buildTopArea());

    m_fgCollection = named(new QTableWidget(this), "fgCollection");
    // The grid is read-only: it is rebuilt from the store on each show, so an edit there would be
    // lost.
    m_fgCollection->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fgCollection->setTabKeyNavigation(false); // the arrows move in it; Tab goes on
    m_fgCollection->verticalHeader()->hide();
    layout->addWidget(m_fgCollection);

    layout->addWidget(buildOutputTabs(), 1);

    m_cmdSave = button(this, "cmdSave", QStringLiteral("&Save"));
    m_cmdApply = button(this, "cmdApply", QStringLiteral("&Apply"));
    m_cmdExit = button(this, "cmdExit", QStringLiteral("E&xit"));
    layout->addLayout(buttonRow({m_cmdSave, m_cmdApply, m_cmdExit}));
}

void frmSchedule::buildMenus(QMenuBar* bar)
{
    QMenu* file = named(bar->addMenu(QStringLiteral("&File")), "mnuFile");
    named(file->addAction(QStringLiteral("&Save"), this, &frmSchedule::cmdSave_Click), "mnuFileSave");
    named(file->addAction(QStringLiteral("E&xit"), this, &QWidget::close), "mnuExit");

    // Run is an action straight on the bar, not a menu, so one click runs it.
    QAction* runNow = named(bar->addAction(QStringLiteral("&Run")), "mnuRunNow");
    connect(runNow, &QAction::triggered, this, &frmSchedule::mnuRunNow_Click);

    QMenu* report = named(bar->addMenu(QStringLiteral("&Report")), "mnuReport");
    // Kept as members because updateLinkedCommands enables or disables them and the Edit button
    // triggers the multi-run action.
    m_mnuMultiRun = named(report->addAction(QStringLiteral("&Multi-Run")), "mnuMultiRun");
    QMenu* output = named(report->addMenu(QStringLiteral("&Output")), "mnuOutput");
    QAction* disk = named(output->addAction(QStringLiteral("&Disk File")), "mnuOutDisk");
    QAction* mail = named(output->addAction(QStringLiteral("&EMail")), "mnuOutEmail");
    QAction* print = named(output->addAction(QStringLiteral("&Printer")), "mnuOutPrint");
    m_mnuPList = named(report->addAction(QStringLiteral("&Parameters")), "mnuPList");
    m_mnuTableMapping = named(report->addAction(QStringLiteral("&Table Mapping")), "mnuTableMapping");
    named(report->addSeparator(), "mnuReportBar");
    QMenu* calendar = named(report->addMenu(QStringLiteral("Custom Calendar..")), "mnuCustomCal");
    named(calendar->addAction(QStringLiteral("&Select File"), this, &frmSchedule::selectCalendarFile),
          "mnuCalSelect");
    m_mnuCalEdit =
        named(calendar->addAction(QStringLiteral("&Edit Calendar"), this, &frmSchedule::editCalendar),
              "mnuCalEdit");

    QAction* help = named(bar->addAction(QStringLiteral("&Help")), "mnuHelp");
    connect(help, &QAction::triggered, this, &frmSchedule::openHelp);

    // The Output menu picks the destination as the list does, so the code saved is always the
    // one whose fields are written.
    const auto pick = [this](const QString& code) {
        // Clearing keep first makes the picked code, not a stored unknown one, the one saved.
        m_keptDest.keep = false;
        // Setting the list fires its change handler, which calls SetDestination with the list text
        // unless a job is loading; the call below still sets the code when loading or when the
        // list already shows that item and no signal fires.
        m_cmbDest->setCurrentIndex(JobFieldRules::destinationIndex(JobFieldRules::destinationItems(), code));
        SetDestination(code);
    };
    connect(disk, &QAction::triggered, this, [pick] { pick(QStringLiteral("D")); });
    connect(mail, &QAction::triggered, this, [pick] { pick(QStringLiteral("E")); });
    connect(print, &QAction::triggered, this, [pick] { pick(QStringLiteral("P")); });
    // Each link is optional: an empty function makes the action do nothing, and
    // updateLinkedCommands disables it then.
    connect(m_mnuMultiRun, &QAction::triggered, this, [this] {
        if (links().openMultiRun)
            links().openMultiRun(m_reportId);
    });
    connect(m_mnuPList, &QAction::triggered, this, [this] {
        if (links().openParameters)
            links().openParameters(m_reportId);
    });
    connect(m_mnuTableMapping, &QAction::triggered, this, [this] {
        // Table mapping needs the stored job's report file, so an unsaved job opens nothing.
        if (links().openTableMap && ownJobExists())
            links().openTableMap(m_reportId, ownJob().File());
    });
}

QWidget* frmSchedule::buildTopArea()
{
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);

    m_txtReportName = lineEdit(area, "txtReportName");
    m_txtReportFile = lineEdit(area, "txtReportFile");
    m_lblView8 = named(new QLabel(area), "lblView(8)");
    m_cmbDest = list(area, "cmbDest");
    m_cmbFormat = list(area, "cmbFormat");
    m_txtDesc = textBox(area, "txtDesc");
    // The description box is kept to three line-box heights so it does not crowd out the output
    // tabs.
    m_txtDesc->setMaximumHeight(m_txtReportName->sizeHint().height() * 3);

    // Grid row counter: row++ on a row's last widget moves to the next row, across six columns, 0
    // to 5.
    int row = 0;
    grid->addWidget(caption(area, QStringLiteral("Report Title")), row, 0);
    grid->addWidget(m_txtReportName, row, 1, 1, 3);
    grid->addWidget(caption(area, QStringLiteral("ID")), row, 4);
    // Shows the job's id; showJob writes m_reportId here.
    grid->addWidget(m_lblView8, row++, 5);
    grid->addWidget(caption(area, QStringLiteral("File name")), row, 0);
    grid->addWidget(m_txtReportFile, row++, 1, 1, 5);
    grid->addWidget(caption(area, QStringLiteral("Destination")), row, 0);
    grid->addWidget(m_cmbDest, row, 1);
    grid->addWidget(caption(area, QStringLiteral("Format")), row, 2);
    grid->addWidget(m_cmbFormat, row++, 3, 1, 3);
    grid->addWidget(caption(area, QStringLiteral("Description")), row, 0);
    grid->addWidget(m_txtDesc, row++, 1, 1, 5);

    // Navigation.
    m_frSchedule = named(new QGroupBox(area), "frSchedule");
    auto* nav = new QHBoxLayout(m_frSchedule);
    // Each button passes its own step to navigate in connectControls: -2 first, -1 prior, 1 next,
    // 2 last.
    m_cmdScheduleFirst = button(m_frSchedule, "cmdScheduleFirst", QStringLiteral("|<"));
    m_cmdSchedulePrior = button(m_frSchedule, "cmdSchedulePrior", QStringLiteral("<"));
    m_cmdScheduleNext = button(m_frSchedule, "cmdScheduleNext", QStringLiteral(">"));
    m_cmdScheduleLast = button(m_frSchedule, "cmdScheduleLast", QStringLiteral(">|"));
    for (QPushButton* b : {m_cmdScheduleFirst, m_cmdSchedulePrior, m_cmdScheduleNext, m_cmdScheduleLast})
        nav->addWidget(b);

    // Processing.
    m_frRun = named(new QGroupBox(QStringLiteral("Processing"), area), "frRun");
    auto* run = new QVBoxLayout(m_frRun);
    // Index 0 is On Hold, 1 Scheduled and 2 Collection; runStateChanged and SaveSchedule read them
    // by these indexes and save N, Y and C.
    m_optRun[0] = named(new QRadioButton(QStringLiteral("On Hold"), m_frRun), "optRun(0)");
    m_optRun[1] = named(new QRadioButton(QStringLiteral("Scheduled to Run"), m_frRun), "optRun(1)");
    m_optRun[2] = named(new QRadioButton(QStringLiteral("In a Collection"), m_frRun), "optRun(2)");
    m_cmdNow = button(m_frRun, "cmdNow", QStringLiteral("Run Now"));
    for (QRadioButton* option : m_optRun)
        run->addWidget(option);
    run->addWidget(m_cmdNow);

    // When.
    m_frWhen = named(new QGroupBox(QStringLiteral("When"), area), "frWhen");
    auto* when = new QGridLayout(m_frWhen);
    // The next run's day; with the hour and minute lists it makes the time that SaveSchedule
    // composes.
    m_dtDay = datePicker(m_frWhen, "dtDay", DateBox::scheduleDates());
    m_cmbHour = list(m_frWhen, "cmbHour");
    m_cmbMin = list(m_frWhen, "cmbMin");
    scrollingList(m_cmbHour);
    scrollingList(m_cmbMin);
    m_txtEvery = lineEdit(m_frWhen, "txtEvery");
    m_cmbWhen = list(m_frWhen, "cmbWhen");
    // Shows the first-run preview text that refreshPreview sets.
    m_lDayMessage = named(new QLabel(m_frWhen), "lDayMessage");
    when->addWidget(caption(m_frWhen, QStringLiteral("Next Run")), 0, 0);
    when->addWidget(m_dtDay, 0, 1);
    when->addWidget(m_cmbHour, 0, 2);
    when->addWidget(m_cmbMin, 0, 3);
    when->addWidget(caption(m_frWhen, QStringLiteral("Then every")), 1, 0);
    when->addWidget(m_txtEvery, 1, 1);
    when->addWidget(m_cmbWhen, 1, 2, 1, 2);
    when->addWidget(m_lDayMessage, 2, 1, 1, 3);

    // Navigation, Processing and When sit side by side across all six columns; When takes the
    // spare width, and columns 1 and 3 stretch for the name, list and format boxes.
    auto* frames = new QHBoxLayout;
    frames->addWidget(m_frSchedule, 0, Qt::AlignTop);
    frames->addWidget(m_frRun);
    frames->addWidget(m_frWhen, 1);
    grid->addLayout(frames, row, 0, 1, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return area;
}

QWidget* frmSchedule::buildOutputTabs()
{
    m_tbOutput = named(new QTabWidget(this), "tbOutput");

    // Pages are added in a fixed order, and the tab constants that SetDestination and FillLists
    // pass are indexes into this order, so inserting a page moves them.
    auto* email = new QWidget;
    auto* emailGrid = new QGridLayout(email);
    m_txtMail = lineEdit(email, "txtMail");
    m_txtMailCC = lineEdit(email, "txtMailCC");
    m_txtMailBCC = lineEdit(email, "txtMailBCC");
    m_txtMailFrom = lineEdit(email, "txtMailFrom");
    m_txtAttachFiles = textBox(email, "txtAttachFiles");
    m_cmdBrowseAttach = browseButton(email, "cmdBrowseAttach");
    emailGrid->addWidget(caption(email, QStringLiteral("Email Address")), 0, 0);
    emailGrid->addWidget(m_txtMail, 0, 1);
    emailGrid->addWidget(caption(email, QStringLiteral("CC")), 1, 0);
    emailGrid->addWidget(m_txtMailCC, 1, 1);
    emailGrid->addWidget(caption(email, QStringLiteral("BCC")), 2, 0);
    emailGrid->addWidget(m_txtMailBCC, 2, 1);
    emailGrid->addWidget(caption(email, QStringLiteral("From")), 3, 0);
    emailGrid->addWidget(m_txtMailFrom, 3, 1);
    emailGrid->addWidget(caption(email, QStringLiteral("Attach Files")), 4, 0, Qt::AlignTop);
    emailGrid->addWidget(m_txtAttachFiles, 4, 1);
    emailGrid->addWidget(m_cmdBrowseAttach, 4, 2, Qt::AlignTop);
    m_tbOutput->addTab(email, QStringLiteral("Email"));

    auto* message = new QWidget;
    auto* messageGrid = new QGridLayout(message);
    m_txtMailSubject = lineEdit(message, "txtMailSubject");
    m_txtMailMessage = textBox(message, "txtMailMessage");
    messageGrid->addWidget(caption(message, QStringLiteral("Subject")), 0, 0);
    messageGrid->addWidget(m_txtMailSubject, 0, 1);
    messageGrid->addWidget(caption(message, QStringLiteral("Message")), 1, 0, Qt::AlignTop);
    messageGrid->addWidget(m_txtMailMessage, 1, 1);
    m_tbOutput->addTab(message, QStringLiteral("Message"));

    auto* disk = new QWidget;
    auto* diskGrid = new QGridLayout(disk);
    // The disk location; showJob gives it a grey placeholder with the default path, which
    // SaveSchedule uses when the stored location was empty.
    m_txtOutput = lineEdit(disk, "txtOutput");
    m_cmdBrowse = browseButton(disk, "cmdBrowse");
    diskGrid->addWidget(caption(disk, QStringLiteral("File Name")), 0, 0);
    diskGrid->addWidget(m_txtOutput, 0, 1);
    diskGrid->addWidget(m_cmdBrowse, 0, 2);
    diskGrid->setRowStretch(1, 1);
    m_tbOutput->addTab(disk, QStringLiteral("Disk"));

    auto* printer = new QWidget;
    auto* printerGrid = new QGridLayout(printer);
    m_cmbPrinter = list(printer, "cmbPrinter");
    m_cmbOrient = list(printer, "cmbOrient");
    // Copies are typed as text and checked only at save by JobFieldRules.
    m_txtPRCopies = lineEdit(printer, "txtPRCopies");
    printerGrid->addWidget(caption(printer, QStringLiteral("Printer")), 0, 0);
    printerGrid->addWidget(m_cmbPrinter, 0, 1);
    printerGrid->addWidget(caption(printer, QStringLiteral("Orientation")), 1, 0);
    printerGrid->addWidget(m_cmbOrient, 1, 1);
    printerGrid->addWidget(caption(printer, QStringLiteral("Copies")), 2, 0);
    printerGrid->addWidget(m_txtPRCopies, 2, 1);
    printerGrid->setRowStretch(3, 1);
    printerGrid->setColumnStretch(1, 1);
    m_tbOutput->addTab(printer, QStringLiteral("Printer"));

    auto* multi = new QWidget;
    auto* multiGrid = new QGridLayout(multi);
    m_txtMRFile = lineEdit(multi, "txtMRFile");
    // Edit triggers the Multi-Run menu action, so both run the same handler.
    m_cmdEditMulti = button(multi, "cmdEditMulti", QStringLiteral("&Edit"));
    m_txtAttachfilesMR = textBox(multi, "txtAttachfilesMR");
    m_cmdBrowseAttachMR = browseButton(multi, "cmdBrowseAttachMR");
    multiGrid->addWidget(caption(multi, QStringLiteral("Control File")), 0, 0);
    multiGrid->addWidget(m_txtMRFile, 0, 1);
    multiGrid->addWidget(m_cmdEditMulti, 0, 2);
    multiGrid->addWidget(caption(multi, QStringLiteral("Attach Files")), 1, 0, Qt::AlignTop);
    multiGrid->addWidget(m_txtAttachfilesMR, 1, 1);
    multiGrid->addWidget(m_cmdBrowseAttachMR, 1, 2, Qt::AlignTop);
    m_tbOutput->addTab(multi, QStringLiteral("Multirun"));

    auto* options = new QWidget;
    auto* optionsGrid = new QGridLayout(options);
    m_cmbNoRecs = list(options, "cmbNoRecs");
    m_frEmail = named(new QGroupBox(QStringLiteral("Email"), options), "frEmail");
    auto* emailBox = new QVBoxLayout(m_frEmail);
    // Both options share the group box as parent, so picking one clears the other; the HTML pair
    // below works the same way.
    m_optBody = named(new QRadioButton(QStringLiteral("In body of message"), m_frEmail), "optBody");
    m_optAttach = named(new QRadioButton(QStringLiteral("Attachment"), m_frEmail), "optAttach");
    emailBox->addWidget(m_optBody);
    emailBox->addWidget(m_optAttach);
    m_frHTML = named(new QGroupBox(QStringLiteral("HTML"), options), "frHTML");
    auto* htmlBox = new QVBoxLayout(m_frHTML);
    m_optOnePage = named(new QRadioButton(QStringLiteral("One page"), m_frHTML), "optOnePage");
    m_optSepPage = named(new QRadioButton(QStringLiteral("Separate pages"), m_frHTML), "optSepPage");
    htmlBox->addWidget(m_optOnePage);
    htmlBox->addWidget(m_optSepPage);
    // ShowOutputOptions shows or hides this box by destination and body option.
    m_chkDateStamp =
        named(new QCheckBox(QStringLiteral("Date Stamp on Attachments"), options), "chkDateStamp");
    m_chkRetain = named(new QCheckBox(QStringLiteral("Retain Saved Data"), options), "chkRetain");
    optionsGrid->addWidget(caption(options, QStringLiteral("If no records")), 0, 0);
    optionsGrid->addWidget(m_cmbNoRecs, 0, 1);
    optionsGrid->addWidget(m_frEmail, 1, 0);
    optionsGrid->addWidget(m_frHTML, 1, 1);
    optionsGrid->addWidget(m_chkDateStamp, 2, 0, 1, 2);
    optionsGrid->addWidget(m_chkRetain, 3, 0, 1, 2);
    optionsGrid->setRowStretch(4, 1);
    m_tbOutput->addTab(options, QStringLiteral("Options"));

    // Each pair takes three grid rows, heading, address, message, so the second pair starts at row
    // 3.
    const auto noticePair = [](QWidget* page, QGridLayout* grid, int row, QComboBox* to, QPlainTextEdit* msg,
                               const QString& heading) {
        grid->addWidget(caption(page, heading), row, 0, 1, 2);
        grid->addWidget(caption(page, QStringLiteral("Email")), row + 1, 0);
        grid->addWidget(to, row + 1, 1);
        grid->addWidget(caption(page, QStringLiteral("Message")), row + 2, 0, Qt::AlignTop);
        grid->addWidget(msg, row + 2, 1);
    };
    auto* notify = new QWidget;
    auto* notifyGrid = new QGridLayout(notify);
    // Typed, so a notice address can be several addresses or one the list lacks.
    m_cmbNotifyTo = list(notify, "cmbNotifyTo", true);
    m_txtNotifyMsg = textBox(notify, "txtNotifyMsg");
    m_cmbErrorTo = list(notify, "cmbErrorTo", true);
    m_txtErrorMsg = textBox(notify, "txtErrorMsg");
    noticePair(notify, notifyGrid, 0, m_cmbNotifyTo, m_txtNotifyMsg, QStringLiteral("On Success"));
    noticePair(notify, notifyGrid, 3, m_cmbErrorTo, m_txtErrorMsg, QStringLiteral("On Error"));
    m_tbOutput->addTab(notify, QStringLiteral("Notify"));

    auto* each = new QWidget;
    auto* eachGrid = new QGridLayout(each);
    m_cmbMultiSuccessTo = list(each, "cmbMultiSuccessTo", true);
    m_txtMultiSuccessMsg = textBox(each, "txtMultiSuccessMsg");
    m_cmbMultiErrorTo = list(each, "cmbMultiErrorTo", true);
    m_txtMultiErrorMsg = textBox(each, "txtMultiErrorMsg");
    noticePair(each, eachGrid, 0, m_cmbMultiSuccessTo, m_txtMultiSuccessMsg, QStringLiteral("On Success"));
    noticePair(each, eachGrid, 3, m_cmbMultiErrorTo, m_txtMultiErrorMsg, QStringLiteral("On Error"));
    m_tbOutput->addTab(each, QStringLiteral("Each Run"));
    return m_tbOutput;
}

void frmSchedule::connectControls()
{
    connect(m_cmdSave, &QPushButton::clicked, this, &frmSchedule::cmdSave_Click);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmSchedule::cmdApply_Click);
    closeOn(m_cmdExit);
    connect(m_cmdNow, &QPushButton::clicked, this, &frmSchedule::cmdNow_Click);
    connect(m_cmdScheduleFirst, &QPushButton::clicked, this, [this] { navigate(-2); });
    connect(m_cmdSchedulePrior, &QPushButton::clicked, this, [this] { navigate(-1); });
    connect(m_cmdScheduleNext, &QPushButton::clicked, this, [this] { navigate(1); });
    connect(m_cmdScheduleLast, &QPushButton::clicked, this, [this] { navigate(2); });

    // Skipped while loading, so showJob sets the destination and kept code itself; a user pick
    // ends the kept code and shows that destination's pages.
    connect(m_cmbDest, &QComboBox::currentIndexChanged, this, [this] {
        if (m_bLoading)
            return;
        m_keptDest.keep = false;
        SetDestination(m_cmbDest->currentText());
    });
    // Picking the item already shown is a choice too.
    connect(m_cmbDest, &QComboBox::activated, this, [this] { m_keptDest.keep = false; });
    connect(m_cmbFormat, &QComboBox::currentIndexChanged, this, &frmSchedule::formatChanged);
    // Only a user change ends the kept frequency, but the preview refreshes on every change, and
    // refreshPreview itself skips during a load.
    connect(m_cmbWhen, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bLoading)
            m_keptFrequency.keep = false;
        refreshPreview();
    });
    // Only user changes end the kept value; changes showChoice makes while loading leave it kept.
    connect(m_cmbNoRecs, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bLoading)
            m_keptNoRecs.keep = false;
    });
    connect(m_cmbOrient, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bLoading)
            m_keptOrient.keep = false;
    });
    // Changing the day, hour or minute marks the time as touched and refreshes the preview.
    connect(m_cmbHour, &QComboBox::currentIndexChanged, this, &frmSchedule::whenChanged);
    connect(m_cmbMin, &QComboBox::currentIndexChanged, this, &frmSchedule::whenChanged);
    connect(m_dtDay, &QDateEdit::dateChanged, this, &frmSchedule::whenChanged);
    for (QRadioButton* option : m_optRun) {
        // Toggled fires for the button turned off and for the one turned on; acting only on the
        // new one runs the handler once per change.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            if (!m_bLoading)
                m_whenTouched = true;
            runStateChanged();
        });
    }
    // Only activated, a user pick, ends the kept printer, so showChoice setting the index at load
    // keeps it.
    connect(m_cmbPrinter, &QComboBox::activated, this, [this] {
        m_keptPrinter.keep = false;
        m_cmbPrinter->setToolTip(m_cmbPrinter->currentText());
    });

    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmSchedule::BrowseOutputFile);
    // A double-click on the location box opens the same browse as its button.
    m_txtOutput->installEventFilter(new DoubleClickFilter(this, [this] { BrowseOutputFile(); }));
    m_txtReportFile->installEventFilter(new DoubleClickFilter(this, [this] { BrowseOutputFile(); }));
    // Each browse button fills its own attachments box, mail or multi-run.
    connect(m_cmdBrowseAttach, &QPushButton::clicked, this, [this] { browseAttachment(m_txtAttachFiles); });
    connect(m_cmdBrowseAttachMR, &QPushButton::clicked, this,
            [this] { browseAttachment(m_txtAttachfilesMR); });
    connect(m_cmdEditMulti, &QPushButton::clicked, m_mnuMultiRun, &QAction::trigger);

    connect(m_fgCollection, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int previousRow, int previousCol) {
                // On the first selection the previous row and column are -1 and item returns null,
                // so the check skips; the same guards the new cell when the grid empties.
                if (QTableWidgetItem* left = m_fgCollection->item(previousRow, previousCol))
                    left->setBackground(kLeftCellColour);
                if (QTableWidgetItem* entered = m_fgCollection->item(row, col))
                    entered->setBackground(kCurrentCellColour);
            });
    connect(m_fgCollection, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The first column holds the collection's id, which is looked up as a job in the store.
        const QTableWidgetItem* id = m_fgCollection->item(row, 0);
        // A collection whose job is gone opens nothing.
        if (id && ScheduleJob(schedule(), id->text()).exists())
            showJob(id->text());
    });
}

// Enables each linked command only when its link function is set; the Multi-Run menu and the Edit
// button share one link, and Edit Calendar follows the calendar-list link.
void frmSchedule::updateLinkedCommands()
{
    const Links& l = links();
    m_mnuMultiRun->setEnabled(bool(l.openMultiRun));
    m_cmdEditMulti->setEnabled(bool(l.openMultiRun));
    m_mnuPList->setEnabled(bool(l.openParameters));
    m_mnuTableMapping->setEnabled(bool(l.openTableMap));
    m_mnuCalEdit->setEnabled(bool(l.openCalendarList));
}
