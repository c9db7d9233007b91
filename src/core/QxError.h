#pragma once

#include <QString>

#include <stdexcept>

// A run-time error passed to the caller, with the classic number and description.
class QxError : public std::runtime_error
{
public:
    enum Number { Overflow = 6, OutOfRange = 9, TypeMismatch = 13, FileNotFound = 53, FileAccess = 75 };

    QxError(int number, const QString& description);
    static QxError outOfRange() { return QxError(OutOfRange, QStringLiteral("Subscript out of range")); }
    static QxError overflow() { return QxError(Overflow, QStringLiteral("Overflow")); }
    // A file that exists but cannot be read: never the same as a missing or empty one.
    static QxError fileAccess(const QString& path, const QString& reason)
    {
        return QxError(FileAccess, QStringLiteral("Cannot read %1: %2").arg(path, reason));
    }
    // A file that could not be written: the old file, when there was one, is unchanged.
    static QxError fileSave(const QString& path, const QString& reason)
    {
        return QxError(FileAccess, QStringLiteral("Cannot save %1: %2").arg(path, reason));
    }

    int number() const { return m_number; }
    QString description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};
