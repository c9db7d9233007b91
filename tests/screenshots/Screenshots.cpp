// Pictures of every window at its first-start size, for a person to look at: the main window
// with each of its menus open, the editors and the settings dialogs. Run by ./scripts/test after
// the tests; writes PNG files to the folder given (build/artefacts). Checks nothing.
//   qx_screenshots <artefacts folder>

#include "core/Clock.h"
#include "engine/ManagerMain.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"
#include "ui/main/frmAbout.h"
#include "ui/main/frmAdv.h"
#include "ui/main/frmBackup.h"
#include "ui/main/frmBusinessCal.h"
#include "ui/main/frmDates.h"
#include "ui/main/frmDomain.h"
#include "ui/main/frmFind.h"
#include "ui/main/frmFormat.h"
#include "ui/main/frmLog.h"
#include "ui/main/frmLogSetting.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSchedule.h"
#include "ui/main/frmSendMail.h"
#include "ui/main/frmSetTimer.h"
#include "ui/main/frmSettings.h"
#include "ui/main/frmTextView.h"
#include "ui/editors/frmConnect.h"
#include "ui/editors/frmList.h"
#include "ui/editors/frmMulti.h"
#include "ui/editors/frmPack.h"
#include "ui/editors/frmPackList.h"
#include "ui/main/frmPList.h"
#include "ui/main/frmTableMap.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

QString g_artefacts;
int g_failed = 0;

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(entry.filePath(), to + u'/' + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + u'/' + entry.fileName());
    }
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void save(const QPixmap& picture, const QString& name)
{
    const QString path = g_artefacts + u'/' + name;
    if (!picture.save(path)) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        ++g_failed;
    }
}

// Shows the window, pictures it and closes it.
void picture(QWidget& window, const QString& name)
{
    window.show();
    settle();
    save(window.grab(), name);
    window.close();
    settle();
}

// The main window, then the same with each of its menus open.
void mainWindow()
{
    frmMain w;
    w.Form_Load();
    w.show();
    settle();
    save(w.grab(), QStringLiteral("main-window.png"));
    for (QAction* top : w.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        w.menuBar()->setActiveAction(top);
        settle();
        QPixmap picture(w.size().expandedTo(QSize(w.width(), 720)));
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, w.grab());
        if (menu->isVisible())
            painter.drawPixmap(menu->pos() - w.mapToGlobal(QPoint(0, 0)), menu->grab());
        painter.end();
        save(picture, QStringLiteral("main-menu-") + top->objectName() + QStringLiteral(".png"));
        w.menuBar()->setActiveAction(nullptr);
        menu->hide();
    }
    w.hide();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The pictures use settings and a program folder of their own, removed at the end.
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: qx_screenshots <artefacts folder>\n";
        return 2;
    }
    g_artefacts = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_artefacts);

    const QString folder = scratch.path() + QStringLiteral("/program");
    QDir().mkpath(folder + QStringLiteral("/Web"));
    ProgramFolder::setPath(folder);
    FixedClock clock(QxDate::fromParts(2026, 12, 14, 9, 0));
    Clock::setInstance(&clock);
    ScriptedMessageService messages; // every question takes its default answer
    MessageService::setInstance(&messages);

    copyFolder(QStringLiteral(QX_SOURCE_DIR "/sample"), folder);
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Load(folder + QStringLiteral("/Quilvex.XML"));
    schedule.setXmlDir(folder);
    // The layout a first start has: no Form.XML yet.
    clsViewer& viewer = qxShared::Viewer();
    viewer.Initialise();
    viewer.lWidth = ManagerMain::kFirstLayoutWidth;
    viewer.lHeight = ManagerMain::kFirstLayoutHeight;
    viewer.lColDate = viewer.lColRun = 1980;
    viewer.lColDesc = viewer.lColFile = viewer.lColDest = 3000;

    mainWindow();
    schedule.MoveFirst();
    const QString firstJob = schedule.ReportID();

    const std::pair<const char*, std::function<QWidget&()>> windows[] = {
        {"job-editor", [&]() -> QWidget& { return frmSchedule::open(firstJob); }},
        {"log-viewer", []() -> QWidget& { return frmLog::showWindow(); }},
        {"log-settings", []() -> QWidget& { return frmLogSetting::showWindow(); }},
        {"list-editor", []() -> QWidget& { return frmList::showWindow(); }},
        {"text-viewer",
         [&]() -> QWidget& { return frmTextView::open(folder + QStringLiteral("/notes.txt")); }},
        {"settings", []() -> QWidget& { return frmSettings::showWindow(); }},
        {"backup", []() -> QWidget& { return frmBackup::showWindow(); }},
        {"business-calendar", []() -> QWidget& { return frmBusinessCal::showWindow(); }},
        {"dynamic-dates", []() -> QWidget& { return frmDates::openDialog(); }},
        {"export-formats", []() -> QWidget& { return frmFormat::showWindow(); }},
        {"set-timer", []() -> QWidget& { return frmSetTimer::showWindow(); }},
        {"advance", []() -> QWidget& { return frmAdv::showWindow(); }},
        {"find-replace", []() -> QWidget& { return frmFind::showWindow(); }},
        {"about", []() -> QWidget& { return frmAbout::showAbout(); }},
        {"smtp", []() -> QWidget& { return *new frmSMTP; }},
        {"send-mail", []() -> QWidget& { return *new frmSendMail; }},
        {"domains", []() -> QWidget& { return *new frmDomain; }},
    };
    for (const auto& [name, open] : windows) {
        QWidget& window = open();
        window.setAttribute(Qt::WA_DeleteOnClose);
        picture(window, QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    // A collection of the first two jobs, for the editors that show collections.
    schedule.AddNew();
    const QString collection = schedule.ReportID();
    schedule.setName(QStringLiteral("Month end"));
    schedule.setFile(QStringLiteral("COLLECTION"));
    schedule.MoveFirst();
    schedule.MoveNext(firstJob);
    const QString secondJob = schedule.ReportID();
    for (const QString& member : {firstJob, secondJob}) {
        schedule.NewCollectionItem();
        schedule.setCollectionID(collection);
        schedule.setCollectionItem(member);
    }
    // The job editor on each destination tab, and in a collection.
    const std::pair<const char*, int> destinations[] = {
        {"job-editor-email", 1}, {"job-editor-printer", 2}, {"job-editor-multirun", 3}};
    for (const auto& [name, index] : destinations) {
        frmSchedule& editor = frmSchedule::open(firstJob);
        editor.setAttribute(Qt::WA_DeleteOnClose);
        if (auto* destination = editor.findChild<QComboBox*>(QStringLiteral("cmbDest")))
            destination->setCurrentIndex(index);
        picture(editor, QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    {
        frmSchedule& editor = frmSchedule::open(firstJob);
        editor.setAttribute(Qt::WA_DeleteOnClose);
        if (auto* inCollection = editor.findChild<QRadioButton*>(QStringLiteral("optRun(2)")))
            inCollection->setChecked(true);
        picture(editor, QStringLiteral("job-editor-collection.png"));
    }
    const std::pair<const char*, std::function<QWidget&()>> editors[] = {
        {"parameters", [&]() -> QWidget& { return frmPList::openJob(firstJob); }},
        {"table-mapping",
         [&]() -> QWidget& {
             return frmTableMap::showWindow(firstJob, QStringLiteral("Reports/OrdersByRegion.rpt"));
         }},
        {"collection-editor", [&]() -> QWidget& { return frmPack::openCollection(collection); }},
        {"add-to-collection",
         [&]() -> QWidget& { return frmPackList::openFor(collection, QStringLiteral("Month end")); }},
        {"connections", []() -> QWidget& { return *frmConnect::open(nullptr, true); }},
    };
    for (const auto& [name, open] : editors) {
        QWidget& window = open();
        window.setAttribute(Qt::WA_DeleteOnClose);
        picture(window, QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    {
        // A definition with a row of each kind and a comment, as a user's would have.
        QFile definition(folder + QStringLiteral("/Reports/OrdersByRegion-mr.txt"));
        if (definition.open(QIODevice::WriteOnly))
            definition.write("//Each region to its own destination\r\n"
                             "\"{?Region}\",\"North\",\"D\",\"CSV File\",\"Output/North.csv\",\"\"\r\n"
                             "\"{?Region}\",\"East\",\"D\",\"Acrobat File\",\"Output/East.pdf\",\"\"\r\n"
                             "\"{?Region}\",\"South\",\"E\",\"Excel Worksheet\",\"south@example.test\","
                             "\"South orders\"\r\n"
                             "\"{?Region}\",\"West\",\"P\",\"\",\"<printers.lst>\",\"2\"\r\n");
        definition.close();
        frmMulti multi;
        multi.LoadForm(firstJob);
        picture(multi, QStringLiteral("multirun-editor.png"));
    }

    MessageService::setInstance(nullptr);
    Clock::setInstance(nullptr);
    ProgramFolder::setPath(QString());
    return g_failed == 0 ? 0 : 1;
}
