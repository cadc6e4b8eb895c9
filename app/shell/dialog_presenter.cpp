/*
 * Keeps the list of open dialogs and pairs each with the coroutine waiting for its answer. open()
 * files a completion and a model row under one new id and then suspends. The view builds a dialog
 * from the row's roles and calls complete() with that id, which removes both entries and wakes the
 * waiter. m_requests and m_answers therefore change together, and destroying the presenter answers
 * whoever still waits.
 */
#include "shell/dialog_presenter.h"

QString ImmDialog::component(Kind kind)
{
    switch (kind) {
    case Category:
        return QStringLiteral("ImmCategoryDialog");
    case Account:
        return QStringLiteral("ImmAccountDialog");
    case About:
        return QStringLiteral("ImmAboutDialog");
    case Announcement:
        return QStringLiteral("ImmAnnouncementDialog");
    case Upgrade:
        return QStringLiteral("ImmUpgradeDialog");
    case Confirm:
        return QStringLiteral("ImmConfirmDialog");
    case Player:
        return QStringLiteral("ImmPlayerDialog");
    }
    return QString();
}

double ImmDialog::backdropOpacity(Kind kind)
{
    return kind == Player ? 0.87 : 0.62;
}

bool ImmDialog::fillsWindow(Kind kind)
{
    return kind == Player;
}

ImmDialogPresenter::ImmDialogPresenter(QObject *parent) : QAbstractListModel(parent) { }

ImmDialogPresenter::~ImmDialogPresenter()
{
    // Waiters resume with "no result"; their guards see that the screen is gone.
    auto waiting = std::move(m_answers);
    // The map was moved out first, so a waiter that calls back into complete() while being resumed
    // cannot disturb this loop.
    for (auto &[id, answer] : waiting)
        answer.succeed(QVariant(), core::Resume::Now);
}

QCoro::Task<QVariant> ImmDialogPresenter::open(
    ImmDialog::Kind kind, QVariantMap args, bool dismissible)
{
    const int id = m_nextId++;
    core::Completion<QVariant> answer;
    // Filed before the row is announced, so a complete() made while the view reacts to the new row
    // already finds it. The map holds a copy, and completing that copy is what wakes the await
    // below.
    m_answers.emplace(id, answer);
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_requests.push_back(Request { id, kind, std::move(args), dismissible });
    endInsertRows();
    emit changed();
    // The presenter may be gone once this returns, so nothing after it touches a member.
    QVariant result = co_await answer;
    co_return result;
}

void ImmDialogPresenter::complete(int id, const QVariant &result)
{
    const auto found = m_answers.find(id);
    if (found == m_answers.end())
        return;
    // Copied out before the erase, which destroys the map's own entry. With the entry gone, a
    // second answer for the same id stops at the check above.
    core::Completion<QVariant> answer = found->second;
    m_answers.erase(found);
    const auto request = std::find_if(
        m_requests.begin(), m_requests.end(), [id](const Request &r) { return r.id == id; });
    if (request != m_requests.end()) {
        // Ids are not rows: with 1, 2 and 3 open, closing 2 removes row 1. The row has to be
        // worked out before beginRemoveRows, and the erase has to stay between the begin and end
        // calls.
        const int row = int(request - m_requests.begin());
        beginRemoveRows(QModelIndex(), row, row);
        m_requests.erase(request);
        endRemoveRows();
    }
    emit changed();
    // The answer comes from inside the dialog's own handler; the waiting operation goes on from
    // the event loop, after the view has let go of the dialog.
    answer.succeed(result);
}

std::optional<ImmDialogPresenter::Request> ImmDialogPresenter::newest(
    std::optional<ImmDialog::Kind> kind) const
{
    // Searched from the back because new requests are appended. The result is a copy, so it stays
    // valid when the list changes.
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
        if (!kind || it->kind == *kind)
            return *it;
    }
    return std::nullopt;
}

int ImmDialogPresenter::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ImmDialogPresenter::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return QVariant();
    const Request &request = m_requests[std::size_t(index.row())];
    switch (role) {
    case RequestIdRole:
        return request.id;
    case KindRole:
        return int(request.kind);
    case ComponentRole:
        return ImmDialog::component(request.kind);
    case ArgsRole:
        return request.args;
    case DismissibleRole:
        return request.dismissible;
    case BackdropOpacityRole:
        return ImmDialog::backdropOpacity(request.kind);
    case FillsWindowRole:
        return ImmDialog::fillsWindow(request.kind);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ImmDialogPresenter::roleNames() const
{
    // QML delegates reach the roles by these strings, so renaming one breaks its bindings without
    // a C++ error.
    return { { RequestIdRole, "requestId" }, { KindRole, "kind" }, { ComponentRole, "component" },
        { ArgsRole, "args" }, { DismissibleRole, "dismissible" },
        { BackdropOpacityRole, "backdropOpacity" }, { FillsWindowRole, "fillsWindow" } };
}
