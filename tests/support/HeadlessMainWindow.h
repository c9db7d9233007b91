#pragma once

#include "engine/MainWindowLink.h"

#include <QList>
#include <QStringList>

// The main window without a display, for tests: keeps the grid as text rows built from the
// schedule and the two times, and records every window call by name so tests can see what the
// core asked of the window.
class HeadlessMainWindow : public MainWindowLink
{
public:
    static constexpr int32_t kGridColumns = 6; // id, next run, description, file, destination, last run

    HeadlessMainWindow();

    void ViewTable() override;
    void SetSchedule(int32_t colour, int16_t row) override;
    void RefreshRow(int16_t row) override;
    void DisplayCaption() override;

    QxDate NextEvent() const override { return m_nextEvent; }
    QxDate NextWebUpdate() const override { return m_nextWebUpdate; }
    void setNextWebUpdate(const QxDate& when) override { m_nextWebUpdate = when; }

    void setCaption(const QString&) override {}

    int32_t gridRows() const override { return static_cast<int32_t>(m_grid.size()); }
    int32_t gridRow() const override { return m_gridRow; }
    void setGridRow(int32_t row) override { m_gridRow = row; }
    int32_t gridCol() const override { return m_gridCol; }
    void setGridCol(int32_t col) override { m_gridCol = col; }
    QString gridText(int32_t row, int32_t col) const override;

    void setPoSendMail(std::shared_ptr<clsSendMail> client) override { m_sendMail = std::move(client); }
    void setMailJobReader(std::shared_ptr<clsSMTP> reader) override { m_mailJobReader = std::move(reader); }

    // What the core asked of the window, oldest first: "ViewTable", "SetSchedule 255 1",
    // "RefreshRow 1", "DisplayCaption".
    QStringList calls() const { return m_calls; }

private:
    QStringList rowOfCurrentJob() const;

    QList<QStringList> m_grid; // row 0 is the header
    int32_t m_gridRow = 0;
    int32_t m_gridCol = 0;
    QxDate m_nextEvent;
    QxDate m_nextWebUpdate;
    std::shared_ptr<clsSendMail> m_sendMail;
    std::shared_ptr<clsSMTP> m_mailJobReader;
    QStringList m_calls;
};
