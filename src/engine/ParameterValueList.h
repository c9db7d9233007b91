#pragma once

#include <QString>
#include <QStringList>

// The values of a parameter that accepts several, shown one at a time: the value text split at
// "|" (an empty text is one empty value) and the index of the value shown.
class ParameterValueList
{
public:
    explicit ParameterValueList(const QString& text = QString());

    int count() const { return int(m_values.size()); }
    int index() const { return m_index; }
    QString current() const { return m_values.at(m_index); }
    // The values joined by "|" again.
    QString text() const;
    // The 1-based index, " of ", the count: "2 of 3".
    QString positionText() const;

    void replaceCurrent(const QString& value);
    // Shows the value before / after the one shown; false (nothing changes) at either end.
    bool previous();
    bool next();
    // Appends an empty value and shows it.
    void add();
    // Removes the value shown and shows the one now at its place, or the last one; false (and
    // nothing changes) when it is the only value.
    bool removeCurrent();

private:
    QStringList m_values;
    int m_index = 0;
};
