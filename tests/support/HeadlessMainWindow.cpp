/*
 * ViewTable rebuilds the text grid from every job, RefreshRow rewrites one row by finding its job
 * by ID, and every overridden call appends its name and arguments to m_calls. Both move the shared
 * schedule's cursor to read jobs through rowOfCurrentJob.
 */
#include "HeadlessMainWindow.h"

#include "store/SharedStores.h"
#include "store/clsSchedule.h"

namespace {
const QStringList kHeader = {QStringLiteral("ID"),          QStringLiteral("Next Run"),
                             QStringLiteral("Description"), QStringLiteral("File Name"),
                             QStringLiteral("Destination"), QStringLiteral("Previous Run")};
}

HeadlessMainWindow::HeadlessMainWindow() : m_grid{kHeader}, m_nextWebUpdate(QxDate::fromParts(2000, 1, 1)) {}

QStringList HeadlessMainWindow::rowOfCurrentJob() const
{
    clsSchedule& schedule = qxShared::Schedule();
    return {schedule.ReportID(), schedule.NextRun(),  schedule.Name(),
            schedule.File(),     schedule.DestName(), schedule.LastRun()};
}

void HeadlessMainWindow::ViewTable()
{
    m_calls.append(QStringLiteral("ViewTable"));
    clsSchedule& schedule = qxShared::Schedule();
    m_grid = {kHeader};
    // Filling the grid walks the jobs with the shared cursor, as the window does.
    for (int16_t row = 0; row < schedule.Count(); ++row) {
        schedule.setPosition(row);
        m_grid.append(rowOfCurrentJob());
    }
    if (schedule.Count() > 0)
        m_nextEvent = schedule.NextReportRun();
}

void HeadlessMainWindow::SetSchedule(int32_t colour, int16_t row)
{
    m_calls.append(QStringLiteral("SetSchedule %1 %2").arg(colour).arg(row));
    m_gridRow = row;
    // The cursor goes to the row's last column, index 5.
    m_gridCol = kGridColumns - 1;
}

void HeadlessMainWindow::RefreshRow(int16_t row)
{
    m_calls.append(QStringLiteral("RefreshRow %1").arg(row));
    // Row 0 is the header, so only rows 1 to size − 1 hold jobs, each found by the ID in its first
    // cell.
    if (row < 1 || row >= m_grid.size())
        return;
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Find(m_grid[row].value(0));
    if (schedule.Found())
        m_grid[row] = rowOfCurrentJob();
    // The next event is read even when the ID was not found.
    m_nextEvent = schedule.NextReportRun();
}

void HeadlessMainWindow::DisplayCaption()
{
    m_calls.append(QStringLiteral("DisplayCaption"));
}

QString HeadlessMainWindow::gridText(int32_t row, int32_t col) const
{
    if (row < 0 || row >= m_grid.size())
        return QString();
    return m_grid[row].value(col);
}
