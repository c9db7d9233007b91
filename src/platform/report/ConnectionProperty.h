#pragma once

#include <QList>
#include <QString>

// One connection property of a database table ("DSN", "Server", "Database", "User ID",
// "Password", "Connection String", ...). Properties have no children in this engine; the child
// count is kept so listings can show it.
class ConnectionProperty
{
public:
    ConnectionProperty(const QString& name, const QString& value) : m_name(name), m_value(value) {}

    QString name() const { return m_name; }
    QString localName() const { return m_name; }
    QString description() const { return m_name; }
    QString value() const { return m_value; }
    void setValue(const QString& value) { m_value = value; }
    int childCount() const { return 0; }

private:
    QString m_name;
    QString m_value;
};
