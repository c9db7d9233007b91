// A multi-run definition, as the run and as the editor read it.
#include "FuzzSupport.h"

#include "engine/MultiRunFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Written under Reports, where multi-run definitions live, because the readers below take a
    // file name and not the bytes.
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Reports/x-mr.txt"));
    QStringList lines;
    QString error;
    MultiRunFile::readLines(path, &lines, &error);
    // Every line readLines returns goes to both the run's parser and the editor's parser. The
    // error text is not checked; only a crash or a sanitizer report counts.
    for (const QString& line : lines) {
        (void)MultiRunFile::parseEngineLine(line);
        (void)MultiRunFile::parseEditorLine(line);
    }
    // The editor reads the file again from the path, and each row it gets back is turned into a
    // line of text again.
    for (const MultiRunFile::Row& row : MultiRunFile::readEditorRows(path))
        (void)MultiRunFile::lineText(row);
    (void)MultiRunFile::controlledParameter(path);
    return 0;
}
