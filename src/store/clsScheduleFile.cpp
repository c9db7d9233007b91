#include "store/clsSchedule.h"

// The schedule file: Load, ReadTags, Save, SaveBackup and AddFolder2Schedule.

void clsSchedule::Load(const QString& fileName)
{
    Q_UNUSED(fileName);
}

void clsSchedule::ReadTags(QString& line)
{
    line = line.trimmed();
}

void clsSchedule::Save(const QString& fileName)
{
    Q_UNUSED(fileName);
}

void clsSchedule::SaveBackup(const QString& fileName)
{
    if (!fileName.isEmpty())
        Save(fileName);
}

void clsSchedule::AddFolder2Schedule(const QString& pathInFolder)
{
    Q_UNUSED(pathInFolder);
}
