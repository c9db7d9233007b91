#include "ui/CutTextTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

CutTextTips::CutTextTips(QAbstractItemView* view, int textMargin)
    : QObject(view), m_view(view), m_textMargin(textMargin)
{
}

void CutTextTips::install(QAbstractItemView* view, int textMargin)
{
    // Parented to the view by its constructor, the filter is deleted with the view.
    view->viewport()->installEventFilter(new CutTextTips(view, textMargin));
}

bool CutTextTips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = m_view->indexAt(help->pos());
    // A tooltip of the cell's own comes first.
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QObject::eventFilter(watched, event);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = m_view->visualRect(index);
    // Text 120 px wide plus a margin of 6 is 126, more than a 120 px cell, so the tip shows.
    if (!text.isEmpty() && m_view->fontMetrics().horizontalAdvance(text) + m_textMargin > cell.width())
        QToolTip::showText(help->globalPos(), text, m_view->viewport(), cell);
    else
        QToolTip::hideText();
    // Returning true keeps the view's own tooltip handling from running, so an older tip is hidden
    // rather than left showing.
    return true;
}
