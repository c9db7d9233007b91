#pragma once

#include <QList>
#include <QString>

// The installed printers as CUPS knows them. The list is read once and kept, so callers that
// need it often (every schedule save) do not ask CUPS each time; refresh() reads it again.
struct PrinterInfo
{
    QString deviceName; // the queue name
    QString driverName; // make and model
    QString port;       // device URI
    bool isDefault = false;
};

namespace Printers {
QList<PrinterInfo> installed();
bool hasDefault();
PrinterInfo defaultPrinter(); // empty deviceName when there is none
void refresh();
} // namespace Printers
