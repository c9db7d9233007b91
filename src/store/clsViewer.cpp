/*
 * Holds the viewer's window geometry, column widths, window state, option, sort column and
 * instance folder. The one shared instance comes from qxShared::Viewer(). Initialise sets the
 * defaults. Load passes each line of the settings file to ReadTags, which sets the field named by
 * its tag. Save writes the fields back, along with the shared connection's file name.
 */
#include "store/clsViewer.h"

#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/clsConnect.h"
#include "store/XMLCode.h"

#include <utility>

namespace {

constexpr int32_t kDefaultTop = 840;
constexpr int32_t kDefaultLeft = 3210;
constexpr int32_t kDefaultWidth = 5370;
constexpr int32_t kDefaultHeight = 2520;
constexpr int32_t kDefaultCol0 = 3000;

int32_t measure(const QString& text)
{
    try {
        // The leading number of the text is converted to a 32-bit value; a conversion error gives
        // 0.
        return NumberText::toInt32(NumberText::leadingNumber(text));
    } catch (const QxError&) {
        return 0; // no window is that large
    }
}

} // namespace

void clsViewer::Initialise()
{
    lTop = kDefaultTop;
    lLeft = kDefaultLeft;
    lWidth = kDefaultWidth;
    lHeight = kDefaultHeight;
    lCol0 = kDefaultCol0;
    sState = QStringLiteral("Normal");
    sOption = QStringLiteral("Folder");
    // Only the window and the first column get defaults here; the other column widths keep what
    // they held.
    SortCol.clear();
    // The default instance folder lies under the program folder.
    InstanceFolder = ProgramFolder::path() + QStringLiteral("/Instance");
}

void clsViewer::Load(const QString& fileName)
{
    XMLCode::XMLReadLines(ProgramFolder::locate(fileName), [this](QString& line) { ReadTags(line); });
}

void clsViewer::ReadTags(QString& line)
{
    // Lines that hold no data element are skipped.
    if (!XMLCode::XMLDataLine(line))
        return;
    QString tag;
    QString value;
    if (!XMLCode::XMLSplitLine(line, &tag, &value))
        return;

    // The tag-to-field table must name the same fields as the one in Save, or a saved value would
    // not be read back.
    const std::pair<const char*, int32_t*> measures[] = {
        {"<Viewer-Top>", &lTop},         {"<Viewer-Left>", &lLeft},       {"<Viewer-Width>", &lWidth},
        {"<Viewer-Height>", &lHeight},   {"<Viewer-Col>", &lCol0},        {"<Viewer-Col1>", &lCol1},
        {"<Viewer-Col2>", &lCol2},       {"<Viewer-Col3>", &lCol3},       {"<Viewer-Col4>", &lCol4},
        {"<Viewer-Col5>", &lCol5},       {"<Viewer-ColDate>", &lColDate}, {"<Viewer-ColDesc>", &lColDesc},
        {"<Viewer-ColFile>", &lColFile}, {"<Viewer-ColDest>", &lColDest}, {"<Viewer-ColRun>", &lColRun},
    };
    // The first matching tag sets its field and ends the line.
    for (const auto& [name, target] : measures) {
        if (tag == QLatin1String(name)) {
            *target = measure(value);
            return;
        }
    }
    // An empty instance folder is ignored, so the default from Initialise stays.
    if (tag == QStringLiteral("<Viewer-State>"))
        sState = value;
    else if (tag == QStringLiteral("<Viewer-Option>"))
        sOption = value;
    else if (tag == QStringLiteral("<SortCol>"))
        SortCol = value;
    else if (tag == QStringLiteral("<InstanceFolder>") && !value.isEmpty())
        InstanceFolder = value;
}

void clsViewer::Save(const QString& fileName)
{
    using namespace XMLCode;
    // A file that cannot be opened throws before any element is written.
    XMLOpenFileOrThrow(ProgramFolder::locate(fileName), QStringLiteral("ViewerSettingsDoc"));
    XMLOpenTag(QStringLiteral("ViewerSettings"));
    XMLWriteElement(QStringLiteral("Viewer-State"), sState);
    XMLWriteElement(QStringLiteral("Viewer-Option"), sOption);
    const std::pair<const char*, int32_t> measures[] = {
        {"Viewer-Top", lTop},         {"Viewer-Left", lLeft},       {"Viewer-Width", lWidth},
        {"Viewer-Height", lHeight},   {"Viewer-Col", lCol0},        {"Viewer-Col1", lCol1},
        {"Viewer-Col2", lCol2},       {"Viewer-Col3", lCol3},       {"Viewer-Col4", lCol4},
        {"Viewer-Col5", lCol5},       {"Viewer-ColDate", lColDate}, {"Viewer-ColDesc", lColDesc},
        {"Viewer-ColFile", lColFile}, {"Viewer-ColDest", lColDest}, {"Viewer-ColRun", lColRun},
    };
    for (const auto& [name, value] : measures)
        XMLWriteElement(QLatin1String(name), QString::number(value));
    // The connection file is written only when set; ReadTags has no case for this tag.
    const QString connectFile = qxShared::Connect().ConnectFile();
    if (!connectFile.isEmpty())
        XMLWriteElement(QStringLiteral("Connection_File"), connectFile);
    XMLWriteElement(QStringLiteral("InstanceFolder"), InstanceFolder);
    // The sort column is written only when set.
    if (!SortCol.isEmpty())
        XMLWriteElement(QStringLiteral("SortCol"), SortCol);
    XMLCloseTag(QStringLiteral("ViewerSettings"));
    XMLCloseFileOrThrow();
}

clsViewer& qxShared::Viewer()
{
    // A function-local static gives one instance, built on first call.
    static clsViewer viewer;
    return viewer;
}
