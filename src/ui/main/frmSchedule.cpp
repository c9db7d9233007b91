#include "ui/main/frmSchedule.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/QxError.h"
#include "engine/Heartbeat.h"
#include "engine/JobDispatch.h"
#include "platform/MessageService.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/ScheduleJob.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/DialogParts.h"
#include "ui/WindowSupport.h"
#include "ui/main/FirstRunPreview.h"
#include "ui/main/JobFieldRules.h"
#include "ui/main/OutputFileRules.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <exception>

using namespace DialogParts;

namespace {

const QString kCaptionPrefix = QStringLiteral("Edit schedule for Item ");
const QString kBrowseTip = QStringLiteral("Click to Browse for a file");
const QString kHelpPage = QStringLiteral("Help/schedule.htm");
const QString kDateTimeListKind = QStringLiteral("DateTime");
const QColor kMissingFileColour(255, 0, 0); // colour value 255
const QColor kPresentFileColour(255, 255, 255);
const QColor kCurrentCellColour(0, 255, 255);
const QColor kLeftCellColour(255, 255, 255);
constexpr int kCollectionColumnTwips[] = {800, 3000, 1600};
constexpr int kWindowWidthTwips = 9600;
constexpr int kWindowHeightTwips = 9000;

frmSchedule::Links& links()
{
    static frmSchedule::Links value;
    return value;
}

clsSchedule& schedule()
{
    return qxShared::Schedule();
}

QPlainTextEdit* textBox(QWidget* parent, const char* name)
{
    auto* box = named(new QPlainTextEdit(parent), name);
    box->setTabChangesFocus(true);
    return box;
}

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

QLabel* caption(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

void fill(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
}

// Double-clicks on a line box run a command.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(QObject* parent, std::function<void()> command)
        : QObject(parent), m_command(std::move(command))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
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

void frmSchedule::showText(QPlainTextEdit* box, const QString& stored)
{
    m_storedTexts.insert(box, stored);
    box->setPlainText(stored);
}

QString frmSchedule::savedText(const QPlainTextEdit* box) const
{
    // Stored texts break lines with CR LF; an untouched box gives its stored text back as it was.
    const QString stored = m_storedTexts.value(box);
    QString text = box->toPlainText();
    QString storedShown = stored;
    storedShown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (text == storedShown)
        return stored;
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

void frmSchedule::setLinks(Links value)
{
    links() = std::move(value);
    if (frmSchedule* w = current())
        w->updateLinkedCommands();
}

frmSchedule* frmSchedule::current()
{
    return SingleWindow<frmSchedule>::current();
}

frmSchedule& frmSchedule::open(const QString& reportId)
{
    if (frmSchedule* w = current(); w && w->isVisible() && w->m_reportId != reportId)
        w->handOver();
    frmSchedule& w = SingleWindow<frmSchedule>::show();
    if (ScheduleJob(schedule(), reportId).exists())
        w.showJob(reportId);
    return w;
}

frmSchedule::frmSchedule(QWidget* parent) : QxWidget(parent, QLatin1String(kSettingsSection), Qt::Window)
{
    setObjectName(QStringLiteral("frmSchedule"));
    buildWindow();
    connectControls();
    updateLinkedCommands();
    setFirstSize(kWindowWidthTwips, kWindowHeightTwips);
    restorePlace();
    // Load: the collections grid hidden, the lists filled, the current job shown.
    m_fgCollection->hide();
    FillLists();
    WindowSupport::allowLongValues(*this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &frmSchedule::focusWindowChanged);
}

frmSchedule::~frmSchedule() = default;

// ---- Layout -------------------------------------------------------------------------------------

void frmSchedule::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = named(new QMenuBar(this), "menuBar");
    buildMenus(bar);
    layout->setMenuBar(bar);
    layout->addWidget(buildTopArea());

    m_fgCollection = named(new QTableWidget(this), "fgCollection");
    m_fgCollection->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fgCollection->verticalHeader()->hide();
    layout->addWidget(m_fgCollection);

    layout->addWidget(buildOutputTabs(), 1);

    auto* buttons = new QHBoxLayout;
    m_cmdSave = button(this, "cmdSave", QStringLiteral("&Save"));
    m_cmdApply = button(this, "cmdApply", QStringLiteral("&Apply"));
    m_cmdExit = button(this, "cmdExit", QStringLiteral("E&xit"));
    buttons->addStretch();
    buttons->addWidget(m_cmdSave);
    buttons->addWidget(m_cmdApply);
    buttons->addWidget(m_cmdExit);
    layout->addLayout(buttons);
}

void frmSchedule::buildMenus(QMenuBar* bar)
{
    QMenu* file = named(bar->addMenu(QStringLiteral("&File")), "mnuFile");
    named(file->addAction(QStringLiteral("&Save"), this, &frmSchedule::cmdSave_Click), "mnuFileSave");
    named(file->addAction(QStringLiteral("E&xit"), this, &frmSchedule::cmdExit_Click), "mnuExit");

    QAction* runNow = named(bar->addAction(QStringLiteral("&Run")), "mnuRunNow");
    connect(runNow, &QAction::triggered, this, &frmSchedule::mnuRunNow_Click);

    QMenu* report = named(bar->addMenu(QStringLiteral("&Report")), "mnuReport");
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
        m_cmbDest->setCurrentIndex(JobFieldRules::destinationIndex(JobFieldRules::destinationItems(), code));
        SetDestination(code);
    };
    connect(disk, &QAction::triggered, this, [pick] { pick(QStringLiteral("D")); });
    connect(mail, &QAction::triggered, this, [pick] { pick(QStringLiteral("E")); });
    connect(print, &QAction::triggered, this, [pick] { pick(QStringLiteral("P")); });
    connect(m_mnuMultiRun, &QAction::triggered, this, [this] {
        if (links().openMultiRun)
            links().openMultiRun(m_reportId);
    });
    connect(m_mnuPList, &QAction::triggered, this, [this] {
        if (links().openParameters)
            links().openParameters(m_reportId);
    });
    connect(m_mnuTableMapping, &QAction::triggered, this, [this] {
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
    m_txtDesc->setMaximumHeight(m_txtReportName->sizeHint().height() * 3);

    int row = 0;
    grid->addWidget(caption(area, QStringLiteral("Report Title")), row, 0);
    grid->addWidget(m_txtReportName, row, 1, 1, 3);
    grid->addWidget(caption(area, QStringLiteral("ID")), row, 4);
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
    m_cmdScheduleFirst = button(m_frSchedule, "cmdScheduleFirst", QStringLiteral("|<"));
    m_cmdSchedulePrior = button(m_frSchedule, "cmdSchedulePrior", QStringLiteral("<"));
    m_cmdScheduleNext = button(m_frSchedule, "cmdScheduleNext", QStringLiteral(">"));
    m_cmdScheduleLast = button(m_frSchedule, "cmdScheduleLast", QStringLiteral(">|"));
    for (QPushButton* b : {m_cmdScheduleFirst, m_cmdSchedulePrior, m_cmdScheduleNext, m_cmdScheduleLast})
        nav->addWidget(b);

    // Processing.
    m_frRun = named(new QGroupBox(QStringLiteral("Processing"), area), "frRun");
    auto* run = new QVBoxLayout(m_frRun);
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
    m_dtDay = named(new QDateEdit(m_frWhen), "dtDay");
    m_dtDay->setCalendarPopup(true);
    m_dtDay->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    m_cmbHour = list(m_frWhen, "cmbHour");
    m_cmbMin = list(m_frWhen, "cmbMin");
    m_txtEvery = lineEdit(m_frWhen, "txtEvery");
    m_cmbWhen = list(m_frWhen, "cmbWhen");
    m_lDayMessage = named(new QLabel(m_frWhen), "lDayMessage");
    when->addWidget(caption(m_frWhen, QStringLiteral("Next Run")), 0, 0);
    when->addWidget(m_dtDay, 0, 1);
    when->addWidget(m_cmbHour, 0, 2);
    when->addWidget(m_cmbMin, 0, 3);
    when->addWidget(caption(m_frWhen, QStringLiteral("Then every")), 1, 0);
    when->addWidget(m_txtEvery, 1, 1);
    when->addWidget(m_cmbWhen, 1, 2, 1, 2);
    when->addWidget(m_lDayMessage, 2, 1, 1, 3);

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
    connect(m_cmdExit, &QPushButton::clicked, this, &frmSchedule::cmdExit_Click);
    connect(m_cmdNow, &QPushButton::clicked, this, &frmSchedule::cmdNow_Click);
    connect(m_cmdScheduleFirst, &QPushButton::clicked, this, [this] { navigate(-2); });
    connect(m_cmdSchedulePrior, &QPushButton::clicked, this, [this] { navigate(-1); });
    connect(m_cmdScheduleNext, &QPushButton::clicked, this, [this] { navigate(1); });
    connect(m_cmdScheduleLast, &QPushButton::clicked, this, [this] { navigate(2); });

    connect(m_cmbDest, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bLoading)
            SetDestination(m_cmbDest->currentText());
    });
    connect(m_cmbFormat, &QComboBox::currentIndexChanged, this, &frmSchedule::formatChanged);
    connect(m_cmbWhen, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bLoading)
            m_keptFrequency.keep = false;
        refreshPreview();
    });
    connect(m_cmbNoRecs, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bLoading)
            m_keptNoRecs.keep = false;
    });
    connect(m_cmbOrient, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bLoading)
            m_keptOrient.keep = false;
    });
    connect(m_cmbHour, &QComboBox::currentIndexChanged, this, &frmSchedule::whenChanged);
    connect(m_cmbMin, &QComboBox::currentIndexChanged, this, &frmSchedule::whenChanged);
    connect(m_dtDay, &QDateEdit::dateChanged, this, &frmSchedule::whenChanged);
    for (QRadioButton* option : m_optRun) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            if (!m_bLoading)
                m_whenTouched = true;
            runStateChanged();
        });
    }
    connect(m_cmbPrinter, &QComboBox::activated, this, [this] {
        m_keptPrinter.keep = false;
        m_cmbPrinter->setToolTip(m_cmbPrinter->currentText());
    });

    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmSchedule::BrowseOutputFile);
    m_txtOutput->installEventFilter(new DoubleClickFilter(this, [this] { BrowseOutputFile(); }));
    m_txtReportFile->installEventFilter(new DoubleClickFilter(this, [this] { BrowseOutputFile(); }));
    connect(m_cmdBrowseAttach, &QPushButton::clicked, this, [this] { browseAttachment(m_txtAttachFiles); });
    connect(m_cmdBrowseAttachMR, &QPushButton::clicked, this,
            [this] { browseAttachment(m_txtAttachfilesMR); });
    connect(m_cmdEditMulti, &QPushButton::clicked, m_mnuMultiRun, &QAction::trigger);

    connect(m_fgCollection, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int previousRow, int previousCol) {
                if (QTableWidgetItem* left = m_fgCollection->item(previousRow, previousCol))
                    left->setBackground(kLeftCellColour);
                if (QTableWidgetItem* entered = m_fgCollection->item(row, col))
                    entered->setBackground(kCurrentCellColour);
            });
    connect(m_fgCollection, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem* id = m_fgCollection->item(row, 0);
        // A collection whose job is gone opens nothing.
        if (id && ScheduleJob(schedule(), id->text()).exists())
            showJob(id->text());
    });
}

void frmSchedule::updateLinkedCommands()
{
    const Links& l = links();
    m_mnuMultiRun->setEnabled(bool(l.openMultiRun));
    m_cmdEditMulti->setEnabled(bool(l.openMultiRun));
    m_mnuPList->setEnabled(bool(l.openParameters));
    m_mnuTableMapping->setEnabled(bool(l.openTableMap));
    m_mnuCalEdit->setEnabled(bool(l.openCalendarList));
}

// ---- Lists and load -----------------------------------------------------------------------------

void frmSchedule::FillLists()
{
    const bool loading = m_bLoading;
    m_bLoading = true;
    fill(m_cmbDest, JobFieldRules::destinationItems());
    fill(m_cmbWhen, JobFieldRules::frequencyItems());
    fill(m_cmbNoRecs, JobFieldRules::noRecordsItems());
    fill(m_cmbFormat, JobFieldRules::formatItems());
    QStringList printers;
    for (const PrinterInfo& printer : Printers::installed())
        printers.append(printer.deviceName);
    fill(m_cmbPrinter, JobFieldRules::printerItems(printers));
    fill(m_cmbHour, JobFieldRules::hourItems());
    fill(m_cmbMin, JobFieldRules::minuteItems());
    fill(m_cmbOrient, JobFieldRules::orientationItems());
    const QStringList addresses = schedule().NotifyEmailList();
    for (QComboBox* box : {m_cmbNotifyTo, m_cmbErrorTo, m_cmbMultiSuccessTo, m_cmbMultiErrorTo})
        fill(box, addresses);
    m_tbOutput->setCurrentIndex(TabEmail);
    m_bLoading = loading;
}

void frmSchedule::ResetEditor()
{
    m_txtReportName->clear();
    m_txtReportFile->clear();
    m_txtOutput->clear();
    m_txtMail->clear();
    m_optRun[0]->setChecked(true);
    const QxDate now = qxNow();
    m_dtDay->setDate(now.date());
    SetTimeLists(now.hour(), now.minute());
    m_txtEvery->setText(QStringLiteral("1"));
    m_cmbWhen->setCurrentIndex(1);
    m_chkDateStamp->hide();
}

void frmSchedule::SetTimeLists(int hour, int minute)
{
    m_cmbHour->setCurrentIndex(hour);
    m_cmbMin->setCurrentIndex(minute);
}

void frmSchedule::showChoice(QComboBox* box, const QStringList& items, const QString& stored, int emptyIndex,
                             KeptValue* kept)
{
    // An extra item of an earlier job goes.
    while (box->count() > items.size())
        box->removeItem(box->count() - 1);
    const JobFieldRules::Choice choice = box == m_cmbWhen
                                             ? JobFieldRules::frequencyChoice(items, stored)
                                             : JobFieldRules::keptChoice(items, stored, emptyIndex);
    if (choice.index >= 0) {
        box->setCurrentIndex(choice.index);
    } else if (!choice.extra.isEmpty()) {
        box->addItem(choice.extra);
        box->setCurrentIndex(box->count() - 1);
    } else {
        box->setCurrentIndex(-1); // an empty value the list has no item for shows empty
    }
    if (kept) {
        // An empty value shows the list's default item but is saved back empty until the user
        // picks an item; an unknown value is its own extra item.
        kept->keep = stored.isEmpty() && choice.index >= 0 && items.value(choice.index) != stored;
        kept->value = stored;
    }
}

QString frmSchedule::savedChoice(const QComboBox* box, const KeptValue& kept)
{
    return kept.keep ? kept.value : box->currentText();
}

void frmSchedule::ShowSchedule()
{
    if (schedule().Position() < 0)
        return;
    showJob(schedule().ReportID());
}

void frmSchedule::showJob(const QString& reportId)
{
    ScheduleJob job(schedule(), reportId);
    m_bLoading = true;
    ResetEditor();
    m_reportId = reportId;
    setWindowTitle(kCaptionPrefix + m_reportId);

    m_txtReportName->setText(job.Name());
    const QString file = job.File();
    m_txtReportFile->setText(file);
    m_txtReportFile->setToolTip(file);
    showText(m_txtDesc, job.ReportDescription());
    bool present = false;
    if (file == QLatin1String(JobFieldRules::kCollectionFile))
        present = true;
    else if (!file.isEmpty())
        present = QFileInfo(ProgramFolder::locate(file)).isFile();
    QPalette palette = m_txtReportFile->palette();
    palette.setColor(QPalette::Base, present ? kPresentFileColour : kMissingFileColour);
    m_txtReportFile->setPalette(palette);

    const QString state = job.Schedule();
    if (state == u"Y") {
        m_optRun[1]->setChecked(true);
        QxDate next;
        if (!DateText::parse(job.NextRun(), &next))
            next = qxNow();
        m_dtDay->setDate(next.date());
        SetTimeLists(next.hour(), next.minute());
    } else if (state == u"C") {
        m_optRun[2]->setChecked(true);
    } else {
        m_optRun[0]->setChecked(true);
    }
    m_chkRetain->setChecked(job.RetainData() == u"Yes");

    m_txtEvery->setText(job.FreqTimes());
    showChoice(m_cmbWhen, JobFieldRules::frequencyItems(), job.Frequency(), 0, &m_keptFrequency);

    m_cmbDest->setCurrentIndex(
        JobFieldRules::destinationIndex(JobFieldRules::destinationItems(), job.Dest()));
    showChoice(m_cmbFormat, JobFieldRules::formatItems(), job.OutputFormat(), 0, &m_keptFormat);
    // An empty location shows the default path the run works out, greyed; it is written only
    // when the user types or browses one.
    m_txtOutput->setText(job.StoredLocation());
    m_txtOutput->setPlaceholderText(job.DefaultLocation());
    m_locationStoredEmpty = m_txtOutput->text().isEmpty();

    m_txtMail->setText(job.Email());
    m_txtMailCC->setText(job.RptToCC());
    m_txtMailBCC->setText(job.RptToBCC());
    m_txtMailFrom->setText(job.RptFrom());
    m_txtMailSubject->setText(job.RptSubject());
    showText(m_txtMailMessage, job.RptMessage());
    // The notice lists are refilled for each job so that addresses added meanwhile are offered;
    // a value that is no single item (several addresses, or one the list lacks) is shown as typed.
    const QStringList addresses = schedule().NotifyEmailList();
    const auto showNotice = [&addresses](QComboBox* box, const QString& stored) {
        fill(box, addresses);
        const int index = JobFieldRules::exactItem(addresses, stored);
        box->setCurrentIndex(index);
        if (index < 0)
            box->setEditText(stored);
    };
    showNotice(m_cmbNotifyTo, job.NotifyTo());
    showNotice(m_cmbErrorTo, job.ErrorTo());
    showNotice(m_cmbMultiSuccessTo, job.MultiRunLineSuccessTo());
    showNotice(m_cmbMultiErrorTo, job.MultiRunLineErrorTo());
    showText(m_txtNotifyMsg, job.NotifyMsg());
    showText(m_txtErrorMsg, job.ErrorMsg());
    showText(m_txtAttachFiles, job.MailAttach());
    showText(m_txtAttachfilesMR, job.MailAttach());

    m_txtPRCopies->setText(QString::number(job.PrinterCopies()));
    showChoice(m_cmbOrient, JobFieldRules::orientationItems(), job.PrinterOrient(), 0, &m_keptOrient);
    {
        // Printer rule: an installed printer, a kept stored one (a list-file reference or a
        // printer not installed here), or the first printer for an empty value.
        QStringList installed;
        for (const PrinterInfo& printer : Printers::installed())
            installed.append(printer.deviceName);
        // An empty printer shows the first item but stays empty until the user picks one.
        showChoice(m_cmbPrinter, JobFieldRules::printerItems(installed), job.Printer(), 0, &m_keptPrinter);
        m_cmbPrinter->setToolTip(m_cmbPrinter->currentText());
    }

    SetDestination(m_cmbDest->currentText().left(1));

    // An empty rule shows empty: the run then sends nothing and logs the rule as invalid.
    showChoice(m_cmbNoRecs, JobFieldRules::noRecordsItems(), job.NoRecords(), -1, &m_keptNoRecs);
    (job.EMailAttach() == QLatin1String(JobFieldRules::kInBody) ? m_optBody : m_optAttach)->setChecked(true);
    (job.HTMLPages() == QLatin1String(JobFieldRules::kOnePage) ? m_optOnePage : m_optSepPage)
        ->setChecked(true);
    m_chkDateStamp->setChecked(job.DateStamp() == u"Y");
    ShowOutputOptions();

    m_lblView8->setText(m_reportId);
    showText(m_txtMultiSuccessMsg, job.MultiRunLineSuccessMsg());
    showText(m_txtMultiErrorMsg, job.MultiRunLineErrorMsg());

    m_bSaved = true;
    WindowSupport::showSavedJob(m_reportId);
    m_whenTouched = false;
    m_bLoading = false;
    runStateChanged();
    refreshPreview();
}

// ---- Save ---------------------------------------------------------------------------------------

ScheduleJob frmSchedule::ownJob() const
{
    return ScheduleJob(schedule(), m_reportId);
}

bool frmSchedule::ownJobExists() const
{
    return !m_reportId.isEmpty() && schedule().Confirm(m_reportId);
}

bool frmSchedule::SaveSchedule()
{
    m_bSaved = false;
    JobFieldRules::SaveInput input;
    input.jobExists = ownJobExists();
    input.reportId = m_reportId;
    input.reportFile = m_txtReportFile->text();
    input.destination = m_sDest;
    // A location stored empty runs to the default path: only a box the user emptied is blank.
    input.outputFile = m_txtOutput->text().isEmpty() && m_locationStoredEmpty ? m_txtOutput->placeholderText()
                                                                               : m_txtOutput->text();
    input.mailAddress = m_txtMail->text();
    input.frequency = m_cmbWhen->currentText();
    input.repeatCount = m_txtEvery->text();
    input.copies = m_txtPRCopies->text();
    const QString refused = JobFieldRules::refusal(input);
    if (!refused.isEmpty()) {
        Messages::show(QLatin1String(JobFieldRules::kRefusalTitle), refused, MessageService::Critical);
        return false;
    }

    ScheduleJob job = ownJob();
    const QString file = m_txtReportFile->text();
    job.setName(JobFieldRules::savedName(m_txtReportName->text(), file));
    job.setFile(file);
    m_fgCollection->hide();

    // The next run is written only when the user changed it, so a run made meanwhile stays.
    if (m_whenTouched) {
        if (m_optRun[1]->isChecked()) {
            job.setSchedule(QStringLiteral("Y"));
            job.setNextRun(JobFieldRules::composeNextRun(
                QxDate::fromQDate(m_dtDay->date()), m_cmbHour->currentIndex(), m_cmbMin->currentIndex()));
        } else {
            job.setSchedule(m_optRun[2]->isChecked() ? QStringLiteral("C") : QStringLiteral("N"));
            job.setNextRun(QString());
        }
    }

    job.setReportDescription(savedText(m_txtDesc));
    job.setFreqTimes(m_txtEvery->text());
    job.setFrequency(savedChoice(m_cmbWhen, m_keptFrequency));
    job.setDest(m_cmbDest->currentText().left(1));
    job.setLocation(m_txtOutput->text());
    job.setOutputFormat(savedChoice(m_cmbFormat, m_keptFormat));
    job.setNoRecords(savedChoice(m_cmbNoRecs, m_keptNoRecs));
    job.setNotifyTo(m_cmbNotifyTo->currentText());
    job.setNotifyMsg(savedText(m_txtNotifyMsg));
    job.setErrorTo(m_cmbErrorTo->currentText());
    job.setErrorMsg(savedText(m_txtErrorMsg));

    int16_t copies = 0;
    JobFieldRules::copiesValue(m_txtPRCopies->text(), &copies); // checked above for P and M
    if (m_sDest == u"P" || m_sDest == u"M") {
        job.setPrinter(savedChoice(m_cmbPrinter, m_keptPrinter));
        job.setPrinterCopies(copies);
        job.setPrinterOrient(savedChoice(m_cmbOrient, m_keptOrient));
    }
    if (m_sDest == u"E") {
        job.setEmail(m_txtMail->text());
        job.setRptToCC(m_txtMailCC->text());
        job.setRptToBCC(m_txtMailBCC->text());
        job.setRptFrom(m_txtMailFrom->text());
        job.setRptSubject(m_txtMailSubject->text());
        job.setRptMessage(savedText(m_txtMailMessage));
        job.setMailAttach(savedText(m_txtAttachFiles));
    } else if (m_sDest == u"M") {
        job.setPrompt(m_txtMRFile->text());
        job.setMailAttach(savedText(m_txtAttachfilesMR));
        job.setMultiRunLineSuccessTo(m_cmbMultiSuccessTo->currentText());
        job.setMultiRunLineSuccessMsg(savedText(m_txtMultiSuccessMsg));
        job.setMultiRunLineErrorTo(m_cmbMultiErrorTo->currentText());
        job.setMultiRunLineErrorMsg(savedText(m_txtMultiErrorMsg));
    } else if (m_sDest != u"D" && m_sDest != u"P") {
        job.setLocation(QString());
    }

    job.setEMailAttach(
        QLatin1String(m_optAttach->isChecked() ? JobFieldRules::kAttached : JobFieldRules::kInBody));
    job.setHTMLPages(
        QLatin1String(m_optOnePage->isChecked() ? JobFieldRules::kOnePage : JobFieldRules::kSeparatePages));
    job.setRetainData(m_chkRetain->isChecked() ? QStringLiteral("Yes") : QString());
    job.setDateStamp(m_chkDateStamp->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));

    if (!WindowSupport::saveSchedule(this))
        return false;
    m_bSaved = true;
    m_whenTouched = false;
    m_keptFrequency.keep = m_keptFormat.keep = m_keptNoRecs.keep = m_keptOrient.keep = m_keptPrinter.keep =
        false;
    return true;
}

// ---- Destination tabs and options ---------------------------------------------------------------

void frmSchedule::HideOutputTabs()
{
    for (int tab : {TabEmail, TabMessage, TabDisk, TabPrinter, TabMultirun, TabEachRun})
        m_tbOutput->setTabVisible(tab, false);
    m_frEmail->hide();
    m_frHTML->hide();
}

void frmSchedule::SetDestination(const QString& code)
{
    m_sDest = code.isEmpty() ? QStringLiteral("D") : code.left(1);
    HideOutputTabs();
    m_txtMRFile->setText(ownJobExists() ? ownJob().Prompt() : QString());
    const auto show = [this](std::initializer_list<int> tabs, int front) {
        for (int tab : tabs)
            m_tbOutput->setTabVisible(tab, true);
        m_tbOutput->setCurrentIndex(front);
    };
    if (m_sDest == u"E") {
        show({TabEmail, TabMessage}, TabEmail);
        m_frEmail->show();
        m_frHTML->show();
    } else if (m_sDest == u"D") {
        show({TabDisk}, TabDisk);
    } else if (m_sDest == u"P") {
        show({TabPrinter}, TabPrinter);
    } else if (m_sDest == u"M") {
        show({TabMultirun, TabEachRun}, TabMultirun);
        m_frEmail->show();
        m_frHTML->show();
        if (m_txtMRFile->text().isEmpty())
            m_txtMRFile->setText(OutputFileRules::defaultMultiRunFile(m_txtReportFile->text()));
    }
}

void frmSchedule::ShowOutputOptions()
{
    const QString dest = m_cmbDest->currentText();
    if (dest == u"Printer")
        return;
    if (dest == u"Email")
        m_chkDateStamp->show();
    if (dest == u"MultiRun") {
        m_frHTML->show();
        m_frEmail->show();
        m_chkDateStamp->show();
        return;
    }
    if (QStringLiteral("DHTML Document").contains(m_cmbFormat->currentText()))
        m_frHTML->show();
    if (m_optBody->isChecked()) {
        m_chkDateStamp->hide();
        m_chkDateStamp->setChecked(false);
    }
}

void frmSchedule::formatChanged()
{
    if (m_bLoading)
        return;
    m_keptFormat.keep = false;
    m_txtOutput->setText(
        OutputFileRules::withFormatExtension(m_txtOutput->text(), m_cmbFormat->currentText()));
}

void frmSchedule::runStateChanged()
{
    m_fgCollection->hide();
    if (m_optRun[1]->isChecked()) {
        m_frWhen->show();
    } else if (m_optRun[2]->isChecked()) {
        m_frWhen->hide();
        ShowCollections();
    } else {
        m_frWhen->hide();
    }
}

void frmSchedule::ShowCollections()
{
    m_fgCollection->show();
    m_fgCollection->clear();
    m_fgCollection->setColumnCount(3);
    m_fgCollection->setRowCount(0);
    m_fgCollection->setHorizontalHeaderLabels(
        {QStringLiteral("Collection"), QStringLiteral("Name"), QStringLiteral("Next Run")});
    for (int col = 0; col < 3; ++col)
        m_fgCollection->setColumnWidth(col, pixels(kCollectionColumnTwips[col]));
    clsSchedule& store = schedule();
    for (int row = 0; row < store.CollectionCount(); ++row) {
        store.CollectionPosition(row);
        if (store.CollectionItem() != m_reportId)
            continue;
        const QString id = store.CollectionID();
        const int at = m_fgCollection->rowCount();
        m_fgCollection->insertRow(at);
        const QString texts[] = {id, store.CollectionDescription(id), store.CollectionNextRun(id)};
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            if (col != 1)
                item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            m_fgCollection->setItem(at, col, item);
        }
    }
    // No heading or date is cut or wrapped: a column is at least as wide as what it shows.
    m_fgCollection->setWordWrap(false);
    for (int col = 0; col < 3; ++col)
        m_fgCollection->setColumnWidth(col, std::max({m_fgCollection->columnWidth(col),
                                                      static_cast<QAbstractItemView*>(m_fgCollection)->sizeHintForColumn(col),
                                                      m_fgCollection->horizontalHeader()->sectionSizeHint(col)}));
}

// ---- Preview ------------------------------------------------------------------------------------

QString frmSchedule::FirstRunText() const
{
    const QString calendar = ownJobExists() ? ownJob().CustomCalendarFile() : QString();
    return FirstRunPreview::text(m_cmbWhen->currentText(), QxDate::fromQDate(m_dtDay->date()),
                                 qMax(0, m_cmbHour->currentIndex()), qMax(0, m_cmbMin->currentIndex()),
                                 calendar);
}

void frmSchedule::refreshPreview()
{
    if (m_bLoading)
        return;
    m_lDayMessage->setText(FirstRunText());
}

void frmSchedule::whenChanged()
{
    if (m_bLoading)
        return;
    m_whenTouched = true;
    refreshPreview();
}

// ---- Files --------------------------------------------------------------------------------------

void frmSchedule::BrowseOutputFile()
{
    const QString filter = OutputFileRules::browseFilterFor(m_cmbFormat->currentText());
    if (filter.isEmpty())
        return;
    QString folder = DTReg::GetAppSetting(QStringLiteral("System"), QStringLiteral("Load Output"), QString());
    if (folder.isEmpty())
        folder = ProgramFolder::path();
    const QString output = m_txtOutput->text();
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName.clear();
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.DialogTitle.clear();
    dialog.InitDir = ProgramFolder::locate(output.isEmpty() ? folder : CommonFile::GetFolderName(output));
    // The output file is made by the run: a name that does not exist yet is what the user wants.
    if (dialog.ShowSave(this))
        m_txtOutput->setText(dialog.FileName);
}

void frmSchedule::browseAttachment(QPlainTextEdit* box)
{
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName.clear();
    dialog.Filter = QLatin1String(OutputFileRules::kAttachFilter);
    dialog.FilterIndex = 1;
    dialog.DialogTitle.clear();
    if (dialog.ShowOpen(this))
        box->setPlainText(OutputFileRules::appendAttachment(box->toPlainText(), dialog.FileName));
}

void frmSchedule::selectCalendarFile()
{
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName.clear();
    dialog.Filter = QLatin1String(OutputFileRules::kCalendarFilter);
    dialog.FilterIndex = 1;
    dialog.DialogTitle.clear();
    dialog.InitDir = ProgramFolder::path();
    if (!dialog.ShowOpen(this))
        return;
    if (!ownJobExists()) {
        Messages::show(QStringLiteral("Select File"),
                       QStringLiteral("Schedule item %1 no longer exists").arg(m_reportId),
                       MessageService::Warning);
        return;
    }
    ownJob().setCustomCalendarFile(dialog.FileName);
    refreshPreview();
}

void frmSchedule::editCalendar()
{
    const QString file = ownJobExists() ? ownJob().CustomCalendarFile() : QString();
    if (file.isEmpty()) {
        Messages::show(QStringLiteral("Edit Calendar"),
                       QStringLiteral("Please select a calendar file for this report"),
                       MessageService::Warning);
        return;
    }
    if (links().openCalendarList)
        links().openCalendarList(file);
}

void frmSchedule::openHelp()
{
    const QString page = ProgramFolder::file(kHelpPage);
    if (QFileInfo(page).isFile())
        qxShared::ShellOpenDocument(page);
}

// ---- Commands -----------------------------------------------------------------------------------

void frmSchedule::cmdSave_Click()
{
    if (SaveSchedule())
        close();
}

void frmSchedule::cmdApply_Click()
{
    SaveSchedule();
}

void frmSchedule::cmdExit_Click()
{
    close();
}

void frmSchedule::navigate(int step)
{
    // A refused save keeps the editor on its job with the edits.
    if (!SaveSchedule())
        return;
    // The moves start from the editor's own job; a move that finds nothing stays on it.
    clsSchedule& store = schedule();
    store.Find(m_reportId);
    if (step == -2)
        store.MoveFirst();
    else if (step == 2)
        store.MoveLast();
    else if (step == 1)
        store.MoveNext(m_reportId);
    else
        store.MovePrior(m_reportId);
    const QString shown = store.Position() >= 0 ? store.ReportID() : m_reportId;
    if (ScheduleJob(store, shown).exists())
        showJob(shown);
}

void frmSchedule::cmdNow_Click()
{
    if (!SaveSchedule())
        return;
    if (WindowSupport::jobRunInProgress() || Heartbeat::runInProgress()) {
        Messages::show(QStringLiteral("Run Now"),
                       QStringLiteral("Please wait until report has finished processing"));
        return;
    }
    const QString id = m_reportId;
    WindowGuard guard(this); // a run's mail waits let the window close
    basQuilvex7::RunScheduleItem(id);
    if (schedule().Confirm(id))
        WindowSupport::saveSchedule(guard.alive() ? this : nullptr);
}

void frmSchedule::mnuRunNow_Click()
{
    const QPointer<frmSchedule> self(this); // the question pumps events
    if (Messages::show(QStringLiteral("Run Now"), QStringLiteral("Confirm you want to run Schedule Item ") + m_reportId,
                       MessageService::NoIcon, MessageService::YesNo,
                       MessageService::AnswerNo) != MessageService::AnswerYes ||
        !self)
        return;
    cmdNow_Click();
}

// ---- Activation ---------------------------------------------------------------------------------

void frmSchedule::handOver()
{
    if (!ownJobExists())
        return; // nothing to save into
    const QString text = QStringLiteral("You are currently editing schedule item ") + m_reportId + u'\n' +
                         QStringLiteral("Report Title=") + m_txtReportName->text() + u'\n' +
                         QStringLiteral("Do you wish to save changes?");
    if (Messages::show(QStringLiteral("Edit Schedule"), text, MessageService::Question, MessageService::YesNo,
                       MessageService::AnswerYes) == MessageService::AnswerYes)
        SaveSchedule();
}

void frmSchedule::Form_Activate()
{
    // The job may have been removed meanwhile: the controls stay, and a save is refused.
    if (ownJobExists())
        showJob(m_reportId);
}

void frmSchedule::focusWindowChanged(QWindow* window)
{
    if (!window)
        return; // another program has the focus; coming back from it reloads nothing
    QWindow* mine = windowHandle();
    if (window == mine && m_lastFocus && m_lastFocus != mine && m_lastFocus->modality() == Qt::NonModal &&
        m_lastFocus->transientParent() != mine)
        Form_Activate();
    m_lastFocus = window;
}

void frmSchedule::closeEvent(QCloseEvent* event)
{
    storePlace();
    event->accept();
}
