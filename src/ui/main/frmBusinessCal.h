#pragma once

#include "ui/WindowBase.h"

#include <QMap>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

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

    // Opens the holiday list (the file name shown) in the list editor, which tells `saved` the
    // path of each save of that list. "Edit Hols" stays disabled until the program sets it.
    using HolidaySaved = std::function<void(const QString& path)>;
    using HolidayEditor = std::function<void(const QString& fileName, HolidaySaved saved)>;
    static void setHolidayEditor(HolidayEditor editor);
    // The program's holiday editor: the list editor in "Date" mode.
    static void openInListEditor(const QString& fileName, HolidaySaved saved);

    void LoadCalendar();
    void cmdEdit_Click();
    void lBrowse_Click();
    void cmdSave_Click();
    QString holidayFile() const;
    // A list saved from "Edit Hols" under another name than the one shown becomes the one shown,
    // and with the dialog's Save the calendar's list, as a list chosen with "..." does.
    void holidayListSaved(const QString& path);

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
    QToolButton* m_lBrowse;
    QPushButton* m_cmdEdit;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    // The texts the boxes and the file label showed after loading: a box still showing its text
    // was not changed, and its setting keeps its stored value.
    QMap<const QComboBox*, QString> m_shown;
    QString m_shownHolidays;
    static inline HolidayEditor s_holidayEditor;
};
