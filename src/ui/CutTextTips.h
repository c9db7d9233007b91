#pragma once

#include <QObject>

class QAbstractItemView;

// Shows a cell's whole text as its tooltip when the cell is too narrow to show all of it, for
// grids whose columns the user sizes (a cell that shows whole has no tooltip).
class CutTextTips : public QObject
{
    Q_OBJECT

public:
    // The room an item view's cells leave beside their text.
    static constexpr int kCellTextMargin = 6;

    // Watches the view; the object belongs to the view. textMargin: the room the view's cells
    // leave beside their text, for views that draw their cells otherwise.
    static void install(QAbstractItemView* view, int textMargin = kCellTextMargin);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CutTextTips(QAbstractItemView* view, int textMargin);

    QAbstractItemView* m_view;
    int m_textMargin;
};
