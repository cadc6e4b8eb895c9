#pragma once

// The logic of the account dialog (log in or register): what is typed, the busy flag and the
// error line. The dialog's screen binds to it; tests drive it directly.

#include "state/pc_state.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

class ImmAccountDialogState : public QObject {
    Q_OBJECT
    Q_PROPERTY(PcState *state READ state WRITE setState NOTIFY changed)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool registerMode READ registerMode WRITE setRegisterMode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    // Which view the dialog shows, and its texts.
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString submitText READ submitText NOTIFY changed)
    Q_PROPERTY(QString switchModeText READ switchModeText NOTIFY changed)

public:
    explicit ImmAccountDialogState(QObject *parent = nullptr);
    explicit ImmAccountDialogState(PcState *state, QObject *parent = nullptr);

    PcState *state() const { return m_state; }
    void setState(PcState *state);
    QString account() const { return m_account; }
    void setAccount(const QString &account);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool registerMode() const { return m_registerMode; }
    void setRegisterMode(bool registerMode);
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    bool isOpen() const { return m_open; }
    // The state's user has a token: the account centre shows, not the form.
    bool loggedIn() const;
    QString title() const;
    QString submitText() const;
    QString switchModeText() const;

    // Flips between logging in and registering; the error line goes, what is typed stays.
    Q_INVOKABLE void toggleRegisterMode();

    // Logs in or registers with what is typed; closes the dialog on success, shows the
    // failure under the inputs otherwise. Never throws.
    QCoro::Task<> submit();
    Q_INVOKABLE QCoro::QmlTask startSubmit();

    // Logs out, then closes the dialog if it is still open. Never throws: a store that cannot
    // be written shows its error under the view instead.
    QCoro::Task<> logout();
    Q_INVOKABLE QCoro::QmlTask startLogout();

    // The dialog went away (closed by the user or after a success): a request still running
    // then changes nothing here.
    Q_INVOKABLE void close();

    static const QString kMissingInput;

signals:
    void changed();
    // Asks the screen to close the dialog.
    void closed();

private:
    QPointer<PcState> m_state;
    QMetaObject::Connection m_stateChanges;
    QString m_account;
    QString m_password;
    bool m_registerMode = false;
    bool m_busy = false;
    QString m_errorText;
    bool m_open = true;
};
