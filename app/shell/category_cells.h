#pragma once

// The cells of the category grid: the loaded titles, and while a further page is on its way one
// more cell for the spinner. Rows the title list gains are announced as inserted rows (and the
// spinner cell comes and goes the same way), so the grid keeps its scroll position as pages
// append; only a new first page is a reset.

#include "state/vod_list_model.h"

#include <QAbstractListModel>
#include <QPointer>

class ImmCategoryCells : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { SpinnerRole = Qt::UserRole + 100 };

    explicit ImmCategoryCells(QObject *parent = nullptr);

    void setSource(VodListModel *titles);
    // The spinner cell follows the last title while `shown` is set.
    void setSpinner(bool shown);
    bool spinner() const { return m_spinner; }
    int count() const { return rowCount(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    int titleCount() const { return m_titles ? m_titles->count() : 0; }

    QPointer<VodListModel> m_titles;
    QList<QMetaObject::Connection> m_connections;
    bool m_spinner = false;
};
