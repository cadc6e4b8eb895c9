/*
 * Holds the titles in one list and brackets each change with the begin and end calls that Qt's
 * model protocol requires, emitting countChanged once the rows are in place.
 */
#include "state/vod_list_model.h"

VodListModel::VodListModel(QObject *parent) : QAbstractListModel(parent) { }

void VodListModel::replace(QList<Vod> vods)
{
    beginResetModel();
    m_vods = std::move(vods);
    endResetModel();
    emit countChanged();
}

void VodListModel::append(const QList<Vod> &vods)
{
    if (vods.isEmpty())
        return;
    // The last argument is the inclusive index of the final new row: with 20 rows held and 10
    // added, the range is 20 to 29. An empty page has to return earlier, since its range would end
    // before it starts.
    beginInsertRows(QModelIndex(), int(m_vods.size()), int(m_vods.size() + vods.size()) - 1);
    m_vods.append(vods);
    endInsertRows();
    emit countChanged();
}

Vod VodListModel::get(int row) const
{
    return row >= 0 && row < m_vods.size() ? m_vods[row] : Vod();
}

int VodListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_vods.size());
}

QVariant VodListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_vods.size())
        return {};
    const Vod &vod = m_vods[index.row()];
    switch (role) {
    case VodRole:
        return QVariant::fromValue(vod);
    case IdRole:
        return vod.id();
    case Qt::DisplayRole:
    case NameRole:
        return vod.name();
    case CoverRole:
        return vod.cover();
    case RemarksRole:
        return vod.remarks();
    default:
        return {};
    }
}

QHash<int, QByteArray> VodListModel::roleNames() const
{
    return { { VodRole, "vod" }, { IdRole, "vodId" }, { NameRole, "name" }, { CoverRole, "cover" },
        { RemarksRole, "remarks" } };
}
