#pragma once

// Dialogs that logic waits for. An operation calls `open` and awaits the result; the views show
// one dialog per open request (a model row each, the newest last, drawn on top) and report the
// answer through `complete`. Tests answer the same way, without a window.

#include "core/completion.h"

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

// The main window's dialogs; each is the QML component `component(kind)`.
class ImmDialog {
    Q_GADGET
public:
    enum Kind { Category, Account, About, Announcement, Upgrade, Confirm, Player };
    Q_ENUM(Kind)

    static QString component(Kind kind);
    // How the layer of a kind shows: the opacity of the black behind it, and whether the dialog
    // fills the window (without margins or an opening animation) instead of standing centred.
    static double backdropOpacity(Kind kind);
    static bool fillsWindow(Kind kind);
};

class ImmDialogPresenter : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    struct Request {
        int id = 0;
        ImmDialog::Kind kind = ImmDialog::About;
        QVariantMap args;
        bool dismissible = true;
    };
    enum Role {
        RequestIdRole = Qt::UserRole + 1,
        KindRole,
        ComponentRole,
        ArgsRole,
        DismissibleRole,
        BackdropOpacityRole,
        FillsWindowRole
    };

    explicit ImmDialogPresenter(QObject *parent = nullptr);
    ~ImmDialogPresenter() override;

    // Completes with the dialog's answer; an invalid QVariant when it closed without one (also
    // when the presenter goes away first).
    QCoro::Task<QVariant> open(
        ImmDialog::Kind kind, QVariantMap args = {}, bool dismissible = true);

    // Closes request `id` with `result` (leave it invalid for "no result"). Unknown ids and
    // repeated answers are ignored.
    Q_INVOKABLE void complete(int id, const QVariant &result = QVariant());

    int count() const { return int(m_requests.size()); }
    const std::vector<Request> &pending() const { return m_requests; }
    // The newest open request of `kind` (of any kind without one).
    std::optional<Request> newest(std::optional<ImmDialog::Kind> kind = std::nullopt) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void changed();

private:
    std::vector<Request> m_requests;
    std::map<int, core::Completion<QVariant>> m_answers;
    int m_nextId = 1;
};
