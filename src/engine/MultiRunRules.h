#pragma once

#include "engine/MultiRunFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the multi-run editor that do not need its window: the lists it offers, how the
// kind and format above the grid and the selected parameter follow from a file's rows, the
// checks of Save, sorting, the Table Map switch and the combined "*ALL*" values.
namespace MultiRunRules {

inline const QString kAll = QStringLiteral("*ALL*");
inline const QString kTableMap = QStringLiteral("{$TableMap}");
inline const QString kComment = QStringLiteral("Comment");
inline const QString kCustom = QStringLiteral("Custom");
inline const QString kNoPrinter = QStringLiteral("No Printer");

// The grid's columns: value, output kind, format, destination, subject or extra, browse.
enum Column { kValue = 0, kOutput, kFormat, kDestination, kExtra, kBrowse };
inline constexpr int kWrittenColumns = 5;

// One grid row as text, columns 0 to 4.
using GridRow = QStringList;

// The lists above the grid and the pickers over a cell.
const QStringList& outputKinds();   // cmbOutput, "Custom" last
const QStringList& outputFormats(); // cmbFormat, "Custom" last
const QStringList& outputPicker();  // the output picker
const QStringList& formatPicker();  // the format picker
// The printer picker: the installed printers ("No Printer" alone when none), the cell's
// list-file reference ("<...>") appended when it is none of them; and the item preselected.
struct Picker
{
    QStringList items;
    int selected = 0;
};
Picker printerPicker(const QStringList& installed, const QString& cell);
// The item equal to the cell's text, else the first.
int preselected(const QStringList& items, const QString& cell);

// A row is a comment when its output kind is empty and its last written column says "Comment".
bool isComment(const GridRow& row);

// A definition file's rows as the grid shows them: a comment line becomes a comment row, a value
// line its value, output kind, format, destination and extra.
struct FileRows
{
    QList<GridRow> rows;
    QStringList parameters; // the different parameters the value lines set, in order of first use
    QString lastParameter;  // the last value line's, empty when there is none
};
FileRows rowsOfFile(const QList<MultiRunFile::Row>& lines);
// The grid's rows as the definition file's, every value line setting `parameter`: the output
// kind stored by its first letter, a comment row without text left out.
QList<MultiRunFile::Row> fileOfRows(const QList<GridRow>& rows, const QString& parameter);

// The kind and format shown above a file's rows: row 1's, or "Custom" when a later row differs.
struct Header
{
    QString kind;
    QString format;
};
Header headerOf(const QList<GridRow>& rows);
// The output list's entry for a kind: the first whose first character is the kind's; -1 (no
// change) for an empty kind.
int outputIndexFor(const QString& kind);

// The parameter list after reading a file whose last value line names `parameter` (empty when
// it has none): the index to select, appending the parameter when the list lacks it.
int selectParameter(QStringList& items, const QString& parameter);

// The Table Map switch on the parameter list; `selected` is the index selected before and
// after (-1 for none).
void switchTableMap(QStringList& items, int& selected, bool on);

// Rows put in ascending order of one column, compared code by code; equal texts keep their
// order.
void sortRows(QList<GridRow>& rows, int column);

// A failed check of Save. A refusal ends the save whatever the user answers; a warning asks OK
// (go on) or Cancel.
struct Finding
{
    int line = 0; // 1-based row under the heading
    QString text;
    QString title;
    bool refusal = false;
};
// Every finding of the rows, top to bottom. `items` is the parameter list (for the names a
// combined value may hold).
QList<Finding> checkRows(const QList<GridRow>& rows, const QString& parameter, const QStringList& items);

// The combined value of the names (in order) and their values: each name followed by its value.
QString composeAll(const QStringList& names, const QStringList& values);
// The value of each name in a combined value: the text after its first occurrence up to the
// next "{" or the end; empty when it does not occur.
QStringList parseAll(const QStringList& names, const QString& combined);
// The names a combined value holds for a parameter list: every item except "*ALL*".
QStringList allNames(const QStringList& items);

// The destination of a disk row after its format changed: a bare name goes into the
// definition file's folder and the extension follows the format. Nothing (the destination
// stays) for a format the picker does not offer, which has no extension.
std::optional<QString> destinationForFormat(const QString& destination, const QString& controlFile,
                                            const QString& format);

// The file dialog filter of a row's format for the destination browse.
QString destinationFilter(const QString& format);

} // namespace MultiRunRules
