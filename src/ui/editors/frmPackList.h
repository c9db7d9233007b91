#pragma once

#include "ui/WindowBase.h"
#include <QString>
#include <QStringList>

class QTableWidget;

// "Add Reports to Collection": lists the schedule's jobs by run state; the user marks rows by
// clicking them and adds the marked jobs, in list order, to the end of a collection.
class frmPackList : public QxMainWindow
{
    Q_OBJECT

public:
    enum Column { kIdColumn = 0, kNameColumn, kFileColumn, kColumnCount };

    explicit frmPackList(QWidget* parent = nullptr);

    // The collection editor's Add Report: shows the picker for that collection; the name (as
    // typed in the editor) titles the question.
    static frmPackList& openFor(const QString& collectionId, const QString& collectionName);

    QString sCollectionID;
    QString sCollectionName;

    void mnuAddCollection_Click();
    void mnuExit_Click();
    void mnuHelp_Click();
    // "All", "Scheduled", "Unscheduled" or "Collected", as the View menu's items choose.
    void setView(const QString& view);

    // Clicking a row toggles its mark.
    void toggleMark(int row);
    bool isMarked(int row) const;

private:
    void buildMenus();
    void FillReportList();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void shareSpareWidth();
    QStringList markedIds() const;

    // The view belongs to the one picker, not to a window instance: it survives closing.
    static inline QString s_view;

    QTableWidget* m_fgList;
};
