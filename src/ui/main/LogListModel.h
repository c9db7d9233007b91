#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The rows the log viewer lists: report id, start, finish, description and pages of each entry,
// copied at the last refill, so later changes to the run log show only at the next one.
class LogListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kColumns = 5;
    struct Row
    {
        QString reportId;
        QString start;
        QString finish;
        QString description;
        QString pages; // clsLog::PagesText
    };

    explicit LogListModel(QObject* parent = nullptr);

    // Replaces every row.
    void setRows(std::vector<Row> rows);
    void clear() { setRows({}); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> m_rows;
};
