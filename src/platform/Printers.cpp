/*
 * readFromCups copies CUPS destinations into PrinterInfo values. installed() does this once and
 * keeps the result in g_cache, and the default lookup scans that cached list. refresh() empties
 * the cache so the next call asks CUPS again.
 */
#include "platform/Printers.h"

#include <cups/cups.h>

#include <optional>

namespace {
std::optional<QList<PrinterInfo>> g_cache;

QList<PrinterInfo> readFromCups()
{
    QList<PrinterInfo> list;
    cups_dest_t* dests = nullptr;
    // When there are no destinations or CUPS cannot be reached, count is 0. The empty list is then
    // cached like any other until refresh().
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        // Named instances of a queue are skipped, so each queue appears once.
        if (d.instance)
            continue;
        PrinterInfo info;
        info.deviceName = QString::fromUtf8(d.name);
        info.driverName =
            QString::fromUtf8(cupsGetOption("printer-make-and-model", d.num_options, d.options));
        info.port = QString::fromUtf8(cupsGetOption("device-uri", d.num_options, d.options));
        info.isDefault = d.is_default != 0;
        list.append(info);
    }
    // The destinations are freed only after their strings have been copied into the QStrings.
    cupsFreeDests(count, dests);
    return list;
}
} // namespace

namespace Printers {

QList<PrinterInfo> installed()
{
    if (!g_cache)
        g_cache = readFromCups();
    return *g_cache;
}

bool hasDefault()
{
    // True only when some entry is marked default and that entry has a nonempty name.
    return !defaultPrinter().deviceName.isEmpty();
}

PrinterInfo defaultPrinter()
{
    for (const PrinterInfo& p : installed())
        if (p.isDefault)
            return p;
    return {};
}

void refresh()
{
    g_cache.reset();
}

} // namespace Printers
