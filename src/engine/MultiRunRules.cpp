/*
 * Holds the editor's rules for the multi-run grid: picker lists, conversion between file Rows and
 * GridRows, a header summary, adjustments to the parameter list, sorting, validation, and
 * combining and splitting values for kAll. rowsOfFile marks a comment row with kComment in the
 * extra column and its text in the value column. isComment and fileOfRows recognise such a row by
 * that mark together with an empty output column. checkRows reports a comma, or a misplaced brace
 * in a kAll value, as a refusal, because the file has no quoting that could hold them.
 */
#include "engine/MultiRunRules.h"

#include "engine/ExportFormats.h"
#include "engine/ReportParameters.h"

#include <algorithm>

namespace MultiRunRules {

namespace {

// Filters are label|pattern| pairs, and this all-files pair closes every filter destinationFilter
// returns.
const QString kAllFiles = QStringLiteral("All Files (*.*)|*.*|");

// Only a kind's first letter is checked, so "E" and "EMail" both pass.
bool isKnownKindLetter(QChar letter)
{
    return letter == u'D' || letter == u'E' || letter == u'P' || letter == u'B';
}

Finding warning(int line, const QString& text, bool missing)
{
    return Finding{
        line, text,
        (missing ? QStringLiteral("Missing value on line ") : QStringLiteral("Invalid value on line ")) +
            QString::number(line),
        false};
}

// True when every "{" of a combined value starts one of the names: a brace anywhere else would
// end a value early when the line is read back.
bool bracesStartNames(const QString& combined, const QStringList& names)
{
    // Each "{" must begin one of the names. With names {a} and {b}, "{a}1{b}x" passes, but "{a}1{"
    // fails at the last brace. Empty names are skipped because every string starts with an empty
    // one.
    for (qsizetype at = combined.indexOf(u'{'); at >= 0; at = combined.indexOf(u'{', at + 1)) {
        const bool name = std::any_of(names.begin(), names.end(), [&](const QString& n) {
            return !n.isEmpty() && QStringView(combined).mid(at).startsWith(n);
        });
        if (!name)
            return false;
    }
    return true;
}

// A mail column names a recipient as a job's address box does: an address (an at sign) or a
// list file ("<team.lst>"), whose entries the run puts in its place.
bool namesRecipient(const QString& text)
{
    // The ">" must come at least one character after "<", so "<>" names no recipient while "<x>"
    // does.
    const qsizetype open = text.indexOf(u'<');
    return text.contains(u'@') || (open >= 0 && text.indexOf(u'>', open + 1) > open + 1);
}

} // namespace

// outputIndexFor matches grid kinds against these entries by first letter.
const QStringList& outputKinds()
{
    static const QStringList items = {QStringLiteral("EMail"), QStringLiteral("Printer"),
                                      QStringLiteral("Disk File"), QStringLiteral("Both (Disk and EMail)"),
                                      kCustom};
    return items;
}

const QStringList& outputFormats()
{
    static const QStringList items = {
        QStringLiteral("Crystal Report"),     QStringLiteral("Excel Worksheet"),
        QStringLiteral("Excel Data"),         QStringLiteral("Rich Text"),
        QStringLiteral("CSV File"),           QStringLiteral("MS Word doc"),
        QStringLiteral("HTML Document"),      QStringLiteral("DHTML Document"),
        QStringLiteral("XML Document"),       QStringLiteral("Acrobat File"),
        QStringLiteral("Text File"),          QStringLiteral("Paginated Text"),
        QStringLiteral("Tab Separated Text"), QStringLiteral("Tab Separated Values"),
        QStringLiteral("Record Format"),      kCustom};
    return items;
}

// fileOfRows keeps only a kind's first letter, so "Both (Disk/EMail)" and "Both (Disk and EMail)"
// are both written as "B".
const QStringList& outputPicker()
{
    static const QStringList items = {QStringLiteral("EMail"), QStringLiteral("Printer"),
                                      QStringLiteral("Disk File"), QStringLiteral("Both (Disk/EMail)")};
    return items;
}

// destinationForFormat also uses this list as the set of formats whose file extension it knows.
const QStringList& formatPicker()
{
    static const QStringList items = {QStringLiteral("Crystal Report"),
                                      QStringLiteral("Excel Worksheet"),
                                      QStringLiteral("Excel Data"),
                                      QStringLiteral("Rich Text"),
                                      QStringLiteral("CSV File"),
                                      QStringLiteral("MS Word doc"),
                                      QStringLiteral("HTML Document"),
                                      QStringLiteral("DHTML Document"),
                                      QStringLiteral("XML Document"),
                                      QStringLiteral("Acrobat File"),
                                      QStringLiteral("Text File"),
                                      QStringLiteral("Paginated Text"),
                                      QStringLiteral("Record Format"),
                                      QStringLiteral("Tab Separated Text"),
                                      QStringLiteral("Tab Separated Values")};
    return items;
}

// An unknown cell, or an empty list, selects index 0.
int preselected(const QStringList& items, const QString& cell)
{
    const int found = int(items.indexOf(cell));
    return found >= 0 ? found : 0;
}

// A cell not in the list is added and selected only when it starts with "<". Any other unknown
// cell leaves selected as Picker gives it.
Picker printerPicker(const QStringList& installed, const QString& cell)
{
    Picker picker;
    picker.items = installed.isEmpty() ? QStringList{kNoPrinter} : installed;
    const int found = int(picker.items.indexOf(cell));
    if (found >= 0) {
        picker.selected = found;
    } else if (cell.startsWith(u'<')) {
        picker.items.append(cell);
        picker.selected = int(picker.items.size()) - 1;
    }
    return picker;
}

bool isComment(const GridRow& row)
{
    return row.value(kOutput).isEmpty() && row.value(kExtra) == kComment;
}

// An unknown output letter becomes an empty kind, which checkRows then reports as missing.
// parameters lists each distinct parameter in the order first seen, and lastParameter is the
// parameter of the last value line.
FileRows rowsOfFile(const QList<MultiRunFile::Row>& lines)
{
    FileRows file;
    for (const MultiRunFile::Row& line : lines) {
        if (line.comment) {
            file.rows.append({line.text, QString(), QString(), QString(), kComment});
            continue;
        }
        file.lastParameter = line.fields.value(0);
        if (!file.parameters.contains(file.lastParameter))
            file.parameters.append(file.lastParameter);
        file.rows.append({line.fields.value(1), MultiRunFile::outputKindText(line.fields.value(2)),
                          line.fields.value(3), line.fields.value(4), line.fields.value(5)});
    }
    return file;
}

// Every value row is written with the one parameter given, and its kind cut to one letter ("Disk
// File" gives "D"). Comment rows with empty text are dropped.
QList<MultiRunFile::Row> fileOfRows(const QList<GridRow>& rows, const QString& parameter)
{
    QList<MultiRunFile::Row> lines;
    for (const GridRow& row : rows) {
        if (isComment(row)) {
            if (!row.value(kValue).isEmpty())
                lines.append(MultiRunFile::Row{true, row.value(kValue), {}});
            continue;
        }
        QStringList fields = {parameter,          row.value(kValue),       row.value(kOutput).left(1),
                              row.value(kFormat), row.value(kDestination), row.value(kExtra)};
        lines.append(MultiRunFile::Row{false, QString(), fields});
    }
    return lines;
}

// Columns that differ anywhere become kCustom. Kinds E, E, P give kCustom, while a format shared
// by all rows stays as it is.
Header headerOf(const QList<GridRow>& rows)
{
    Header header;
    if (rows.isEmpty())
        return header;
    header.kind = rows.first().value(kOutput);
    header.format = rows.first().value(kFormat);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows[i].value(kOutput) != rows.first().value(kOutput))
            header.kind = kCustom;
        if (rows[i].value(kFormat) != rows.first().value(kFormat))
            header.format = kCustom;
    }
    return header;
}

// Only first letters are compared, so "B" and "Both" both give 3, and empty gives -1.
int outputIndexFor(const QString& kind)
{
    if (kind.isEmpty())
        return -1;
    const QStringList& items = outputKinds();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].front() == kind.front())
            return i;
    }
    return -1;
}

int selectParameter(QStringList& items, const QString& parameter)
{
    const int found = int(items.indexOf(parameter));
    if (found >= 0)
        return found;
    // A parameter the report's list lacks is kept, so Save writes the file's own parameter.
    if (!parameter.isEmpty()) {
        items.append(parameter);
        return int(items.size()) - 1;
    }
    return items.isEmpty() ? -1 : 0;
}

// Switching on appends kTableMap. From {Region} that gives {Region, kTableMap} and then kAll is
// added, while from an empty list kTableMap alone is selected. Switching off removes kTableMap,
// leaves kAll, and moves a selection that is now out of range to 0, or to -1 when nothing is left.
void switchTableMap(QStringList& items, int& selected, bool on)
{
    if (on) {
        items.append(kTableMap);
        if (items.size() == 2)
            items.append(kAll);
        else if (items.size() == 1)
            selected = 0;
        return;
    }
    const qsizetype at = items.indexOf(kTableMap);
    if (at < 0)
        return;
    items.removeAt(at);
    if (items.isEmpty())
        selected = -1;
    else if (selected >= items.size())
        selected = 0;
}

// Stable, so equal keys keep their order. Case-sensitive, so "Z" sorts before "a". Comment rows
// are sorted by the same column as the rest.
void sortRows(QList<GridRow>& rows, int column)
{
    std::stable_sort(rows.begin(), rows.end(), [column](const GridRow& a, const GridRow& b) {
        return QString::compare(a.value(column), b.value(column), Qt::CaseSensitive) < 0;
    });
}

// Line numbers are 1-based and count comment rows too. For each row, at most one of the comma,
// brace, empty-kind and unknown-letter findings is given, and that ends the row's checks.
// Otherwise B rows need a disk name without "@" plus a recipient in the extra column, and E rows
// need a recipient in the destination. D and P rows get no further checks.
QList<Finding> checkRows(const QList<GridRow>& rows, const QString& parameter, const QStringList& items)
{
    QList<Finding> findings;
    const QStringList names = allNames(items);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const GridRow& row = rows[i];
        const int line = int(i) + 1;
        if (isComment(row))
            continue;
        // The file has no quoting: a comma splits the line, and a brace ends a combined value.
        bool comma = parameter.contains(u',');
        for (int c = 0; c < kWrittenColumns; ++c)
            comma = comma || row.value(c).contains(u',');
        if (comma) {
            Finding f = warning(
                line, QStringLiteral("Warning - a value or destination cannot contain a comma"), false);
            f.refusal = true;
            findings.append(f);
            continue;
        }
        if (parameter == kAll && !bracesStartNames(row.value(kValue), names)) {
            Finding f = warning(
                line, QStringLiteral("Warning - a combined value cannot contain \"{\" inside a value"),
                false);
            f.refusal = true;
            findings.append(f);
            continue;
        }
        const QString kind = row.value(kOutput);
        const QString destination = row.value(kDestination);
        const QString extra = row.value(kExtra);
        if (kind.isEmpty()) {
            findings.append(warning(line, QStringLiteral("Warning - invalid destination"), true));
            continue;
        }
        if (!isKnownKindLetter(kind.front())) {
            findings.append(warning(line, QStringLiteral("Warning - invalid destination"), false));
            continue;
        }
        if (kind.front() == u'B') {
            if (destination.isEmpty())
                findings.append(warning(line, QStringLiteral("Warning - blank file name"), true));
            else if (destination.contains(u'@'))
                findings.append(warning(line, QStringLiteral("Warning - invalid disk file name"), false));
            if (extra.isEmpty())
                findings.append(warning(line, QStringLiteral("Warning - blank email address"), true));
            else if (!namesRecipient(extra))
                findings.append(warning(line, QStringLiteral("Warning - invalid email address"), false));
        } else if (kind.front() == u'E') {
            if (destination.isEmpty())
                findings.append(warning(line, QStringLiteral("Warning - empty value or destination"), true));
            else if (!namesRecipient(destination))
                findings.append(warning(line, QStringLiteral("Warning - invalid email address"), false));
        }
    }
    return findings;
}

QStringList allNames(const QStringList& items)
{
    QStringList names;
    for (const QString& item : items) {
        if (item != kAll)
            names.append(item);
    }
    return names;
}

// Values missing at the end come out empty. Names {a} and {b} with values {1} give "{a}1{b}".
QString composeAll(const QStringList& names, const QStringList& values)
{
    QString combined;
    for (qsizetype i = 0; i < names.size(); ++i)
        combined += names[i] + values.value(i);
    return combined;
}

// One value per name, in the order of the names, as basQuilvex7::ParseParmAssignment finds it in
// the combined string.
QStringList parseAll(const QStringList& names, const QString& combined)
{
    QStringList values;
    for (const QString& name : names)
        values.append(basQuilvex7::ParseParmAssignment(name, combined));
    return values;
}

// kCustom is not in formatPicker, so it gives nullopt too.
std::optional<QString> destinationForFormat(const QString& destination, const QString& controlFile,
                                            const QString& format)
{
    // Every format the picker offers has the extension its export writes; any other name has
    // none, and the destination stays as it was.
    if (!formatPicker().contains(format))
        return std::nullopt;
    return basQuilvex7::FormatFileName(destination, controlFile, format, true);
}

// "XML Document", "Tab Separated Values" and any other unlisted format get only the all-files
// pair.
QString destinationFilter(const QString& format)
{
    QString filter;
    if (format == QLatin1String("Crystal Report"))
        filter = QStringLiteral("Crystal Report (*.rpt)|*.rpt|");
    else if (format == QLatin1String("Excel Worksheet") || format == QLatin1String("Excel Data"))
        filter = QStringLiteral("Excel Worksheet (*.xls)|*.xls|");
    else if (format == QLatin1String("Rich Text"))
        filter = QStringLiteral("Rich Text document (*.rtf)|*.rtf|");
    else if (format == QLatin1String("HTML Document") || format == QLatin1String("DHTML Document"))
        filter = QStringLiteral("HTML Doc (*.html)|*.htm;*.html|");
    else if (format == QLatin1String("CSV File"))
        filter = QStringLiteral("CSV File (*.csv)|*.csv|");
    else if (format == QLatin1String("Text File") || format == QLatin1String("Paginated Text") ||
             format == QLatin1String("Tab Separated Text") || format == QLatin1String("Record Format"))
        filter = QStringLiteral("Text File (*.txt)|*.txt|");
    else if (format == QLatin1String("MS Word doc"))
        filter = QStringLiteral("MS Word Document (*.doc)|*.doc|");
    else if (format == QLatin1String("Acrobat File"))
        filter = QStringLiteral("Acrobat File (*.pdf)|*.pdf|");
    return filter + kAllFiles;
}

} // namespace MultiRunRules
