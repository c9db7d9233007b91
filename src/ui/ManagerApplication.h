#pragma once

#include <QApplication>

// The program's application object. An exception that a window command lets out would otherwise
// end the process, and with it the scheduler: here it becomes a message box and a run-log
// record, and the event loop, the main window's timer with it, goes on.
class ManagerApplication : public QApplication
{
public:
    ManagerApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void reportFailure(const QString& reason);
};
