#pragma once

// A list of titles that a view shows while it grows: appending a page announces inserted rows,
// so a grid keeps its scroll position; replacing the list is a reset.

#include "backend/vod.h"

#include <QAbstractListModel>
#include <QList>

class VodListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { VodRole = Qt::UserRole + 1, IdRole, NameRole, CoverRole, RemarksRole };

    explicit VodListModel(QObject *parent = nullptr);

    const QList<Vod> &vods() const { return m_vods; }
    int count() const { return int(m_vods.size()); }

    void replace(QList<Vod> vods);
    void append(const QList<Vod> &vods);

    Q_INVOKABLE Vod get(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Vod> m_vods;
};
