#pragma once

#include "ui/WindowBase.h"

#include <QMap>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// "Business Calendar": the business week, business-month day, business day hours, the
// business-hour interval and the holiday list file, kept in the schedule file.
class frmBusinessCal : public QxDialog
{
    Q_OBJECT

public:
    static constexpr int kLabels = 8;
    static constexpr int kFileNameLabel = 6;

    explicit frmBusinessCal(QWidget* parent = nullptr);
    ~frmBusinessCal() override;

    // Shows the one dialog, filled from the schedule's settings when it is created.
    static frmBusinessCal& showWindow();

    // Opens the holiday list (the file name shown) in the list editor. "Edit Hols" stays
    // disabled until the program sets it.
    using HolidayEditor = std::function<void(const QString& fileName)>;
    static void setHolidayEditor(HolidayEditor editor);

    void LoadCalendar();
    void cmdEdit_Click();
    void lBrowse_Click();
    void cmdSave_Click();
    QString holidayFile() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A box's whole number from lowest to highest; false after telling the user.
    bool readNumber(QComboBox* box, int lowest, int highest, const QString& what, int* value);
    bool changed(const QComboBox* box) const;

    QComboBox* m_cmbBWeek;
    QComboBox* m_cmbBMonth;
    QComboBox* m_cmbStartHr;
    QComboBox* m_cmbStartMin;
    QComboBox* m_cmbEndHr;
    QComboBox* m_cmbEndMin;
    QComboBox* m_cmbFreq;
    std::array<QLabel*, kLabels> m_lBCal{};
    QLabel* m_lBrowse;
    QPushButton* m_cmdEdit;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    // The texts the boxes and the file label showed after loading: a box still showing its text
    // was not changed, and its setting keeps its stored value.
    QMap<const QComboBox*, QString> m_shown;
    QString m_shownHolidays;
    static inline HolidayEditor s_holidayEditor;
};
