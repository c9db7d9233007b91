/*
 * Shows a report page by page while its rows are still being read. start() arms a zero-delay
 * single-shot timer. Each readStep pulls shares of kRowsPerShare rows for about kStepMs, measures
 * them on the canvas, appends them to the spool m_rows, and rearms the timer. Once a page's worth
 * of rows exists, page 1 is laid out and shown. finish() ends every read, whether completed,
 * failed or cancelled; it lays out all the rows, refills the page tree and emits renderFinished.
 * Buttons, the tree and the page keys all go through showPage.
 */
#include "ui/editors/ReportView.h"

#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportTable.h"
#include "core/DateText.h"
#include "ui/editors/ReportPageCanvas.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// setZoom clamps to the first and last of these steps, and the combo box offers exactly these.
const QList<int> kZoomSteps = {25, 50, 75, 100, 125, 150, 200, 300, 400};
constexpr int kDefaultZoom = 100;
// The rows asked of the report per readMore call; one step may make several calls before its time
// is up.
constexpr qsizetype kRowsPerShare = 500;
// A share of the read between two turns of the event loop: half the longest pause allowed.
constexpr qint64 kStepMs = 20;

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The page tree's rows: the report's title and under it one row per page. Rows are made only
// as the tree shows them, so a report of 25,000 pages costs the tree no more than one of ten.
class ReportPageTreeModel : public QAbstractItemModel
{
public:
    using QAbstractItemModel::QAbstractItemModel;

    // No rows at all when shown is false.
    void setPages(bool shown, const QString& title, int pages)
    {
        // A full reset, since the title and the page count can change together.
        beginResetModel();
        m_shown = shown;
        m_title = title;
        m_pages = shown ? pages : 0;
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (column != 0 || row < 0 || row >= rowCount(parent))
            return QModelIndex();
        // The internal id tells the two kinds of row apart: top-level rows are the title, and the
        // title's children are pages.
        return createIndex(row, 0, quintptr(parent.isValid() ? kPageRow : kTitleRow));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        // A page's parent is the single title row at row 0; the title itself has no parent.
        if (!child.isValid() || child.internalId() != kPageRow)
            return QModelIndex();
        return createIndex(0, 0, quintptr(kTitleRow));
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (!parent.isValid())
            return m_shown ? 1 : 0;
        return parent.internalId() == kTitleRow ? m_pages : 0;
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const bool page = index.internalId() == kPageRow;
        if (role == Qt::DisplayRole)
            return page ? QCoreApplication::translate("ReportView", "Page %1").arg(index.row() + 1) : m_title;
        // The page a click jumps to: a page row gives row + 1, so row 0 is page 1, and the title
        // row gives page 1.
        if (role == Qt::UserRole)
            return page ? index.row() + 1 : 1; // the page the row shows
        return QVariant();
    }

private:
    static constexpr quintptr kTitleRow = 0;
    static constexpr quintptr kPageRow = 1;
    bool m_shown = false;
    QString m_title;
    int m_pages = 0;
};

ReportView::ReportView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CRView"));
    m_first = toolButton(this, QStringLiteral("cmdFirstPage"), QStringLiteral("|<"), tr("First page"));
    m_previous =
        toolButton(this, QStringLiteral("cmdPreviousPage"), QStringLiteral("<"), tr("Previous page"));
    m_next = toolButton(this, QStringLiteral("cmdNextPage"), QStringLiteral(">"), tr("Next page"));
    m_last = toolButton(this, QStringLiteral("cmdLastPage"), QStringLiteral(">|"), tr("Last page"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cmbZoom"));
    // Each item carries its percent as data, which the activated handler reads back.
    for (int step : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(step), step);
    m_zoomBox->setCurrentIndex(int(kZoomSteps.indexOf(kDefaultZoom)));
    m_refreshButton =
        toolButton(this, QStringLiteral("cmdRefresh"), tr("Refresh"), tr("Read the data again"));
    m_stopButton = toolButton(this, QStringLiteral("cmdStop"), tr("Stop"), tr("Stop reading the data"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{m_first, m_previous, m_pageLabel, m_next, m_last,
                                                      m_zoomBox, m_refreshButton, m_stopButton})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(m_status, 1);

    m_noRecords = new QLabel(tr("There are no records in this report."), this);
    m_noRecords->setObjectName(QStringLiteral("lblNoRecords"));
    m_noRecords->setAlignment(Qt::AlignCenter);
    m_noRecords->setStyleSheet(QStringLiteral("QLabel { background: #fff6d5; padding: 6px; }"));
    m_noRecords->hide();

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("tvGroups"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pageModel = new ReportPageTreeModel(m_tree);
    m_tree->setModel(m_pageModel);
    m_canvas = new ReportPageCanvas(this);
    m_canvas->setObjectName(QStringLiteral("pgCanvas"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The scroll area would use the page keys to scroll itself; this filter lets turnPageByKey see
    // them first.
    m_scroll->installEventFilter(this);
    m_splitter = new QSplitter(this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_scroll);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({160, 800});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_noRecords);
    layout->addWidget(m_splitter, 1);
    // The page has the keys when the view opens, so the page keys work at once.
    m_scroll->setFocus();

    connect(m_first, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { showPage(pageCount()); });
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { setZoom(m_zoomBox->itemData(index).toInt()); });
    connect(m_refreshButton, &QToolButton::clicked, this, &ReportView::refreshReport);
    connect(m_stopButton, &QToolButton::clicked, this, &ReportView::cancel);
    connect(m_tree, &QTreeView::activated, this,
            [this](const QModelIndex& index) { showPage(index.data(Qt::UserRole).toInt()); });
    connect(m_tree, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { showPage(index.data(Qt::UserRole).toInt()); });
    updateControls();
}

ReportView::~ReportView() = default;

void ReportView::setReportSource(Report* report)
{
    // Deleting the timer drops any read in progress before the report changes.
    delete m_running;
    m_report = report;
    m_progress = PrintingStatus::NotStarted;
    m_error.clear();
    m_page = 1;
    m_rows.clear();
    m_canvas->setReport(report, &m_rows);
    fillPageTree();
    updateControls();
}

void ReportView::viewReport()
{
    start(false);
}

void ReportView::refreshReport()
{
    start(true);
}

void ReportView::start(bool refresh)
{
    if (!m_report)
        return;
    // Deleting the previous timer means the earlier read takes no further steps into the cleared
    // spool.
    delete m_running;
    m_refresh = refresh;
    m_began = false;
    m_firstPageShown = false;
    m_progress = PrintingStatus::InProgress;
    m_error.clear();
    m_canvas->clearLayout(); // the rows it was made over are about to go
    m_rows.clear();
    updateControls();
    // The read runs from the event loop in shares, so whoever asked can show itself and wait,
    // and the first page shows while the rest of the rows are read.
    auto* step = new QTimer(this);
    step->setSingleShot(true);
    connect(step, &QTimer::timeout, this, &ReportView::readStep);
    m_running = step;
    step->start(0);
}

void ReportView::readStep()
{
    if (!m_report)
        return finish(PrintingStatus::Failed);
    bool more = false;
    try {
        if (!m_began) {
            // Only a refresh discards the report's saved data before the read begins.
            if (m_refresh && m_report->hasSavedData())
                m_report->discardSavedData();
            m_began = true;
            m_report->beginRead();
        }
        // A page holds at least one row: a rowsPerPage of 0 or less counts as 1.
        const qsizetype firstPage = std::max(1, m_report->data().rowsPerPage);
        QElapsedTimer elapsed;
        elapsed.start();
        do {
            more = m_report->readMore(kRowsPerShare);
            const QList<QVariantList> rows = m_report->takeRows();
            // Measured now, within the step, so the end of the read has no rows left to measure.
            m_canvas->measureRows(rows);
            if (!m_rows.append(rows)) {
                m_error = m_rows.error();
                return finish(PrintingStatus::Failed);
            }
            // Until the first page has shown, a step stops as soon as a page of rows is in, even
            // with time left. Example: with rowsPerPage 40, one share of 500 rows ends the step,
            // and page 1 shows at once.
            if (!m_firstPageShown && m_rows.rowCount() >= firstPage)
                break;
        } while (more && elapsed.elapsed() < kStepMs);
    } catch (const QxError& error) {
        m_error = error.description();
        return finish(PrintingStatus::Failed);
    }
    // No more rows completes the read. A report with fewer rows than a page gets its first page
    // from finish().
    if (!more)
        return finish(PrintingStatus::Completed);
    if (!m_firstPageShown && m_rows.rowCount() >= std::max(1, m_report->data().rowsPerPage)) {
        m_firstPageShown = true;
        m_page = 1;
        showCanvasPage(true);
        // showCanvasPage may have ended the read as Failed through finish(), which also dropped
        // the timer, so the step stops there.
        if (m_progress != PrintingStatus::InProgress)
            return;
        emit firstPageShown();
    }
    updateControls();
    // Rearms the single-shot timer for the next share, which gives the event loop a turn between
    // shares.
    if (auto* step = qobject_cast<QTimer*>(m_running.data()))
        step->start(0);
}

void ReportView::cancel()
{
    // Only a read in progress can be stopped; otherwise the click does nothing.
    if (m_progress != PrintingStatus::InProgress)
        return;
    finish(PrintingStatus::Cancelled);
}

void ReportView::finish(int progress)
{
    if (m_running) {
        // deleteLater is used because finish can run inside this same timer's timeout, through
        // readStep.
        m_running->deleteLater();
        m_running = nullptr;
    }
    m_progress = progress;
    // The page is brought within the final page count; with no rows it becomes page 1.
    m_page = std::clamp(m_page, 1, std::max(1, pageCount()));
    // The layout is rebuilt over every row read, even after a cancel. Rows that cannot be read
    // back turn the outcome into Failed, with the spool's error.
    if (!m_canvas->relayout() || !m_canvas->setPage(m_page)) {
        m_error = m_rows.error();
        m_progress = PrintingStatus::Failed;
    }
    fillPageTree();
    updateControls();
    // A read that completes before a full page arrived still signals firstPageShown once. A read
    // that fails or is cancelled before that never signals it.
    if (!m_firstPageShown && m_progress == PrintingStatus::Completed) {
        m_firstPageShown = true;
        emit firstPageShown();
    }
    // Emitted at the end of every read, with its final status.
    emit renderFinished(m_progress);
}

void ReportView::showCanvasPage(bool relayout)
{
    // The layout is rebuilt only when asked. A failed rebuild skips setPage and goes to the
    // failure path.
    if ((!relayout || m_canvas->relayout()) && m_canvas->setPage(m_page))
        return;
    m_error = m_rows.error();
    // During a read, a failure ends the read through finish(); outside a read it only marks the
    // view Failed.
    if (m_progress == PrintingStatus::InProgress)
        return finish(PrintingStatus::Failed);
    m_progress = PrintingStatus::Failed;
    updateControls();
}

int ReportView::recordCount() const
{
    return m_report ? int(m_rows.rowCount()) : 0;
}

bool ReportView::hasNoRecords() const
{
    return m_report && m_progress == PrintingStatus::Completed && recordCount() == 0;
}

int ReportView::pageCount() const
{
    // Counts pages for the rows read so far, so the count grows during a read.
    return m_report ? drawnPageCount(m_report->data(), m_rows.rowCount()) : 0;
}

void ReportView::showPage(int number)
{
    const int pages = std::max(1, pageCount());
    const int page = std::clamp(number, 1, pages);
    // Nothing to do when both the view and the canvas already show that page.
    if (page == m_page && m_canvas->page() == page)
        return;
    m_page = page;
    // Pages read after the layout was made need it made again over the rows there are now.
    showCanvasPage(page > m_canvas->layoutPageCount() && m_progress == PrintingStatus::InProgress);
    m_scroll->ensureVisible(0, 0);
    updateControls();
}

bool ReportView::eventFilter(QObject* watched, QEvent* event)
{
    // A page key the view handles is consumed here, before the scroll area can scroll with it.
    if (watched == m_scroll && event->type() == QEvent::KeyPress &&
        turnPageByKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ReportView::keyPressEvent(QKeyEvent* event)
{
    if (!turnPageByKey(event))
        QWidget::keyPressEvent(event);
}

bool ReportView::turnPageByKey(const QKeyEvent* event)
{
    // The keypad modifier is ignored, so the keypad's page keys count as plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageDown:
        // PageDown with a modifier, or before the scroll bar reaches its bottom, is left to the
        // scroll area. At the bottom it turns to the next page.
        if (modifiers != Qt::NoModifier || bar->value() < bar->maximum())
            return false;
        showPage(m_page + 1);
        return true;
    case Qt::Key_PageUp:
        if (modifiers != Qt::NoModifier || bar->value() > bar->minimum())
            return false;
        // At the top of page 1 the key is still consumed and nothing moves. On any other page the
        // previous page opens at its bottom, overriding showPage's scroll to the top.
        if (m_page > 1) {
            showPage(m_page - 1);
            bar->setValue(bar->maximum());
        }
        return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Home and End work alone or with Ctrl, but with no other modifier. They go to the first
        // page's top or the last page's bottom.
        if ((modifiers & ~Qt::ControlModifier) != Qt::NoModifier)
            return false;
        const bool first = event->key() == Qt::Key_Home;
        showPage(first ? 1 : pageCount());
        bar->setValue(first ? bar->minimum() : bar->maximum());
        return true;
    }
    default:
        return false;
    }
}

void ReportView::setZoom(int percent)
{
    // The value is clamped to 25..400. A value between steps, such as 110, reaches the canvas but
    // leaves the combo box on its previous item.
    m_zoom = std::clamp(percent, kZoomSteps.first(), kZoomSteps.last());
    const qsizetype index = kZoomSteps.indexOf(m_zoom);
    if (index >= 0)
        m_zoomBox->setCurrentIndex(int(index));
    m_canvas->setZoom(m_zoom);
}

void ReportView::fillPageTree()
{
    // Before any read starts the tree is empty. After that it holds the report's title, or
    // "Report" when the title is empty, with one row per page.
    const bool shown = m_report && m_progress != PrintingStatus::NotStarted;
    m_pageModel->setPages(shown, shown && !m_report->title().isEmpty() ? m_report->title() : tr("Report"),
                          shown ? pageCount() : 0);
    if (shown)
        m_tree->expand(m_pageModel->index(0, 0));
}

void ReportView::updateControls()
{
    const bool shown = m_report && m_progress != PrintingStatus::NotStarted;
    const int pages = shown ? pageCount() : 0;
    m_first->setEnabled(shown && m_page > 1);
    m_previous->setEnabled(shown && m_page > 1);
    m_next->setEnabled(shown && m_page < pages);
    m_last->setEnabled(shown && m_page < pages);
    // While reading, a + after the count shows that more pages may come, as in "Page 3 of 12+".
    const QString more = m_progress == PrintingStatus::InProgress ? QStringLiteral("+") : QString();
    m_pageLabel->setText(shown ? tr("Page %1 of %2").arg(m_page).arg(pages) + more : QString());
    m_refreshButton->setEnabled(m_report != nullptr && m_progress != PrintingStatus::InProgress);
    m_stopButton->setEnabled(m_progress == PrintingStatus::InProgress);
    m_noRecords->setVisible(hasNoRecords());
    QString status;
    switch (m_progress) {
    case PrintingStatus::InProgress:
        status = tr("Reading records... %1").arg(recordCount());
        break;
    case PrintingStatus::Completed:
        status = tr("Records: %1    Print date: %2")
                     .arg(recordCount())
                     .arg(DateText::format(QxDate::fromQDate(m_report->printDate())));
        break;
    case PrintingStatus::Failed:
        status = tr("The report could not be read: %1").arg(m_error);
        break;
    case PrintingStatus::Cancelled:
        status = tr("Reading was stopped.");
        break;
    default:
        break;
    }
    m_status->setText(status);
    // A failed read hides the sheet and leaves the status text showing the error.
    m_canvas->setVisible(shown && m_progress != PrintingStatus::Failed);
    m_canvas->updateGeometry();
    m_canvas->update();
}
