#include "platform/DataFile.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace DataFile {

QString folderProblem()
{
    return SafeOpen::ownFolderProblem(ProgramFolder::path());
}

SafeOpen::Descriptor open(const QString& path, QString* error, bool* missing)
{
    if (missing)
        *missing = false;
    // The folder checked is the folder read from: a file in it is opened relative to it.
    const QString home = ProgramFolder::path();
    const SafeOpen::Descriptor folder = SafeOpen::openOwnFolder(home, error);
    if (!folder.valid())
        return SafeOpen::Descriptor();
    const QString inside = ProgramFolder::relativeName(path);
    if (QDir::isRelativePath(path) || inside == path)
        return SafeOpen::openOwnFile(path, error, missing);
    return SafeOpen::openOwnFile(folder, home, inside, error, missing);
}

QString problem(const QString& path, bool* missing)
{
    QString error;
    open(path, &error, missing);
    return error;
}

bool open(QFile& file, const QString& path, QString* error, bool* missing)
{
    SafeOpen::Descriptor fd = open(path, error, missing);
    if (!fd.valid())
        return false;
    file.setObjectName(path);
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        return false;
    }
    fd.release();
    return true;
}

QString nameOf(const QFile& file)
{
    return file.objectName().isEmpty() ? file.fileName() : file.objectName();
}

bool read(const QString& path, QByteArray* bytes, QString* error, bool* missing)
{
    QFile file;
    if (!open(file, path, error, missing))
        return false;
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace DataFile
