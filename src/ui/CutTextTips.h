#pragma once

#include <QObject>

class QAbstractItemView;

// Shows a cell's whole text as its tooltip when the cell is too narrow to show all of it, for
// grids whose columns the user sizes (a cell that shows whole has no tooltip).
class CutTextTips : public QObject
{
    Q_OBJECT

public:
    // Watches the view; the object belongs to the view.
    static void install(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CutTextTips(QAbstractItemView* view);

    QAbstractItemView* m_view;
};
