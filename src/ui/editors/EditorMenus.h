#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;

// A menu item of the editors, named after its control so tests and openers find it.
QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {});
