#pragma once

#include <QString>

#include <cstdint>

// The layout of one window kept from one run to the next (position and size in twips, column
// widths, state, display option, sort column, instance folder), in a file of its own: Form.XML
// for the main window, MultiForm.XML for the multi-run editor. The class only stores values.
class clsViewer
{
public:
    int32_t lTop = 0;
    int32_t lLeft = 0;
    int32_t lWidth = 0;
    int32_t lHeight = 0;
    int32_t lCol0 = 0;
    int32_t lCol1 = 0;
    int32_t lCol2 = 0;
    int32_t lCol3 = 0;
    int32_t lCol4 = 0;
    int32_t lCol5 = 0;
    int32_t lColDate = 0;
    int32_t lColDesc = 0;
    int32_t lColFile = 0;
    int32_t lColDest = 0;
    int32_t lColRun = 0;
    QString sState;
    QString sOption;
    QString InstanceFolder;
    QString SortCol;

    // Defaults of a window never laid out before; the widths of columns 1 on are left alone.
    void Initialise();
    // Values missing from the file keep their current values.
    void Load(const QString& fileName);
    void ReadTags(QString& line);
    // A file that cannot be written throws QxError::fileSave (the file as it was stays).
    void Save(const QString& fileName);
};

namespace qxShared {
clsViewer& Viewer(); // the main window's layout (Form.XML)
} // namespace qxShared
