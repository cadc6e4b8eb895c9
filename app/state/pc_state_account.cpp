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
    m_userInfo = std::move(user);
    co_await saveMap(QLatin1String(prefs::kUserInfo), m_userInfo);
    if (!guard)
        co_return false;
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
    QPointer<PcState> guard(this);
    m_userInfo = Json::object();
    m_historyVods.clear();
    co_await saveMap(QLatin1String(prefs::kHistoryVods), Json::array());
    if (!guard)
        co_return;
    PreferencesStore *prefs = co_await store();
    if (!guard || !prefs)
        co_return;
    prefs->remove(QLatin1String(prefs::kUserInfo));
    notify();
}
