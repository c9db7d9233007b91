#include "UserInput.h"

#include "Controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace UserInput {

void typeInto(QWidget* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    if (auto* combo = qobject_cast<QComboBox*>(box)) {
        ASSERT_TRUE(combo->isEditable()) << combo->objectName().toStdString() << " takes no typing";
        box = combo->lineEdit();
    }
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        typeCharacters(box, text);
}

void typeCharacters(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && c.isPrint())
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void pickByKeys(QComboBox* combo, const QString& text)
{
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(index, 0) << combo->objectName().toStdString() << " has no entry " << text.toStdString();
    // F4 opens the list, the arrows move in it, Enter takes the entry: the combo reports the
    // choice as it does for a person, also when the entry was shown already.
    QWidget* target = combo->isEditable() ? static_cast<QWidget*>(combo->lineEdit()) : combo;
    QTest::keyClick(target, Qt::Key_F4);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); })) << combo->objectName().toStdString();
    // A step that does not move (a disabled entry in the way) ends the walk.
    for (int before = -2; list->currentIndex().row() != index && list->currentIndex().row() != before;) {
        before = list->currentIndex().row();
        QTest::keyClick(list, index > before ? Qt::Key_Down : Qt::Key_Up);
    }
    ASSERT_EQ(list->currentIndex().row(), index)
        << combo->objectName().toStdString() << " " << text.toStdString();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(combo->currentIndex(), index) << combo->objectName().toStdString() << " " << text.toStdString();
}

void clickCell(QAbstractItemView* view, int row, int column)
{
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(row, column);
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
}

void doubleClickCell(QAbstractItemView* view, int row, int column)
{
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(row, column);
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void typeText(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        if (c.isUpper()) {
            QTest::keyPress(target, Qt::Key_Shift);
            QTest::keyClick(target, c.toLatin1(), Qt::ShiftModifier);
            QTest::keyRelease(target, Qt::Key_Shift);
        } else {
            QTest::keyClick(target, c.toLatin1());
        }
    }
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWidget* target = QApplication::focusWidget())
        QTest::keyClick(target, key, modifiers);
}

FileDialogAnswer::FileDialogAnswer(const QString& typed) : m_typed(typed)
{
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { answer(); });
    m_poll.start();
}

FileDialogAnswer::~FileDialogAnswer()
{
    m_poll.stop();
    EXPECT_TRUE(m_answered) << "no file dialog came for " << m_typed.toStdString();
}

void FileDialogAnswer::answer()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    m_poll.stop();
    m_answered = true;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        ADD_FAILURE() << "the file dialog has no file name box";
        dialog->reject();
        return;
    }
    QTest::keyClicks(name, m_typed);
    QTest::keyClick(name, Qt::Key_Return);
}

void clickButton(const QObject& window, const char* name)
{
    if (auto* button = child<QAbstractButton>(window, QLatin1String(name)))
        QTest::mouseClick(button, Qt::LeftButton);
}

void trigger(const QObject& window, const char* name)
{
    if (auto* action = child<QAction>(window, QLatin1String(name)))
        action->trigger();
}

} // namespace UserInput
