#pragma once

#include "core/QxDate.h"

#include <QString>
#include <QStringList>

// The %-codes of an output path and the folders it needs.
namespace basQuilvex7 {

// The error number of a folder that cannot be made.
constexpr int kPathAccessError = 75;

// The path with its date, time and collection codes replaced; every missing folder of the
// result has been created (QxError when one cannot be). The clock is read once per path, so
// codes of one path never straddle a minute or a midnight.
QString ExpandPathMacros(const QString& path);

// Creates, from the top down, each folder of the file path that does not exist; the last
// component (the file name) is not created. A network path (two leading separators) never
// creates its server or share.
void MakeFolderPath(const QString& path);

} // namespace basQuilvex7

namespace PathMacros {

// The code replacement alone, at a given moment and with a given collection name.
QString expandCodes(const QString& path, const QxDate& now, const QString& collectionName);

// The folders MakeFolderPath would make (whether they exist or not), top first, "/" form.
QStringList foldersOf(const QString& path);

} // namespace PathMacros
