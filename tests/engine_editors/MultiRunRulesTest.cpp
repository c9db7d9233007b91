// The multi-run editor's rules without its window.
#include "engine/MultiRunRules.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace MultiRunRules;

// Builds a grid row from its five columns in order: value, output kind, format, destination and
// extra.
GridRow row(const char* value, const char* kind, const char* format = "", const char* destination = "",
            const char* extra = "")
{
    return {QString::fromUtf8(value), QString::fromUtf8(kind), QString::fromUtf8(format),
            QString::fromUtf8(destination), QString::fromUtf8(extra)};
}

// A comment row keeps its text in the value column, leaves the kind empty and marks extra as
// Comment.
GridRow comment(const char* text)
{
    return row(text, "", "", "", "Comment");
}

// headerOf reports a kind and a format only when every row shares them, otherwise Custom, and a
// comment row counts as different. A shared format survives differing kinds. outputIndexFor gives
// -1 for no kind, 0 for EMail, 2 for Disk File, 3 for Both and 4 for Custom.
TEST(MultiRunRulesTest, HeaderFollowsTheRows)
{
    struct Case
    {
        const char* name;
        QList<GridRow> rows;
        const char* kind;
        const char* format;
        int outputIndex;
    };
    const Case cases[] = {
        {"no rows", {}, "", "", -1},
        {"all alike",
         {row("1", "EMail", "Acrobat File", "a@x"), row("2", "EMail", "Acrobat File", "b@x")},
         "EMail",
         "Acrobat File",
         0},
        {"a comment among them",
         {row("1", "EMail", "Acrobat File", "a@x"), comment("note"),
          row("2", "EMail", "Acrobat File", "b@x")},
         "Custom",
         "Custom",
         4},
        {"kinds differ",
         {row("1", "Disk File", "CSV File"), row("2", "Printer", "CSV File")},
         "Custom",
         "CSV File",
         4},
        {"read as Both", {row("1", "Both", "CSV File")}, "Both", "CSV File", 3},
        {"read as Disk File", {row("1", "Disk File", "CSV File")}, "Disk File", "CSV File", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Header header = headerOf(c.rows);
        EXPECT_EQ(header.kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(header.format, QString::fromLatin1(c.format));
        EXPECT_EQ(outputIndexFor(header.kind), c.outputIndex);
    }
}

MultiRunFile::Row valueLine(const QStringList& fields)
{
    // A value line is not a comment, has no comment text, and holds its fields in file order.
    return MultiRunFile::Row{false, QString(), fields};
}

MultiRunFile::Row commentLine(const char* text)
{
    return MultiRunFile::Row{true, QString::fromUtf8(text), {}};
}

// The lines a file of these rows holds.
QStringList linesOf(const QList<MultiRunFile::Row>& rows)
{
    // Each row becomes the text MultiRunFile::lineText writes for it.
    QStringList lines;
    for (const MultiRunFile::Row& row : rows)
        lines << MultiRunFile::lineText(row);
    return lines;
}

// A file read into the grid and the grid written back: each kind of line, the parameters the
// lines set, and one parameter for every line written.
TEST(MultiRunRulesTest, FileLinesBecomeGridRowsAndBack)
{
    // Value lines carry the parameter, value, destination code, format, destination and extra. The
    // codes E, D, B and P become EMail, Disk File, Both and Printer, and the parameter column does
    // not reach the grid.
    const QList<MultiRunFile::Row> read = {
        commentLine("North first"),
        valueLine({"Region", "North", "E", "Acrobat File", "a@x", "Sales {?Region}"}),
        valueLine({"Area", "South", "D", "CSV File", "out/south.csv", ""}),
        valueLine({"Region", "East", "B", "CSV File", "b@x", ""}),
        valueLine({"Region", "West", "P", "", "<printers.lst>", ""}),
    };
    const FileRows file = rowsOfFile(read);
    EXPECT_EQ(file.rows, (QList<GridRow>{comment("North first"),
                                         row("North", "EMail", "Acrobat File", "a@x", "Sales {?Region}"),
                                         row("South", "Disk File", "CSV File", "out/south.csv"),
                                         row("East", "Both", "CSV File", "b@x"),
                                         row("West", "Printer", "", "<printers.lst>")}));
    // Parameter names are collected in first-seen order without repeats, and lastParameter is the
    // name on the last value line. A file of comments alone has none.
    EXPECT_EQ(file.parameters, (QStringList{"Region", "Area"}));
    EXPECT_EQ(file.lastParameter, "Region");
    EXPECT_TRUE(rowsOfFile({commentLine("only")}).lastParameter.isEmpty());

    QList<GridRow> edited = file.rows;
    edited.append(comment("")); // a comment row left empty is not written
    // Writing back puts the one given parameter name on every line, so the Area line returns as
    // Region. Comments get a // prefix, and fields are quoted and separated by commas.
    EXPECT_EQ(
        linesOf(fileOfRows(edited, QStringLiteral("Region"))),
        (QStringList{R"(//North first)", R"("Region","North","E","Acrobat File","a@x","Sales {?Region}")",
                     R"("Region","South","D","CSV File","out/south.csv","")",
                     R"("Region","East","B","CSV File","b@x","")",
                     R"("Region","West","P","","<printers.lst>","")"}));
}

// selectParameter returns the index of an exact match, or 0 for an empty name. Otherwise it
// appends the name and selects it, which keeps {$TableMap} and names the report no longer has.
// Letter case counts, and an empty list gives -1.
TEST(MultiRunRulesTest, TheFilesParameterIsSelectedOrAdded)
{
    struct Case
    {
        const char* name;
        QStringList items;
        const char* parameter;
        int selected;
        QStringList after;
    };
    const QStringList report = {"*ALL*", "{?From}", "{?To}"};
    const Case cases[] = {
        {"listed", report, "{?To}", 2, report},
        {"no value line", report, "", 0, report},
        {"table map appended", report, "{$TableMap}", 3, {"*ALL*", "{?From}", "{?To}", "{$TableMap}"}},
        {"a parameter the report lost is kept",
         report,
         "{?Gone}",
         3,
         {"*ALL*", "{?From}", "{?To}", "{?Gone}"}},
        {"an empty list", {}, "", -1, {}},
        {"letter case counts", report, "{?to}", 3, {"*ALL*", "{?From}", "{?To}", "{?to}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList items = c.items;
        EXPECT_EQ(selectParameter(items, QString::fromLatin1(c.parameter)), c.selected);
        EXPECT_EQ(items, c.after);
    }
}

TEST(MultiRunRulesTest, SaveChecks)
{
    struct Case
    {
        const char* name;
        GridRow row;
        QStringList texts; // of the findings, in order
        const char* title; // of the first finding
        bool refusal;
    };
    // An EMail row whose extra reads Comment is still checked, because its kind is not empty,
    // while a real comment row passes even with a comma. Destinations may name list files in angle
    // brackets, but an empty <> is invalid.
    const Case cases[] = {
        {"empty kind", row("1", ""), {"Warning - invalid destination"}, "Missing value on line 2", false},
        {"unknown kind",
         row("1", "Fax"),
         {"Warning - invalid destination"},
         "Invalid value on line 2",
         false},
        {"both without a file",
         row("1", "Both", "CSV File", "", "a@x"),
         {"Warning - blank file name"},
         "Missing value on line 2",
         false},
        {"both with an address as file",
         row("1", "Both", "CSV File", "a@x.csv", "a@x"),
         {"Warning - invalid disk file name"},
         "Invalid value on line 2",
         false},
        {"both without an address",
         row("1", "Both (Disk/EMail)", "CSV File", "out.csv", ""),
         {"Warning - blank email address"},
         "Missing value on line 2",
         false},
        {"both with a bad address",
         row("1", "Both", "CSV File", "out.csv", "nobody"),
         {"Warning - invalid email address"},
         "Invalid value on line 2",
         false},
        {"both twice wrong",
         row("1", "Both", "CSV File", "", "nobody"),
         {"Warning - blank file name", "Warning - invalid email address"},
         "Missing value on line 2",
         false},
        {"mail without an address",
         row("1", "EMail", "CSV File", "", "Subject"),
         {"Warning - empty value or destination"},
         "Missing value on line 2",
         false},
        {"mail with a bad address",
         row("1", "EMail", "CSV File", "sales", ""),
         {"Warning - invalid email address"},
         "Invalid value on line 2",
         false},
        {"a good mail row", row("1", "EMail", "CSV File", "a@x", ""), {}, "", false},
        // A list file names its recipients as in a job's address box.
        {"mail to a list file", row("1", "EMail", "CSV File", "<team.lst>", ""), {}, "", false},
        {"both to an address and a list file",
         row("1", "Both", "CSV File", "out.csv", "boss@x;<team.lst>"),
         {},
         "",
         false},
        {"mail to an empty list reference",
         row("1", "EMail", "CSV File", "<>", ""),
         {"Warning - invalid email address"},
         "Invalid value on line 2",
         false},
        {"disk and printer rows pass", row("", "Disk File", "", ""), {}, "", false},
        {"a subject that says Comment",
         row("1", "EMail", "CSV File", "", "Comment"),
         {"Warning - empty value or destination"},
         "Missing value on line 2",
         false},
        {"a comma in a value",
         row("North,South", "Disk File", "CSV File", "a.csv"),
         {"Warning - a value or destination cannot contain a comma"},
         "Invalid value on line 2",
         true},
        {"a comma in a destination",
         row("1", "EMail", "CSV File", "a@x,b@x"),
         {"Warning - a value or destination cannot contain a comma"},
         "Invalid value on line 2",
         true},
        {"a comment with a comma", comment("a, b"), {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // checkRows takes the rows, the parameter the file sets, and the parameter list a value
        // may name.
        const QList<Finding> findings =
            checkRows({comment("first"), c.row}, QStringLiteral("{?Region}"), {"{?Region}"});
        QStringList texts;
        for (const Finding& f : findings)
            texts << f.text;
        EXPECT_EQ(texts, c.texts);
        if (!findings.isEmpty()) {
            EXPECT_EQ(findings.first().title, QString::fromLatin1(c.title));
            EXPECT_EQ(findings.first().refusal, c.refusal);
            EXPECT_EQ(findings.first().line, 2);
        }
    }
}

// When the file sets *ALL*, a value is built from listed names. {?A} and {?B} in either order
// pass, as do {$TableMap} and plain text. A stray brace inside a part, or the unlisted {?C}, is
// refused.
TEST(MultiRunRulesTest, ABraceInsideACombinedValueIsRefused)
{
    const QStringList items = {"*ALL*", "{?A}", "{?B}", "{$TableMap}"};
    struct Case
    {
        const char* value;
        bool refused;
    };
    const Case cases[] = {{"{?A}1{?B}2", false},          {"{?B}2{?A}1", false}, {"{?A}x{y{?B}2", true},
                          {"{?A}1{$TableMap}a=b", false}, {"plain", false},      {"{?C}1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QList<Finding> findings = checkRows({row(c.value, "Disk File")}, kAll, items);
        EXPECT_EQ(!findings.isEmpty() && findings.first().refusal, c.refused);
    }
    // Another parameter's value may hold a brace.
    EXPECT_TRUE(checkRows({row("a{b", "Disk File")}, QStringLiteral("{?A}"), items).isEmpty());
}

TEST(MultiRunRulesTest, Pickers)
{
    // preselected returns the index of an exact item, or 0 when none matches. So Both selects the
    // first entry rather than Both (Disk/EMail).
    EXPECT_EQ(outputPicker(), (QStringList{"EMail", "Printer", "Disk File", "Both (Disk/EMail)"}));
    EXPECT_EQ(preselected(outputPicker(), QStringLiteral("Both")), 0);
    EXPECT_EQ(preselected(outputPicker(), QStringLiteral("Disk File")), 2);
    EXPECT_EQ(formatPicker().size(), 15);
    EXPECT_EQ(preselected(formatPicker(), QStringLiteral("Acrobat File")), 9);
    EXPECT_EQ(outputKinds().last(), "Custom");
    EXPECT_EQ(outputFormats().size(), 16);

    struct Case
    {
        const char* name;
        QStringList installed;
        const char* cell;
        QStringList items;
        int selected;
    };
    // printerPicker selects the cell's installed printer. A list file in angle brackets is
    // appended and selected, an unknown printer is not added and leaves the first entry selected,
    // and with nothing installed the single entry No Printer is offered.
    const Case cases[] = {
        {"the cell's printer", {"Laser", "Ink"}, "Ink", {"Laser", "Ink"}, 1},
        {"a list file is offered last",
         {"Laser", "Ink"},
         "<printers.lst>",
         {"Laser", "Ink", "<printers.lst>"},
         2},
        {"an unknown printer", {"Laser"}, "Gone", {"Laser"}, 0},
        {"no printer installed", {}, "", {"No Printer"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picker picker = printerPicker(c.installed, QString::fromLatin1(c.cell));
        EXPECT_EQ(picker.items, c.items);
        EXPECT_EQ(picker.selected, c.selected);
    }
}

TEST(MultiRunRulesTest, DestinationsFollowTheFormat)
{
    const QString control = QStringLiteral("/data/runs/Sales-mr.txt");
    // destinationForFormat swaps only the last extension for the format's own and moves a bare
    // file name into the control file's folder. A dot in a folder name is kept, and Custom gives
    // no destination.
    EXPECT_EQ(destinationForFormat(QStringLiteral("report.xls"), control, QStringLiteral("Acrobat File")),
              QStringLiteral("/data/runs/report.pdf"));
    EXPECT_EQ(
        destinationForFormat(QStringLiteral("/out/a.2024/report.xls"), control, QStringLiteral("CSV File")),
        QStringLiteral("/out/a.2024/report.csv"));
    EXPECT_EQ(destinationForFormat(QStringLiteral("/out/report.xls"), control, QStringLiteral("Text File")),
              QStringLiteral("/out/report.txt"));
    EXPECT_EQ(destinationForFormat(QStringLiteral("/out/report.xls"), control, QStringLiteral("Custom")),
              std::nullopt);

    struct Case
    {
        const char* format;
        const char* filter;
    };
    const Case cases[] = {
        {"Crystal Report", "Crystal Report (*.rpt)|*.rpt|All Files (*.*)|*.*|"},
        {"Excel Data", "Excel Worksheet (*.xls)|*.xls|All Files (*.*)|*.*|"},
        {"DHTML Document", "HTML Doc (*.html)|*.htm;*.html|All Files (*.*)|*.*|"},
        {"Record Format", "Text File (*.txt)|*.txt|All Files (*.*)|*.*|"},
        {"XML Document", "All Files (*.*)|*.*|"},
        {"", "All Files (*.*)|*.*|"},
    };
    // Filters come as description|pattern pairs, each ending in a pipe. Formats without a known
    // extension, and the empty format, get only the all-files pair.
    for (const Case& c : cases)
        EXPECT_EQ(destinationFilter(QString::fromLatin1(c.format)), QString::fromLatin1(c.filter))
            << c.format;
}

// sortRows orders by character code, so 10 comes before 9 and upper-case B comes before a and b.
// Equal keys keep their order, as the two b rows show. The comment row sorts like any other row,
// and when sorting by kind its empty kind comes first.
TEST(MultiRunRulesTest, SortIsByCodeAndStable)
{
    QList<GridRow> rows = {row("b", "Printer", "", "1"),    row("9", "EMail", "", "2"),
                           row("10", "Disk File", "", "3"), row("B", "Both", "", "4"),
                           row("b", "EMail", "", "5"),      comment("a")};
    QList<GridRow> byValue = rows;
    sortRows(byValue, kValue);
    QStringList order;
    for (const GridRow& r : byValue)
        order << r[kValue] + u'/' + r[kDestination];
    EXPECT_EQ(order, (QStringList{"10/3", "9/2", "B/4", "a/", "b/1", "b/5"}));

    QList<GridRow> byKind = rows;
    sortRows(byKind, kOutput);
    order.clear();
    for (const GridRow& r : byKind)
        order << r[kOutput];
    EXPECT_EQ(order, (QStringList{"", "Both", "Disk File", "EMail", "EMail", "Printer"}));
}

// Turning the table map on appends {$TableMap} and keeps the selection. A one-item list also gets
// *ALL*, a list already holding *ALL* does not, and an empty list gets only {$TableMap}, selected.
// Turning it off removes {$TableMap} but keeps an added *ALL*. It pulls a selection past the end
// back to the last item and gives -1 on an empty list.
TEST(MultiRunRulesTest, TableMapSwitch)
{
    struct Case
    {
        const char* name;
        QStringList items;
        int selected;
        bool on;
        QStringList after;
        int selectedAfter;
    };
    const Case cases[] = {
        {"one parameter", {"{?A}"}, 0, true, {"{?A}", "{$TableMap}", "*ALL*"}, 0},
        {"an empty list", {}, -1, true, {"{$TableMap}"}, 0},
        {"several parameters",
         {"*ALL*", "{?A}", "{?B}"},
         2,
         true,
         {"*ALL*", "{?A}", "{?B}", "{$TableMap}"},
         2},
        {"off keeps the added all", {"{?A}", "{$TableMap}", "*ALL*"}, 1, false, {"{?A}", "*ALL*"}, 1},
        {"off past the end", {"{?A}", "{$TableMap}"}, 1, false, {"{?A}"}, 0},
        {"off to an empty list", {"{$TableMap}"}, 0, false, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList items = c.items;
        int selected = c.selected;
        switchTableMap(items, selected, c.on);
        EXPECT_EQ(items, c.after);
        EXPECT_EQ(selected, c.selectedAfter);
    }
}

// composeAll writes each name followed by its value in list order, naming a part even when its
// value is empty. parseAll returns one value per name, empty when the name is missing or differs
// in case. A value ends at the next brace, so x{y reads back as x; a value holding a brace would
// not survive the round trip, which matches the refusal in checkRows.
TEST(MultiRunRulesTest, CombinedValuesComposeAndParse)
{
    const QStringList names = {"{?From}", "{?To}"};
    EXPECT_EQ(parseAll(names, QStringLiteral("{?From}Date(2024,1,1)")), (QStringList{"Date(2024,1,1)", ""}));
    EXPECT_EQ(composeAll(names, {"Date(2024,1,1)", "x"}), "{?From}Date(2024,1,1){?To}x");
    EXPECT_EQ(composeAll(names, {"", ""}), "{?From}{?To}");
    EXPECT_EQ(parseAll(names, QStringLiteral("plain")), (QStringList{"", ""}));
    EXPECT_EQ(parseAll({"{?A}", "{?B}"}, QStringLiteral("{?A}x{y{?B}2")), (QStringList{"x", "2"}));
    EXPECT_EQ(parseAll({"{?A}", "{?B}"}, QStringLiteral("{?A}1{?B}")), (QStringList{"1", ""}));
    EXPECT_EQ(parseAll({"{?a}"}, QStringLiteral("{?A}1")), (QStringList{""}));
    // allNames drops *ALL* and keeps the other names in order, {$TableMap} included.
    const QStringList withMap = allNames({"*ALL*", "{?Region}", "{$TableMap}"});
    EXPECT_EQ(withMap, (QStringList{"{?Region}", "{$TableMap}"}));
    EXPECT_EQ(composeAll(withMap, {"North", "sales=sales_2024"}),
              "{?Region}North{$TableMap}sales=sales_2024");
    EXPECT_EQ(parseAll(withMap, QStringLiteral("{?Region}North{$TableMap}sales=sales_2024")),
              (QStringList{"North", "sales=sales_2024"}));
}

} // namespace
