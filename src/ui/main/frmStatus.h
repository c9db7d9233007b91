#pragma once

#include "engine/RunStatus.h"

#include "ui/WindowBase.h"

class QLabel;

// The small modeless window that shows the value a multi-run is processing.
class frmStatus : public QxWidget, public RunStatus
{
public:
    explicit frmStatus(QWidget* parent = nullptr);

    void Message(const QString& text) override;
    void LoadCaption(const QString& caption) override;
    void showStatus() override;
    void closeStatus() override;

    // The one window of the process, made on first use.
    static frmStatus& instance();

private:
    QLabel* m_status;
};
