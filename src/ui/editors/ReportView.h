#pragma once

#include "platform/report/PrintingStatus.h"
#include "platform/report/ReportRowSpool.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QSplitter;
class QToolButton;
class QTreeView;
class ReportPageTreeModel;
class Report;
class ReportPageCanvas;

// The program's report viewer control: shows the pages of one report, the same pages the PDF
// export writes, with page navigation, zoom, a page tree and a "no records" state. Viewing
// and refreshing run in steps on the event loop, so the first page shows while the rest of
// the rows are still being read; renderFinished() tells when the report is complete, failed
// or cancelled. The rows go to a scratch file as they are read (the report keeps none of its
// own), so a long report costs the memory of the page shown.
class ReportView : public QWidget
{
    Q_OBJECT

public:
    explicit ReportView(QWidget* parent = nullptr);
    ~ReportView() override;

    // The report shown; not owned (it must outlive the view or be replaced first).
    void setReportSource(Report* report);

    // Reads the report's rows (when none were read yet) and shows its first page.
    void viewReport();
    // Reads the rows again with the report's present selection and parameters.
    void refreshReport();
    // Stops a read in progress; the pages read so far stay.
    void cancel();

    // The state of the last view or refresh (PrintingStatus::Progress).
    int progress() const { return m_progress; }
    int recordCount() const;
    bool hasNoRecords() const;

    int pageCount() const;
    void showPage(int number); // 1-based; clamped to the pages there are
    void setZoom(int percent);

signals:
    void renderFinished(int progress);
    // The first page is there to see (the read may still go on).
    void firstPageShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Page Down at the foot of a page turns to the next, Page Up at the top to the previous; Home
    // and End (with Ctrl or without) go to the first and last page. False for any other key, and
    // for Page Down or Up while the page itself still scrolls.
    bool turnPageByKey(const QKeyEvent* event);
    void start(bool refresh);
    void readStep();
    void finish(int progress);
    // Shows page m_page on the canvas; the view fails when its rows cannot be read back.
    void showCanvasPage(bool relayout);
    void updateControls();
    void fillPageTree();

    QPointer<QObject> m_running; // the step of the read in progress
    Report* m_report = nullptr;
    ReportRowSpool m_rows;
    int m_progress = PrintingStatus::NotStarted;
    QString m_error;
    int m_page = 1;
    int m_zoom = 100;
    bool m_refresh = false;
    bool m_began = false;
    bool m_firstPageShown = false;

    QToolButton* m_first;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_last;
    QLabel* m_pageLabel;
    QComboBox* m_zoomBox;
    QToolButton* m_refreshButton;
    QToolButton* m_stopButton;
    QLabel* m_status;
    QLabel* m_noRecords;
    QSplitter* m_splitter;
    QTreeView* m_tree;
    ReportPageTreeModel* m_pageModel;
    QScrollArea* m_scroll;
    ReportPageCanvas* m_canvas;
};
