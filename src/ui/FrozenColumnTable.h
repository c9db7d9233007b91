#pragma once

#include <QTableView>

// A table whose first column stays in place while the others scroll sideways, drawn like the
// header. A second view over the same model and selection lies over the first column and
// scrolls up and down with the table; the mouse on it works the table's own first column, so
// clicks, drags, keys and selection behave as in one table.
//
// One column may fill the room the others leave in the view: it grows with the table and
// shrinks back to the width the user or the program gave it, never below.
class FrozenColumnTable : public QTableView
{
    Q_OBJECT

public:
    explicit FrozenColumnTable(QWidget* parent = nullptr);
    ~FrozenColumnTable() override;

    void setModel(QAbstractItemModel* model) override;

    // The view over the first column, named "frozenColumn".
    QTableView* frozenColumn() const { return m_frozen; }
    // The room the first column's cells leave beside their text, drawn as the header draws it.
    int frozenTextMargin() const;

    // The column that takes the room left over; -1 for none.
    void setFillColumn(int column);
    // A column's width as the user or the program set it, without the room the fill column took.
    int ownWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void columnResized(int column, int oldWidth, int newWidth);
    void placeFrozenColumn();
    void fill();

    QTableView* m_frozen;
    int m_fillColumn = -1;
    int m_fillWidth = 0;
    bool m_filling = false;
};
