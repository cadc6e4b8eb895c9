#include "shell/dialog_presenter.h"

ImmDialogPresenter::ImmDialogPresenter(QObject *parent) : QObject(parent) { }

ImmDialogPresenter::~ImmDialogPresenter()
{
    // Waiters resume with "no result"; their guards see that the screen is gone.
    auto waiting = std::move(m_answers);
    for (auto &[id, answer] : waiting)
        answer.succeed(QVariant(), core::Resume::Now);
}

QCoro::Task<QVariant> ImmDialogPresenter::open(QString kind, QVariantMap args, bool dismissible)
{
    const int id = m_nextId++;
    core::Completion<QVariant> answer;
    m_answers.emplace(id, answer);
    m_requests.push_back(Request { id, std::move(kind), std::move(args), dismissible });
    emit changed();
    QVariant result = co_await answer;
    co_return result;
}

void ImmDialogPresenter::complete(int id, const QVariant &result)
{
    const auto found = m_answers.find(id);
    if (found == m_answers.end())
        return;
    core::Completion<QVariant> answer = found->second;
    m_answers.erase(found);
    std::erase_if(m_requests, [id](const Request &r) { return r.id == id; });
    emit changed();
    // The answer comes from inside the dialog's own handler; the waiting operation goes on from
    // the event loop, after the view has let go of the dialog.
    answer.succeed(result);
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
