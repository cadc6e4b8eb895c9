#include "shell/dialog_presenter.h"

#include <QCoreApplication>

ImmDialogPresenter::ImmDialogPresenter(QObject *parent) : QObject(parent) { }

ImmDialogPresenter::~ImmDialogPresenter()
{
    // Waiters resume with "no result"; their guards see that the screen is gone.
    auto waiting = std::move(m_slots);
    for (auto &[id, slot] : waiting) {
        slot->done = true;
        if (auto waiter = std::exchange(slot->waiter, {}))
            waiter.resume();
    }
}

QCoro::Task<QVariant> ImmDialogPresenter::open(QString kind, QVariantMap args, bool dismissible)
{
    const int id = m_nextId++;
    auto slot = std::make_shared<Slot>();
    m_slots.emplace(id, slot);
    m_requests.push_back(Request { id, std::move(kind), std::move(args), dismissible });
    emit changed();
    // A named awaiter: GCC 12 destroys a temporary one in a co_await expression twice.
    Awaiter awaiter { slot };
    QVariant result = co_await awaiter;
    co_return result;
}

void ImmDialogPresenter::complete(int id, const QVariant &result)
{
    const auto found = m_slots.find(id);
    if (found == m_slots.end())
        return;
    std::shared_ptr<Slot> slot = found->second;
    m_slots.erase(found);
    std::erase_if(m_requests, [id](const Request &r) { return r.id == id; });
    slot->done = true;
    slot->result = result;
    emit changed();
    // The answer comes from inside the dialog's own handler; the waiting operation goes on from
    // the event loop, after the view has let go of the dialog.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [slot] {
            if (auto waiter = std::exchange(slot->waiter, {}))
                waiter.resume();
        },
        Qt::QueuedConnection);
}

QVariantList ImmDialogPresenter::requests() const
{
    QVariantList list;
    for (const Request &r : m_requests) {
        list.append(QVariantMap { { QStringLiteral("id"), r.id },
            { QStringLiteral("kind"), r.kind }, { QStringLiteral("args"), r.args },
            { QStringLiteral("dismissible"), r.dismissible } });
    }
    return list;
}

std::optional<ImmDialogPresenter::Request> ImmDialogPresenter::newest(const QString &kind) const
{
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
        if (kind.isEmpty() || it->kind == kind)
            return *it;
    }
    return std::nullopt;
}
