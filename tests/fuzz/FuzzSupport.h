#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: the input as bytes, as text, or as a file in a folder of the
// process's own (the readers under test take file names).
namespace Fuzz {

QByteArray bytes(const uint8_t* data, size_t size);
// The folder the inputs are written to (in memory where the system allows); also the program
// folder of the run.
QString folder();
// Writes the input to folder()/name and returns the full path.
QString writeInput(const uint8_t* data, size_t size, const QString& name);

} // namespace Fuzz
