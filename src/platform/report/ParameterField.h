#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A parameter field of a report: its definition from the report file and the current values a
// caller gives it before the records are read.
class ParameterField
{
public:
    enum ValueType {
        Number = 7,
        Currency = 8,
        Boolean = 9,
        Date = 10,
        Time = 11,
        Text = 12,
        DateTime = 16,
    };

    ParameterField(const QString& name, int valueType, bool multipleValues, const QString& prompt,
                   const QList<QVariant>& defaultValues);

    QString name() const { return m_name; } // without "{?" and "}"
    QString formulaName() const;            // "{?" + name + "}"
    int valueType() const { return m_valueType; }
    // The kind of value a field of that value type holds (QString for text and unknown types).
    static QMetaType::Type metaTypeOf(int valueType);
    bool enableMultipleValues() const { return m_multipleValues; }
    QString prompt() const { return m_prompt; }
    QList<QVariant> defaultValues() const { return m_defaults; }

    // A value of the field's kind: a number (double), a bool, a QDate or QDateTime, a QTime, a
    // text; other kinds are converted where they can be.
    void addCurrentValue(const QVariant& value);
    void clearCurrentValues() { m_current.clear(); }
    int numberOfCurrentValues() const { return int(m_current.size()); }
    QList<QVariant> currentValues() const { return m_current; }

    // The values a read uses: the current values, else the defaults.
    QList<QVariant> effectiveValues() const;

private:
    QString m_name;
    int m_valueType;
    bool m_multipleValues;
    QString m_prompt;
    QList<QVariant> m_defaults;
    QList<QVariant> m_current;
};
