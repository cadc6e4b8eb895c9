#pragma once

// The main window's shell: which page shows, which rail channel is highlighted, which hero
// title is up, the five-second hero rotation, the floating message, the start-up dialogs, the
// close confirmation and the history reload on focus. The views bind to it and call its
// operations; tests drive it without a window. It reads every catalogue and user datum from the
// PcState it is given and keeps only its own navigation state.

#include "backend/vod.h"
#include "shell/dialog_presenter.h"
#include "state/pc_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ImmPage {
    Q_GADGET
public:
    enum Value { Home, Category, Search, History, Favorites, Membership };
    Q_ENUM(Value)
};

class ImmersivePcShellState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PcState *pcState READ pcState WRITE setPcState NOTIFY changed)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int channelIndex READ channelIndex NOTIFY changed)
    Q_PROPERTY(int heroIndex READ heroIndex NOTIFY changed)
    Q_PROPERTY(int shownHeroIndex READ shownHeroIndex NOTIFY changed)
    Q_PROPERTY(bool preparingPlayback READ preparingPlayback NOTIFY changed)
    Q_PROPERTY(bool announcementsShown READ announcementsShown NOTIFY changed)
    Q_PROPERTY(bool upgradeShown READ upgradeShown NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QStringList railChannels READ railChannels NOTIFY changed)
    Q_PROPERTY(QVariantList channelVods READ qmlChannelVods NOTIFY changed)
    Q_PROPERTY(QVariantList heroVods READ qmlHeroVods NOTIFY changed)
    Q_PROPERTY(bool hasHero READ hasHero NOTIFY changed)
    Q_PROPERTY(Vod currentHero READ qmlCurrentHero NOTIFY changed)
    // The title the rotation shows next, so that the stage can have its picture ready.
    Q_PROPERTY(bool hasNextHero READ hasNextHero NOTIFY changed)
    Q_PROPERTY(Vod nextHero READ qmlNextHero NOTIFY changed)
    Q_PROPERTY(ImmDialogPresenter *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(QString messageText READ messageText NOTIFY changed)
    Q_PROPERTY(bool messageError READ messageError NOTIFY changed)
    Q_PROPERTY(bool messageShown READ messageShown NOTIFY changed)
    Q_PROPERTY(int messageSerial READ messageSerial NOTIFY changed)
    // A category load that a rail tap or the picker started is on its way.
    Q_PROPERTY(bool categoryLoading READ categoryLoading NOTIFY changed)
    // The window has drawn the shell once; costly decoration may follow.
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY changed)

public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    static constexpr std::chrono::milliseconds kHeroInterval { 5000 };
    static constexpr std::chrono::milliseconds kMessageTime { 4000 };

    explicit ImmersivePcShellState(QObject *parent = nullptr);
    ~ImmersivePcShellState() override;

    PcState *pcState() const { return m_pc; }
    void setPcState(PcState *state);
    QWindow *window() const { return m_window; }
    // Listens to the window's close and focus events and turns on close prevention.
    void setWindow(QWindow *window);
    // Browser opening, replaceable by tests.
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    // The shell's start (QML does it on completion): the hero rotation begins.
    void start();

    ImmPage::Value page() const { return m_page; }
    int channelIndex() const { return m_channelIndex; }
    int heroIndex() const { return m_heroIndex; }
    // heroIndex clamped into heroVods (0 for an empty list); never stored.
    int shownHeroIndex() const;
    bool preparingPlayback() const { return m_preparingPlayback; }
    bool announcementsShown() const { return m_announcementsShown; }
    bool upgradeShown() const { return m_upgradeShown; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const QTimer &heroTimer() const { return m_heroTimer; }

    QStringList railChannels() const;
    QList<Vod> channelVods() const;
    QList<Vod> heroVods() const;
    std::optional<Vod> currentHero() const;
    bool hasHero() const { return currentHero().has_value(); }
    // What the next tick of the rotation shows; none while the hero has one title or none.
    std::optional<Vod> nextHero() const;
    bool hasNextHero() const { return nextHero().has_value(); }

    ImmDialogPresenter *dialogs() const { return m_dialogs; }
    QString messageText() const { return m_messageText; }
    bool messageError() const { return m_messageError; }
    bool messageShown() const { return m_messageShown; }
    int messageSerial() const { return m_messageSerial; }
    bool firstFrameShown() const { return m_firstFrameSeen; }
    bool categoryLoading() const { return m_categoryLoads > 0; }

    // --- operations ---
    QCoro::Task<> selectChannel(int index);
    Json findCategory(const QString &name) const;
    QCoro::Task<> search(QString text);
    void backHome();
    void showMessage(const QString &text, bool error = false);
    QCoro::Task<> showAccount();
    QCoro::Task<> showCategoryPicker();
    QCoro::Task<> showStartupDialogs();
    QCoro::Task<> showAnnouncements();
    QCoro::Task<> showUpgrade();
    QCoro::Task<> showAbout();
    // Top bar "会员", "历史", "收藏".
    QCoro::Task<> openMembership();
    QCoro::Task<> openHistory();
    QCoro::Task<> openFavorites();
    void refresh();
    void selectHero(int index);
    void advanceHero();
    void onWindowFocus();
    QCoro::Task<> onWindowClose();
    QCoro::Task<> play(Vod vod, QString watchRoomCode = QString());
    QCoro::Task<bool> ensureCanPlay();
    QCoro::Task<> spawnPlayer(Json payload, QString title, QString url);
    QCoro::Task<> joinSearchRoom(QVariantMap room);
    // The favorite toggle of every heart; a store that refuses it is said as an error message.
    QCoro::Task<> toggleLove(Vod vod);
    // The record `joinSearchRoom` plays for a watch-room search result.
    static Json watchRoomJoinRecord(const Json &room);

    // What a player is started with.
    struct PlayerLaunch {
        Json payload;
        QString title;
        QString url;
    };
    // Replaces starting a player (tests record what would start instead).
    using PlayerSpawner = std::function<void(const PlayerLaunch &launch)>;
    void setPlayerSpawner(PlayerSpawner spawner) { m_spawner = std::move(spawner); }
    // The executable a player process runs; the running one unless set.
    void setPlayerExecutable(const QString &path) { m_playerExecutable = path; }
    // A development run plays inside the main window (YARLO_IN_WINDOW_PLAYER=1).
    void setInWindowPlayer(bool inWindow) { m_inWindowPlayer = inWindow; }
    bool inWindowPlayer() const { return m_inWindowPlayer; }

    // --- QML entry points: start the operation, never throw ---
    Q_INVOKABLE void startSelectChannel(int index);
    Q_INVOKABLE void startSearch(const QString &text);
    Q_INVOKABLE void startBackHome() { backHome(); }
    Q_INVOKABLE void startShowMessage(const QString &text, bool error = false)
    {
        showMessage(text, error);
    }
    Q_INVOKABLE void startShowAccount();
    Q_INVOKABLE void startShowCategoryPicker();
    Q_INVOKABLE void startShowAbout();
    Q_INVOKABLE void startOpenMembership();
    Q_INVOKABLE void startOpenHistory();
    Q_INVOKABLE void startOpenFavorites();
    Q_INVOKABLE void startRefresh() { refresh(); }
    Q_INVOKABLE void startSelectHero(int index) { selectHero(index); }
    Q_INVOKABLE void startPlay(const Vod &vod, const QString &watchRoomCode = QString());
    Q_INVOKABLE void startJoinSearchRoom(const QVariantMap &room);
    Q_INVOKABLE void startToggleLove(const Vod &vod);
    // Asks the window to close: the confirmation decides.
    Q_INVOKABLE void requestClose();

    void classBegin() override { }
    void componentComplete() override { start(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void changed();
    // The window is about to be destroyed, which ends the main window process.
    void exitRequested();

private:
    void notify() { emit changed(); }
    void closeWindow();
    void onFirstFrame();
    // Starts the category load, then notifies: the category page shows the new category's name
    // over the titles loaded before until the load ends.
    QCoro::Task<> switchToCategory(Json category);
    QVariantList qmlChannelVods() const;
    QVariantList qmlHeroVods() const;
    Vod qmlCurrentHero() const { return currentHero().value_or(Vod()); }
    Vod qmlNextHero() const { return nextHero().value_or(Vod()); }

    QPointer<PcState> m_pc;
    QPointer<QWindow> m_window;
    ImmDialogPresenter *m_dialogs;
    UrlOpener m_openUrl;

    QString m_searchText;
    ImmPage::Value m_page = ImmPage::Home;
    int m_channelIndex = 0;
    int m_heroIndex = 0;
    bool m_preparingPlayback = false;
    bool m_announcementsShown = false;
    bool m_upgradeShown = false;
    QTimer m_heroTimer;
    bool m_started = false;

    QString m_messageText;
    bool m_messageError = false;
    bool m_messageShown = false;
    int m_messageSerial = 0;
    QTimer m_messageTimer;

    bool m_confirmingClose = false;
    bool m_allowClose = false;
    bool m_firstFrameSeen = false;
    int m_categoryLoads = 0;
    PlayerSpawner m_spawner;
    QString m_playerExecutable;
    bool m_inWindowPlayer = false;
};
