#include "DialogFixture.h"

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
    qputenv("XDG_CONFIG_HOME", folder().toUtf8() + "/config");
    QDir(folder()).mkdir(QStringLiteral("Web"));
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Clear();
    schedule.setXmlFile(QString());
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
    qunsetenv("XDG_CONFIG_HOME");
    ProgramFolderTest::TearDown();
}

void DialogTest::type(QWidget& w, const char* name, const QString& text)
{
    const QString objectName = QString::fromLatin1(name);
    if (auto* combo = w.findChild<QComboBox*>(objectName)) {
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        if (combo->isEditable())
            combo->setEditText(text);
        return;
    }
    child<QLineEdit>(w, name)->setText(text);
}

void DialogTest::typeKeys(QWidget& w, const char* name, const QString& text)
{
    QWidget* box = child<QWidget>(w, name);
    if (auto* combo = qobject_cast<QComboBox*>(box))
        box = combo->lineEdit();
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

void DialogTest::press(QWidget& w, const char* name)
{
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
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
    QStringList out;
    for (const MessageService::Box& box : m_messages.shown)
        out << box.title + QStringLiteral(": ") + box.text;
    m_messages.shown.clear();
    return out;
}

void DialogTest::screenshot(QWidget& w, const QString& name)
{
    const QString dir = QStringLiteral(QX_BINARY_DIR) + QStringLiteral("/artefacts");
    QDir().mkpath(dir);
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + u'/' + name + QStringLiteral(".png"))) << qPrintable(name);
}
