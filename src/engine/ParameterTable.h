#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The parameter editor's working table: one row per report parameter field, in the report's
// order (for a collection, the union of its members' fields), with the value text to store.
class ParameterTable
{
public:
    struct Row
    {
        QString name; // without "{?" and "}"
        int typeCode = 0;
        bool multiple = false;
        QString prompt;
        QString value;
        bool changed = false; // the user changed the value; only such rows are saved
        bool stored = false;  // the job holds a value for it, which a run gives the report
        // The report's own default values as a value text, which a run uses when the job holds
        // none; hasDefault is false when the report has none either.
        QString reportDefault{};
        bool hasDefault = false;
    };

    void clear() { m_rows.clear(); }
    int count() const { return int(m_rows.size()); }
    const Row& row(int index) const { return m_rows.at(index); }
    Row& row(int index) { return m_rows[index]; }
    const QList<Row>& rows() const { return m_rows; }

    // Appends a field unless a row of exactly that name is listed already (a collection lists a
    // name once, with the type, prompt and default of the first member that has it). True when
    // appended. The default is the report's, as a value text; none when the report has none.
    bool addField(const QString& name, int typeCode, bool multiple, const QString& prompt,
                  const std::optional<QString>& reportDefault = std::nullopt);

    // A stored value of the job: the first row of exactly that name whose value is still empty
    // takes it and counts as stored; a name the table does not list is ignored.
    void takeStoredValue(const QString& name, const QString& value);

    // True when the window has an editor for the type (number, currency, string, Boolean, date,
    // date and time).
    static bool hasEditor(int typeCode);
    // True when a row is edited one value at a time: a field that accepts several values and
    // is edited in the text box. A date or Boolean field keeps one value.
    static bool usesValueList(const Row& row);
    // "Can't currently process a parameter with a type of " + the code.
    static QString unsupportedTypeText(int typeCode);

private:
    QList<Row> m_rows;
};
