#pragma once

// Dialogs that logic waits for. An operation calls `open` and awaits the result; the views show
// one dialog per open request (the newest on top) and report the answer through `complete`.
// Tests answer the same way, without a window.

#include "core/completion.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

class ImmDialogPresenter : public QObject {
    Q_OBJECT
    // Open requests, oldest first, each a map {id, kind, args, dismissible}.
    Q_PROPERTY(QVariantList requests READ requests NOTIFY changed)

public:
    struct Request {
        int id = 0;
        QString kind;
        QVariantMap args;
        bool dismissible = true;
    };

    explicit ImmDialogPresenter(QObject *parent = nullptr);
    ~ImmDialogPresenter() override;

    // Completes with the dialog's answer; an invalid QVariant when it closed without one (also
    // when the presenter goes away first).
    QCoro::Task<QVariant> open(QString kind, QVariantMap args = {}, bool dismissible = true);

    // Closes request `id` with `result` (leave it invalid for "no result"). Unknown ids and
    // repeated answers are ignored.
    Q_INVOKABLE void complete(int id, const QVariant &result = QVariant());

    QVariantList requests() const;
    const std::vector<Request> &pending() const { return m_requests; }
    // The newest open request of `kind` (any kind when empty).
    std::optional<Request> newest(const QString &kind = QString()) const;

signals:
    void changed();

private:
    std::vector<Request> m_requests;
    std::map<int, core::Completion<QVariant>> m_answers;
    int m_nextId = 1;
};
