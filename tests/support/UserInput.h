#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTimer>

// Input as a user gives it: mouse clicks at a place on a widget and keys that go wherever the
// focus is at each key, so a key that opens an editor sends the next keys into that editor.
namespace UserInput {

// A mouse click at the centre of a cell of a grid or list.
inline void clickCell(QAbstractItemView* view, int row, int column)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row, column)).center());
}

// The keys of the text, each to the widget that has the focus when it is typed.
inline void typeText(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        // A capital comes with Shift pressed first, as from a keyboard.
        if (c.isUpper()) {
            QTest::keyPress(target, Qt::Key_Shift);
            QTest::keyClick(target, c.toLatin1(), Qt::ShiftModifier);
            QTest::keyRelease(target, Qt::Key_Shift);
        } else {
            QTest::keyClick(target, c.toLatin1());
        }
    }
}

// Answers the next file dialog the program shows as a user does: the name typed into its file
// name box by keys, then Enter. Call it before the command that shows the dialog.
inline void answerFileDialog(const QString& typed)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->reject();
            return;
        }
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll->start();
}

// One key to the widget that has the focus.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    if (QWidget* target = QApplication::focusWidget())
        QTest::keyClick(target, key, modifiers);
}

} // namespace UserInput
