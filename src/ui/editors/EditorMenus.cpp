/*
 * Adds a captioned item to a menu with an object name and a shortcut, so the item can be found by
 * name.
 */
#include "ui/editors/EditorMenus.h"

#include <QAction>
#include <QMenu>

QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}
