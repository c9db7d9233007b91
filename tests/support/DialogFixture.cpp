/*
 * Gives each dialog test a fresh program folder with a Web subfolder and its own settings home,
 * and resets the shared schedule and log. TearDown closes every window before the folder goes, and
 * the helpers type into or read a control by its object name.
 */
#include "DialogFixture.h"

#include "ScheduledJobs.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

#include <QApplication>
#include <QDir>
#include <QTest>

void DialogTest::SetUp()
{
    ProgramFolderTest::SetUp();
    // The settings home is set after the base SetUp has given the folder, and TearDown restores it
    // before the base TearDown runs.
    m_configHome.set(folder() + QStringLiteral("/config"));
    QDir(folder()).mkdir(QStringLiteral("Web"));
    clsSchedule& schedule = qxShared::Schedule();
    emptySchedule(schedule);
    schedule.setXmlDir(folder());
    schedule.setBRunning(false);
    schedule.setCurrentlyProcessing(QString());
    qxShared::Log().Clear();
}

void DialogTest::TearDown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QApplication::processEvents();
    m_configHome.restore();
    ProgramFolderTest::TearDown();
}

void DialogTest::type(QWidget& w, const char* name, const QString& text)
{
    auto* combo = w.findChild<QComboBox*>(QString::fromLatin1(name));
    // An editable combo box takes typed keys like a line edit; only a non-editable one is moved by
    // pickByKeys.
    if (combo && !combo->isEditable())
        UserInput::pickByKeys(combo, text);
    else
        UserInput::typeInto(child<QWidget>(w, name), text);
}

QString DialogTest::text(QWidget& w, const char* name)
{
    const QString objectName = QString::fromLatin1(name);
    if (auto* combo = w.findChild<QComboBox*>(objectName))
        return combo->currentText();
    return child<QLineEdit>(w, name)->text();
}

QStringList DialogTest::takeMessages()
{
    const QStringList out = shownTexts(m_messages, u": ");
    m_messages.shown.clear();
    return out;
}
