/*
 * Holds the form's fields and runs its two requests, submit and logout, against PcState. Every
 * visible change goes out through the one changed signal, on which bindings read the fields and
 * derived texts again. The requests are coroutines, so the dialog can be closed or destroyed while
 * they wait; they check a QPointer and the open flag before acting on the outcome. Nothing sets
 * the open flag back to true, so one object serves one showing of the dialog.
 */
#include "state/imm_account_dialog_state.h"

#include "core/errors.h"
#include "state/pc_state.h"

const QString ImmAccountDialogState::kMissingInput = QStringLiteral("请输入账号和密码");

namespace {

const QString kCentreTitle = QStringLiteral("账号中心");
const QString kRegisterTitle = QStringLiteral("注册账号");
const QString kLoginTitle = QStringLiteral("登录账号");
const QString kBusyText = QStringLiteral("请稍候…");
const QString kRegisterSubmit = QStringLiteral("注册并登录");
const QString kLoginSubmit = QStringLiteral("登录");
const QString kBackToLogin = QStringLiteral("已有账号，返回登录");
const QString kToRegister = QStringLiteral("没有账号？立即注册");

} // namespace

ImmAccountDialogState::ImmAccountDialogState(QObject *parent) : QObject(parent) { }

ImmAccountDialogState::ImmAccountDialogState(PcState *state, QObject *parent) : QObject(parent)
{
    setState(state);
}

void ImmAccountDialogState::setState(PcState *state)
{
    if (m_state == state)
        return;
    // Ends the link to the previous state, whose changes would otherwise still refresh this
    // dialog. On the first call the connection is empty and this does nothing.
    disconnect(m_stateChanges);
    m_state = state;
    // The views follow the user: logging in or out elsewhere switches them.
    if (state)
        m_stateChanges = connect(state, &PcState::changed, this, &ImmAccountDialogState::changed);
    emit changed();
}

bool ImmAccountDialogState::loggedIn() const
{
    // The QPointer becomes null when the state is destroyed, and the dialog then counts as logged
    // out.
    return m_state && m_state->isLogin();
}

QString ImmAccountDialogState::title() const
{
    if (loggedIn())
        return kCentreTitle;
    return m_registerMode ? kRegisterTitle : kLoginTitle;
}

QString ImmAccountDialogState::submitText() const
{
    if (m_busy)
        return kBusyText;
    return m_registerMode ? kRegisterSubmit : kLoginSubmit;
}

QString ImmAccountDialogState::switchModeText() const
{
    return m_registerMode ? kBackToLogin : kToRegister;
}

void ImmAccountDialogState::setAccount(const QString &account)
{
    if (m_account == account)
        return;
    m_account = account;
    emit changed();
}

void ImmAccountDialogState::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit changed();
}

void ImmAccountDialogState::setRegisterMode(bool registerMode)
{
    if (m_registerMode == registerMode)
        return;
    m_registerMode = registerMode;
    emit changed();
}

void ImmAccountDialogState::toggleRegisterMode()
{
    m_registerMode = !m_registerMode;
    m_errorText.clear();
    emit changed();
}

void ImmAccountDialogState::close()
{
    if (!m_open)
        return;
    // Cleared before the signals, so a slot that calls close() again returns at the check above
    // and closed is emitted once.
    m_open = false;
    emit changed();
    emit closed();
}

QCoro::Task<> ImmAccountDialogState::submit()
{
    // The account is trimmed only for this check and is sent as typed. A password of spaces counts
    // as input.
    if (m_account.trimmed().isEmpty() || m_password.isEmpty()) {
        m_errorText = kMissingInput;
        emit changed();
        co_return;
    }
    // Tells after the wait whether this object still exists. The outcome is kept in locals, which
    // live in the coroutine and not in the object.
    QPointer<ImmAccountDialogState> guard(this);
    m_busy = true;
    m_errorText.clear();
    emit changed();

    QString failure;
    bool failed = false;
    try {
        // Thrown so that a missing state takes the same path as a failed request, which clears the
        // busy flag and shows the text.
        if (!m_state)
            throw AppError(QStringLiteral("请求失败"));
        // A second submit (Enter while busy) runs its own request beside this one.
        if (m_registerMode)
            co_await m_state->registerAccount(m_account, m_password);
        else
            co_await m_state->login(m_account, m_password);
    } catch (const std::exception &e) {
        failed = true;
        failure = cleanError(e);
    } catch (...) {
        failed = true;
        failure = QStringLiteral("请求失败");
    }
    // No member may be touched once the object is gone, so this comes before any use of the
    // outcome.
    if (!guard)
        co_return;
    if (!failed)
        close();
    else if (m_open)
        m_errorText = failure;
    // After a success close() has cleared the open flag, so busy stays true and the button keeps
    // its waiting text.
    if (m_open)
        m_busy = false;
    emit changed();
}

QCoro::QmlTask ImmAccountDialogState::startSubmit()
{
    return submit();
}

QCoro::Task<> ImmAccountDialogState::logout()
{
    if (!m_state)
        co_return;
    QPointer<ImmAccountDialogState> guard(this);
    QString failure;
    try {
        co_await m_state->logout();
    } catch (const std::exception &e) {
        failure = cleanError(e);
    } catch (...) {
        failure = QStringLiteral("请求失败");
    }
    // The guard is tested first because reading the open flag needs a living object. If the dialog
    // was closed meanwhile, the outcome is dropped.
    if (!guard || !m_open)
        co_return;
    if (failure.isEmpty()) {
        close();
        co_return;
    }
    m_errorText = failure;
    emit changed();
}

QCoro::QmlTask ImmAccountDialogState::startLogout()
{
    return logout();
}
