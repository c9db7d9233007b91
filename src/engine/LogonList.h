#pragma once

#include <QList>
#include <QString>

class ReportApplication;

// The database logons an operation made, so it can log off every one of them when it ends.
// The list grows as needed; an entry is kept once per driver, server and database.
class LogonList
{
public:
    struct Entry
    {
        QString dll;
        QString server;
        QString database;
        bool operator==(const Entry&) const = default;
    };

    void add(const QString& dll, const QString& server, const QString& database);
    void clear() { m_entries.clear(); }

    // Logs off every entry through the application object; failures are ignored. The list is
    // empty afterwards.
    void logOffAll(ReportApplication& application);

private:
    QList<Entry> m_entries;
};
