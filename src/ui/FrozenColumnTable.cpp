#include "ui/FrozenColumnTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Paints each cell as a header section, the way the fixed column of a grid looks.
class HeaderLikeDelegate : public QStyledItemDelegate
{
public:
    // `table` is the grid the column stands over.
    HeaderLikeDelegate(const QTableView* table, QObject* parent) : QStyledItemDelegate(parent), m_table(table)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();

        QStyleOptionHeader header;
        static_cast<QStyleOption&>(header) = option;
        header.orientation = Qt::Vertical;
        header.section = index.row();
        header.state = QStyle::State_Raised | (option.state & QStyle::State_Enabled);
        if (option.state & QStyle::State_Selected)
            header.state |= QStyle::State_On; // as the header shows a selected row
        style->drawControl(QStyle::CE_HeaderSection, &header, painter, widget);
        // The text where the grid's other cells of the row put theirs (above the grid's line), so
        // the row reads on one line.
        item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        item.backgroundBrush = Qt::NoBrush;
        if (m_table->showGrid())
            item.rect.setBottom(item.rect.bottom() - 1);
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    }

private:
    const QTableView* m_table;
};

// The fixed column's header: its one section stands first among the table's sections, so it keeps
// the border toward the next one that a lone section would not draw.
class FrozenHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (option->position == QStyleOptionHeader::OnlyOneSection)
            option->position = QStyleOptionHeader::Beginning;
        else if (option->position == QStyleOptionHeader::End)
            option->position = QStyleOptionHeader::Middle;
    }
};

} // namespace

FrozenColumnTable::FrozenColumnTable(QWidget* parent) : QTableView(parent), m_frozen(new QTableView(this))
{
    m_frozen->setObjectName(QStringLiteral("frozenColumn"));
    m_frozen->setHorizontalHeader(new FrozenHeader(Qt::Horizontal, m_frozen));
    // Keys go to the table; the first column shows its current cell through the shared selection.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->viewport()->installEventFilter(this);
    m_frozen->verticalHeader()->hide();
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click on its header selects no column: the header covers the table's first one, whose
    // click a row-wise table ignores too.
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozen->setShowGrid(false); // each cell draws its own header border
    m_frozen->setWordWrap(false);
    m_frozen->setItemDelegate(new HeaderLikeDelegate(this, m_frozen));
    viewport()->stackUnder(m_frozen);
    // Sideways by pixels, so a cell can be brought out from under the fixed column exactly.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &FrozenColumnTable::columnResized);
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (column == 0)
                    setColumnWidth(0, width); // the user drags the fixed column's header
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int height) { m_frozen->setRowHeight(row, height); });
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
}

FrozenColumnTable::~FrozenColumnTable() = default;

// The model's columns are taken as they are when it is set.
void FrozenColumnTable::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    m_frozen->setModel(model);
    m_frozen->setSelectionModel(selectionModel());
    const int columns = model ? model->columnCount() : 0;
    for (int c = 1; c < columns; ++c)
        m_frozen->setColumnHidden(c, true);
    if (columns > 0)
        m_frozen->setColumnWidth(0, columnWidth(0));
    placeFrozenColumn();
}

int FrozenColumnTable::frozenTextMargin() const
{
    return 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_frozen);
}

void FrozenColumnTable::setFillColumn(int column)
{
    m_fillColumn = column;
    m_fillWidth = column >= 0 ? columnWidth(column) : 0;
    fill();
}

int FrozenColumnTable::ownWidth(int column) const
{
    return column == m_fillColumn ? m_fillWidth : columnWidth(column);
}

void FrozenColumnTable::columnResized(int column, int, int newWidth)
{
    if (column == 0) {
        m_frozen->setColumnWidth(0, newWidth);
        placeFrozenColumn();
    }
    if (column == m_fillColumn && !m_filling)
        m_fillWidth = newWidth;
    fill();
}

void FrozenColumnTable::fill()
{
    if (m_fillColumn < 0 || m_filling || m_fillColumn >= horizontalHeader()->count())
        return;
    int others = 0;
    for (int c = 0; c < horizontalHeader()->count(); ++c)
        if (c != m_fillColumn && !isColumnHidden(c))
            others += columnWidth(c);
    const int wanted = std::max(m_fillWidth, viewport()->width() - others);
    if (wanted == columnWidth(m_fillColumn))
        return;
    m_filling = true;
    setColumnWidth(m_fillColumn, wanted);
    m_filling = false;
}

// The mouse on the fixed column goes to the table's own first column beneath it, so the table
// keeps one anchor for Shift and drag selections and takes the keys after a click.
bool FrozenColumnTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_frozen->viewport())
        return QTableView::eventFilter(watched, event);
    const QPoint shift(columnViewportPosition(0), 0);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF position = mouse->position() + shift;
        QMouseEvent moved(mouse->type(), position, viewport()->mapTo(window(), position),
                          mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                          mouse->pointingDevice());
        if (event->type() == QEvent::MouseButtonPress)
            setFocus(Qt::MouseFocusReason);
        QCoreApplication::sendEvent(viewport(), &moved);
        return true;
    }
    case QEvent::Wheel: {
        QCoreApplication::sendEvent(viewport(), event);
        return true;
    }
    default:
        return QTableView::eventFilter(watched, event);
    }
}

void FrozenColumnTable::placeFrozenColumn()
{
    const int top = horizontalHeader()->isHidden() ? viewport()->y() : horizontalHeader()->y();
    m_frozen->setGeometry(viewport()->x(), top, columnWidth(0), viewport()->geometry().bottom() + 1 - top);
}

void FrozenColumnTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fill();
    placeFrozenColumn();
}

void FrozenColumnTable::updateGeometries()
{
    QTableView::updateGeometries();
    placeFrozenColumn();
}

void FrozenColumnTable::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() == 0) {
        // The first column always shows: only the rows move to it.
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    // A cell never stays under the fixed column.
    const int covered = m_frozen->columnWidth(0) - visualRect(index).left();
    if (covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}
