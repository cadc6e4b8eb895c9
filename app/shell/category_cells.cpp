/*
 * Presents a title list and an optional spinner as one flat model, with the spinner as the row
 * after the last title. Changes in the title list are passed on with the same row numbers, while
 * setSpinner() adds or removes the extra row on its own. Reads of title rows go straight to the
 * source list.
 */
#include "shell/category_cells.h"

ImmCategoryCells::ImmCategoryCells(QObject *parent) : QAbstractListModel(parent) { }

void ImmCategoryCells::setSource(VodListModel *titles)
{
    if (titles == m_titles)
        return;
    beginResetModel();
    for (const auto &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_titles = titles;
    if (titles) {
        // The title list only ever appends or resets; its rows keep their numbers here.
        m_connections = {
            connect(titles, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    // Announced while the source still has its old size, and completed once it has
                    // grown. With 20 titles and a spinner at row 20, appending ten titles inserts
                    // rows 20 to 29 and moves the spinner to row 30.
                    beginInsertRows(QModelIndex(), first, last);
                }),
            connect(titles, &QAbstractItemModel::rowsInserted, this,
                [this] {
                    endInsertRows();
                    emit countChanged();
                }),
            connect(titles, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) {
                    beginRemoveRows(QModelIndex(), first, last);
                }),
            connect(titles, &QAbstractItemModel::rowsRemoved, this,
                [this] {
                    endRemoveRows();
                    emit countChanged();
                }),
            connect(titles, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { beginResetModel(); }),
            connect(titles, &QAbstractItemModel::modelReset, this,
                [this] {
                    endResetModel();
                    emit countChanged();
                }),
            connect(titles, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    emit dataChanged(index(from.row()), index(to.row()), roles);
                }),
            connect(titles, &QObject::destroyed, this,
                [this] {
                    // The titles vanish without any row signals, so a full reset makes the views
                    // count again.
                    beginResetModel();
                    endResetModel();
                    emit countChanged();
                }),
        };
    }
    endResetModel();
    emit countChanged();
}

void ImmCategoryCells::setSpinner(bool shown)
{
    if (shown == m_spinner)
        return;
    // Rows count from 0, so with 20 titles the spinner is row 20. The flag flips between the begin
    // and end calls because rowCount() depends on it.
    const int row = titleCount();
    if (shown) {
        beginInsertRows(QModelIndex(), row, row);
        m_spinner = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), row, row);
        m_spinner = false;
        endRemoveRows();
    }
    emit countChanged();
}

int ImmCategoryCells::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : titleCount() + (m_spinner ? 1 : 0);
}

QVariant ImmCategoryCells::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const bool spinnerCell = index.row() >= titleCount();
    // Answered for both kinds of cell before the source is consulted, as this role belongs to this
    // model alone.
    if (role == SpinnerRole)
        return spinnerCell;
    // The spinner has no title behind it; an empty Vod still gives a delegate the type it expects.
    if (spinnerCell)
        return role == VodListModel::VodRole ? QVariant::fromValue(Vod()) : QVariant();
    return m_titles->data(m_titles->index(index.row()), role);
}

QHash<int, QByteArray> ImmCategoryCells::roleNames() const
{
    // Built once, from a temporary title list, so delegates find the same names here. SpinnerRole
    // must differ from the title roles, or the insert would replace one of their names.
    static const QHash<int, QByteArray> kNames = [] {
        QHash<int, QByteArray> names = VodListModel().roleNames();
        names.insert(SpinnerRole, "spinner");
        return names;
    }();
    return kNames;
}
