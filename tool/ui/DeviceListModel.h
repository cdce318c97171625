#pragma once

#include "core/DevInfo.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace brindle {

// The rows of the online-device list. Each row keeps its own copy of the
// record it shows, so that the next tick can tell an unchanged device (its
// row, and its selection, stay) from a changed or silent one.
class DeviceListModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceListModel)

public:
    static constexpr int ColumnCount = 9;
    static constexpr int IpColumn = 1;

    explicit DeviceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The initial width in pixels of a column.
    static int columnWidth(int column);
    // One tick's reconciliation with the replies gathered since the last one.
    void reconcile(const QList<DEVINFO>& gathered);
    // Carries out the changes a tick worked out for the current rows.
    void apply(const ListChanges& changes);
    const DEVINFO& record(int row) const { return m_rows.at(row).info; }
    QString text(int row, int column) const { return m_rows.at(row).texts.value(column); }

private:
    struct Row {
        DEVINFO info;
        QStringList texts;
    };
    QList<Row> m_rows;
};

} // namespace brindle
