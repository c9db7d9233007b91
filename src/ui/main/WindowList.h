#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The program's own open windows in the order they were opened: the main window, editors and
// dialogs. Pop-ups, tooltips, menus, message boxes and file dialogs are not counted. A window
// that is closed (hidden) leaves the list and goes to its end when it is opened again.
class WindowList : public QObject
{
    Q_OBJECT

public:
    // The one list, watching the application from its first use.
    static WindowList& instance();

    // Open windows in opening order, without the one given.
    QList<QWidget*> openWindows(const QWidget* except = nullptr) const;

    // True for a window the list counts.
    static bool isProgramWindow(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowList();
    void opened(QWidget* window);

    QList<QPointer<QWidget>> m_windows;
};
