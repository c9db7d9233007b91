#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QString>
#include <QTest>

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
        QTest::keyClick(target, c.toLatin1());
    }
}

// One key to the widget that has the focus.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    if (QWidget* target = QApplication::focusWidget())
        QTest::keyClick(target, key, modifiers);
}

} // namespace UserInput
