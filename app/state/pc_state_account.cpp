// Log-in, registration and log-out of PcState.

#include "state/pc_state.h"

#include "core/detach.h"

#include <QPointer>

QCoro::Task<bool> PcState::signIn(QString path, QString account, QString password, bool registering)
{
    QPointer<PcState> guard(this);
    Json body = { { "username", account.trimmed().toStdString() },
        { "password", password.toStdString() } };
    if (registering)
        body["group"] = 2;
    Json user = co_await m_api.post(std::move(path), std::move(body));
    if (!guard)
        co_return false;
    if (!user.is_object())
        throw ResponseFormatError();
    // The store first: a user that could not be kept is not logged in here either, or the
    // window would show one user while the player and the next start find another.
    co_await saveMap(QLatin1String(prefs::kUserInfo), user);
    if (!guard)
        co_return false;
    m_userInfo = std::move(user);
    notify();
    co_return true;
}

QCoro::Task<> PcState::login(QString account, QString password)
{
    QPointer<PcState> guard(this);
    const bool alive = co_await signIn(
        QStringLiteral("/api/v1/user/login"), std::move(account), std::move(password), false);
    if (!alive || !guard)
        co_return;
    // The new user's server history is merged at once, whenever the last merge ran.
    m_lastHistorySync.reset();
    m_lastHistorySyncAt = QDateTime();
    core::detach(reloadHistory());
}

QCoro::Task<> PcState::registerAccount(QString account, QString password)
{
    co_await signIn(
        QStringLiteral("/api/v1/user/registe"), std::move(account), std::move(password), true);
}

QCoro::Task<> PcState::logout()
{
    // Each part changes in memory once the store holds it, so that a failing store leaves the
    // window showing what the store (and so the player and the next start) has. The history
    // goes first: should the second write fail, the user is still logged in and can try again,
    // rather than logged out with the history left behind for whoever comes next.
    QPointer<PcState> guard(this);
    PreferencesStore *prefs = co_await store();
    if (!guard || !prefs)
        co_return;
    prefs->setTextUtf8(QLatin1String(prefs::kHistoryVods), QByteArrayLiteral("[]"));
    m_historyVods.clear();
    try {
        prefs->remove(QLatin1String(prefs::kUserInfo));
    } catch (...) {
        notify();
        throw;
    }
    m_userInfo = Json::object();
    notify();
}
