/*
 * Keeps one list, for the whole process, of the program's windows in the order they were shown,
 * fed by an event filter on the application. A Show of a counted window appends it if it is
 * absent. A Hide that leaves a window invisible removes it. QPointer entries turn null when a
 * window is destroyed. openWindows skips those entries and any window that is hidden.
 */
#include "ui/main/WindowList.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

WindowList& WindowList::instance()
{
    // Allocated once and never deleted, so the filter stays installed for the rest of the run.
    static WindowList* list = new WindowList;
    return *list;
}

WindowList::WindowList()
{
    // Windows already shown before the list was first asked for, in the order Qt holds them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && isProgramWindow(w))
            m_windows.append(w);
    // Filtering on qApp sees the events of every object, including windows created later.
    qApp->installEventFilter(this);
}

bool WindowList::isProgramWindow(const QWidget* widget)
{
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    return !qobject_cast<const QMenu*>(widget) && !qobject_cast<const QMessageBox*>(widget) &&
           !qobject_cast<const QFileDialog*>(widget);
}

bool WindowList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                // Show goes through opened, which applies isProgramWindow. Hide removes any window
                // that no longer reports itself visible, counted or not.
                if (event->type() == QEvent::Show)
                    opened(widget);
                else if (!widget->isVisible())
                    m_windows.removeAll(widget);
            }
        }
    }
    // The filter never consumes an event: the base call returns false.
    return QObject::eventFilter(watched, event);
}

void WindowList::opened(QWidget* window)
{
    // Drops entries for windows destroyed since the last call, which QPointer has already set to
    // null.
    m_windows.removeAll(nullptr);
    // A window shown again while it is still listed keeps its earlier place.
    if (!isProgramWindow(window) || m_windows.contains(window))
        return;
    m_windows.append(window);
}

QList<QWidget*> WindowList::openWindows(const QWidget* except) const
{
    QList<QWidget*> list;
    // A window hidden without a Hide event reaching the filter is still left out here.
    for (const QPointer<QWidget>& w : m_windows)
        if (w && w != except && w->isVisible())
            list.append(w.data());
    return list;
}
