#pragma once

// The player window's state: one title with its sources and episodes, the media engine's
// player, the open sequence, progress saving and everything the screen shows. QML binds to it
// and calls its operations; tests drive it with the fake engine and no window.
//
// Its behaviour is split by what it does: this file and advanced_player_window_state.cpp hold
// the fields, the life cycle (initState, initialize, dispose, close) and the shared helpers;
// player_episodes.cpp the sources and episodes; player_open_sequence.cpp opening an episode;
// player_progress.cpp the position and the history; player_controls.cpp the keys and panels;
// player_details.cpp the details column; player_danmaku.cpp the comments over the picture;
// player_watch.cpp the watch-together room.
//
// "Shown" below means the screen is still up: from initState until dispose. Every redraw after
// a wait happens only while shown; position events are dropped once it is not.

#include "backend/pc_api.h"
#include "backend/vod.h"
#include "core/completion.h"
#include "core/json.h"
#include "danmaku/danmaku_frame.h"
#include "danmaku/danmaku_item.h"
#include "danmaku/danmaku_settings.h"
#include "danmaku/danmaku_ticker.h"
#include "danmaku/danmaku_timeline.h"
#include "media/media_player.h"
#include "media/video_surface.h"
#include "state/player_launch.h"
#include "state/preferences_store.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// How long the player waits for things. The defaults are the product's; tests shorten them so
// that a time-out is reached in milliseconds.
struct AdvTimings {
    using Ms = std::chrono::milliseconds;
    Ms poll { 100 }; // readiness, pending-seek and seek verification polls
    Ms openTimeout { 20000 }; // the engine's open
    Ms hint { 2000 }; // a hint over the picture
    Ms historySave { 15000 }; // periodic progress save while playing
    Ms controlsHide { 5000 }; // controls hide after the last activity
    Ms lockButtonHide { 2000 }; // the lock button hides while locked
    Ms roomLeave { 3000 }; // what closing waits for leaving a room
    Ms roomPoll { 2000 }; // the watch-together room's poll
    Ms sleepMinute { 60000 }; // a minute of the sleep countdown
};

class AdvancedPlayerWindowState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PlayerArgs args READ args WRITE setArgs NOTIFY changed)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY changed)
    Q_PROPERTY(
        VideoSurface *videoController READ videoController WRITE setVideoController NOTIFY changed)
    Q_PROPERTY(MediaPlayer *player READ player NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY changed)
    Q_PROPERTY(QString episodeName READ episodeName NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ qmlGroups NOTIFY changed)
    Q_PROPERTY(QVariantList episodes READ qmlEpisodes NOTIFY changed)
    Q_PROPERTY(int fromIndex READ fromIndex NOTIFY changed)
    Q_PROPERTY(int urlIndex READ urlIndex NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool switching READ switching NOTIFY changed)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    // Every position event, for what follows the position closely (the progress slider).
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionMsChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY changed)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool lockButtonVisible READ lockButtonVisible NOTIFY changed)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY changed)
    Q_PROPERTY(bool volumeSliderVisible READ volumeSliderVisible NOTIFY changed)
    Q_PROPERTY(QString panel READ panel NOTIFY changed)
    Q_PROPERTY(PictureFit::Value fit READ fit NOTIFY changed)
    Q_PROPERTY(double rate READ rate NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool danmakuEnabled READ danmakuEnabled NOTIFY changed)
    Q_PROPERTY(bool sendingDanmaku READ sendingDanmaku NOTIFY changed)
    Q_PROPERTY(bool loved READ loved NOTIFY changed)
    Q_PROPERTY(bool inRoom READ inRoom NOTIFY changed)
    Q_PROPERTY(bool sleepActive READ sleepActive NOTIFY changed)
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY changed)
    Q_PROPERTY(QVariantList speedOptions READ speedOptions NOTIFY changed)
    Q_PROPERTY(QVariantList fitOptions READ fitOptions NOTIFY changed)
    // The engine's volume as the slider shows it, and whether it is muted.
    Q_PROPERTY(double engineVolume READ engineVolume NOTIFY changed)
    // The width the danmaku overlay has, recorded by the layout.
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY changed)
    // Details column.
    Q_PROPERTY(QStringList detailTags READ detailTags NOTIFY changed)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY changed)
    Q_PROPERTY(QString hitsText READ hitsText NOTIFY changed)
    Q_PROPERTY(QString introduction READ introduction NOTIFY changed)
    Q_PROPERTY(QVariantList episodeTiles READ episodeTiles NOTIFY changed)
    Q_PROPERTY(QVariantList shownComments READ shownComments NOTIFY changed)
    Q_PROPERTY(int commentCount READ commentCount NOTIFY changed)
    Q_PROPERTY(QVariantList relatedTiles READ relatedTiles NOTIFY changed)
    Q_PROPERTY(QStringList relatedNames READ relatedNames NOTIFY changed)
    Q_PROPERTY(bool loadingComments READ loadingComments NOTIFY changed)
    Q_PROPERTY(bool sendingComment READ sendingComment NOTIFY changed)
    // Skip and sleep.
    Q_PROPERTY(int introSeconds READ introSeconds NOTIFY changed)
    Q_PROPERTY(int outroSeconds READ outroSeconds NOTIFY changed)
    Q_PROPERTY(bool autoSkip READ autoSkip NOTIFY changed)
    Q_PROPERTY(int sleepMinutes READ sleepMinutes NOTIFY changed)
    Q_PROPERTY(bool sleepAtEnd READ sleepAtEnd NOTIFY changed)
    Q_PROPERTY(QString danmakuInput READ danmakuInput WRITE setDanmakuInput NOTIFY changed)
    Q_PROPERTY(QString commentInput READ commentInput WRITE setCommentInput NOTIFY changed)
    Q_PROPERTY(
        QString watchMessageInput READ watchMessageInput WRITE setWatchMessageInput NOTIFY changed)

    // --- danmaku on screen: the frames the overlay draws and the settings it draws them with ---
    Q_PROPERTY(DanmakuFrames *danmakuFrames READ danmakuFrames CONSTANT)
    Q_PROPERTY(double danmakuOpacity READ danmakuOpacity NOTIFY changed)
    Q_PROPERTY(double danmakuFontSize READ danmakuFontSize NOTIFY changed)
    Q_PROPERTY(double danmakuSpeed READ danmakuSpeed NOTIFY changed)
    Q_PROPERTY(double danmakuDisplayArea READ danmakuDisplayArea NOTIFY changed)
    Q_PROPERTY(int activeDanmakuLaneCount READ activeDanmakuLaneCount NOTIFY changed)

public:
    using Ms = std::chrono::milliseconds;

    explicit AdvancedPlayerWindowState(QObject *parent = nullptr);
    ~AdvancedPlayerWindowState() override;

    // --- set-up (before initState) ---
    const PlayerArgs &args() const { return m_args; }
    void setArgs(const PlayerArgs &args);
    void setTimings(const AdvTimings &timings) { m_timings = timings; }
    const AdvTimings &timings() const { return m_timings; }
    void setStoreOptions(const PreferencesStore::Options &options) { m_storeOptions = options; }
    QQuickWindow *window() const { return m_window; }
    // Full screen goes through this window; its first frame starts `initialize`.
    void setWindow(QQuickWindow *window);
    VideoSurface *videoController() const { return m_videoController; }
    void setVideoController(VideoSurface *surface);

    // --- life cycle ---
    // Sources, the first episode, the engine and its subscriptions, the history timer.
    void initState();
    // Preferences, then the first episode's open; the comments and the room join after it.
    QCoro::Task<> initialize();
    // Teardown: timers, a room left silently, the progress saved, the engine released. Safe to
    // call more than once; the destructor runs it.
    void dispose();
    // The close and back buttons: saves, leaves a room, then asks to leave (`leave`).
    QCoro::Task<> close();
    bool shown() const { return m_shown; }

    // --- shared helpers ---
    // The key suffix of per-title settings: "vod_<id>", else the title in Base64URL without "=".
    QString scope() const;
    QString displayTitle() const;
    // A two-second message over the picture; a newer one replaces it.
    void showHint(const QString &text);

    // --- sources and episodes ---
    const Json &groups() const { return m_groups; }
    Json episodes() const;
    QString episodeName() const;
    QString episodeKey() const;
    QString currentEpisodeSourceUrl() const;
    bool hasNext() const;
    int matchEpisodeIndex(int sourceIndex) const;
    QCoro::Task<> switchSource(int sourceIndex);

    // --- the open sequence ---
    QCoro::Task<> switchEpisode(
        int sourceIndex, int episodeIndex, bool initial = false, qint64 resumeSeconds = 0);
    QCoro::Task<QString> resolveUrl(int sourceIndex, int episodeIndex);
    void refreshMediaReady();
    QCoro::Task<bool> waitForMediaReady(int generation);
    QCoro::Task<bool> waitForPendingSeek(int generation);
    QCoro::Task<bool> applyPendingSeek(int generation);

    // --- progress ---
    QCoro::Task<> saveHistory();
    void onPosition(Ms position);
    void handleEpisodeEnd();
    QCoro::Task<> handlePlaybackCompleted();

    // --- controls ---
    enum class KeyPhase { Down, Repeat, Up };
    // The keys of the screen: whether the key was taken.
    bool handlePlayerKey(int key, KeyPhase phase);
    // Activity: the controls (or, while locked, the lock button) show and hide again later.
    void armControls();
    // Opens a side panel, switches to another, or closes it when it is the one open.
    void openPanel(const QString &panel);
    void closePanel();
    void toggleLock();
    QCoro::Task<> toggleFullScreen();
    QCoro::Task<> seekBy(Ms delta);
    // The arrow keys' volume step: the engine only, nothing stored.
    QCoro::Task<> changeVolume(double step);
    // The volume slider: the engine and the store.
    QCoro::Task<> setVolume(double value);
    QCoro::Task<> chooseSpeed(double speed);
    void chooseFit(PictureFit::Value fit);

    // --- details, discussion, favorites ---
    QCoro::Task<> sendComment(QString text);
    QCoro::Task<> toggleLoved();

    // --- episode end, skip, sleep ---
    QCoro::Task<> saveSkip(int intro, int outro, bool enabled);
    void startSleep(int minutes);
    void setSleepAtEnd(bool value);
    void disableSleep();
    // The sleep panel's status line at this moment.
    QString sleepStatus() const;
    std::optional<QDateTime> sleepDeadline() const { return m_sleepDeadline; }

    // --- watch together (player_watch.cpp; openWatchTogether and leaveWatchRoom above) ---
    Q_PROPERTY(QVariantMap watchRoom READ qmlWatchRoom NOTIFY changed)
    Q_PROPERTY(bool sendingWatchMessage READ sendingWatchMessage NOTIFY changed)
    // The room dialog is up, with the code it was opened with.
    Q_PROPERTY(bool watchDialogOpen READ watchDialogOpen NOTIFY changed)
    Q_PROPERTY(QString watchDialogCode READ watchDialogCode NOTIFY changed)

public:
    // The 2-second poll, and one poll at once.
    void startWatchPolling();
    // One poll: the host reports its playback, a member fetches the host's and follows it.
    QCoro::Task<> pollWatchRoom();
    // A member follows the host: source and episode, position within 2 s, playing or paused.
    QCoro::Task<> applyWatchRoomState(Json room);
    QCoro::Task<> sendWatchMessage();
    // Hints the first newcomer of `room` and takes its members as known.
    void announceWatchMembers(const Json &room);
    const Json &watchRoom() const { return m_watchRoom; }
    const QSet<qint64> &announcedMembers() const { return m_announcedMembers; }
    bool watchPolling() const { return m_watchPolling; }
    bool applyingWatchState() const { return m_applyingWatchState; }
    bool sendingWatchMessage() const { return m_sendingWatchMessage; }
    bool watchDialogOpen() const { return m_watchDialog.has_value(); }
    QString watchDialogCode() const { return m_watchDialogCode; }
    // The dialog's answer: an AdvWatchRequest, or nothing when it was cancelled.
    Q_INVOKABLE void finishWatchDialog(const QVariant &request = QVariant());
    Q_INVOKABLE void startSendWatchMessage();
    Q_INVOKABLE void startLeaveWatchRoom();

private:
    void onWatchPollTick();
    // For the room benchmark: every position while in a room, on the shared monotonic clock.
    void markWatchPosition();
    // Opens the room panel (never toggles it shut) with the controls shown.
    void showWatchPanel();
    QVariantMap qmlWatchRoom() const;
    QCoro::Task<> postWatchLeave(QString code);

    std::optional<core::Completion<QVariant>> m_watchDialog;
    QString m_watchDialogCode;
    // From the dialog until the room is entered or given up: a second dialog would make a
    // second room.
    bool m_enteringWatchRoom = false;

public:
    // --- seams the later parts of the player fill ---
    void resetDanmakuTimeline();
    QCoro::Task<> loadDanmaku();
    void updateDanmaku(Ms position);
    void stopDanmakuTicker();
    QCoro::Task<> loadCommentsAndRelated();
    QCoro::Task<> openWatchTogether(QString suggestedCode = QString());
    QCoro::Task<> setDanmakuEnabled(bool enabled);
    // Without a text it sends what the danmaku input holds.
    QCoro::Task<> sendDanmaku(std::optional<QString> text = std::nullopt);
    QCoro::Task<> leaveWatchRoom(bool silent = false);

    // --- what the screen reads ---
    MediaPlayer *player() const { return m_player; }
    QString title() const { return m_args.title; }
    int fromIndex() const { return m_fromIndex; }
    int urlIndex() const { return m_urlIndex; }
    bool loading() const { return m_loading; }
    bool switching() const { return m_switching; }
    bool buffering() const { return m_buffering; }
    QString loadError() const { return m_loadError; }
    QString hintText() const { return m_hintText; }
    bool playing() const { return m_playing; }
    Ms position() const { return m_position; }
    Ms duration() const { return m_duration; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_duration.count(); }
    QString currentUrl() const { return m_currentUrl; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool locked() const { return m_locked; }
    bool lockButtonVisible() const { return m_lockButtonVisible; }
    bool fullScreen() const { return m_fullScreen; }
    bool volumeSliderVisible() const { return m_volumeSliderVisible; }
    QString panel() const { return m_panel; }
    PictureFit::Value fit() const { return m_fit; }
    double rate() const { return m_rate; }
    double volume() const { return m_volume; }
    bool danmakuEnabled() const { return m_danmakuEnabled; }
    bool sendingDanmaku() const { return m_sendingDanmaku; }
    bool loved() const { return m_loved; }
    bool inRoom() const { return !m_watchRoom.empty(); }
    bool sleepActive() const { return m_sleepDeadline.has_value() || m_sleepAtEnd; }
    QString token() const { return m_token; }
    const Json &appConfig() const { return m_appConfig; }
    int introSeconds() const { return m_introSeconds; }
    int outroSeconds() const { return m_outroSeconds; }
    bool autoSkip() const { return m_autoSkip; }
    int loadGeneration() const { return m_loadGeneration; }
    std::optional<qint64> pendingSeekSeconds() const { return m_pendingSeekSeconds; }
    bool mediaReady() const { return m_mediaReady; }
    QString panelTitle() const;
    QVariantList speedOptions() const;
    QVariantList fitOptions() const;
    double engineVolume() const;
    double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double width);
    QStringList detailTags() const;
    QString scoreText() const;
    QString hitsText() const;
    QString introduction() const;
    QVariantList episodeTiles() const;
    QVariantList shownComments() const;
    int commentCount() const { return int(m_comments.size()); }
    const Json &comments() const { return m_comments; }
    const QList<Vod> &related() const { return m_related; }
    QVariantList relatedTiles() const;
    QStringList relatedNames() const;
    bool loadingComments() const { return m_loadingComments; }
    bool sendingComment() const { return m_sendingComment; }
    int sleepMinutes() const { return m_sleepMinutes; }
    bool sleepAtEnd() const { return m_sleepAtEnd; }
    QString danmakuInput() const { return m_danmakuInput; }
    void setDanmakuInput(const QString &text);
    QString commentInput() const { return m_commentInput; }
    void setCommentInput(const QString &text);
    QString watchMessageInput() const { return m_watchMessageInput; }
    void setWatchMessageInput(const QString &text);

    // --- QML entry points: start the operation, never throw ---
    Q_INVOKABLE void startSwitchEpisode(int episodeIndex);
    Q_INVOKABLE void startSwitchSource(int sourceIndex);
    // The error panel's "重新加载": the current episode again, from its start or intro end.
    Q_INVOKABLE void startRetry();
    // The next-episode button: the next one when there is one, else the hint.
    Q_INVOKABLE void startNextEpisode();
    Q_INVOKABLE void togglePlay();
    // The progress slider while dragged.
    Q_INVOKABLE void seekTo(qint64 positionMs);
    Q_INVOKABLE void startClose();
    // Keys as QML hands them over: pressed ones, `repeat` for those the key's repeat sends.
    Q_INVOKABLE bool handleKey(int key, bool repeat);
    Q_INVOKABLE void activity() { armControls(); }
    Q_INVOKABLE void startOpenPanel(const QString &panel) { openPanel(panel); }
    Q_INVOKABLE void startClosePanel() { closePanel(); }
    Q_INVOKABLE void startToggleLock() { toggleLock(); }
    Q_INVOKABLE void startToggleFullScreen();
    Q_INVOKABLE void startSetVolume(double value);
    Q_INVOKABLE void toggleVolumeSlider();
    Q_INVOKABLE void startChooseSpeed(int index);
    Q_INVOKABLE void startChooseFit(int index);
    Q_INVOKABLE void startSendComment(const QString &text);
    Q_INVOKABLE void startToggleLoved();
    Q_INVOKABLE void startSaveSkip(int intro, int outro, bool enabled);
    Q_INVOKABLE void startStartSleep(int minutes) { startSleep(minutes); }
    Q_INVOKABLE void startSetSleepAtEnd(bool value) { setSleepAtEnd(value); }
    Q_INVOKABLE void startDisableSleep() { disableSleep(); }
    Q_INVOKABLE QString currentSleepStatus() const { return sleepStatus(); }
    Q_INVOKABLE bool sleepCountdownRunning() const;
    Q_INVOKABLE void startSetDanmakuEnabled(bool enabled);
    Q_INVOKABLE void startSendDanmaku(const QString &text);
    Q_INVOKABLE void startOpenWatchTogether();
    // The clock text of a position, for the progress row.
    Q_INVOKABLE QString formatMs(qint64 ms) const;

    // --- danmaku on screen: feed, clock, sending and settings (player_danmaku.cpp) ---
    // The episode's comments from row maps; the timeline starts over with them.
    void applyDanmakuRows(const Json &rows);
    void startDanmakuTicker();
    // One displayed frame: the smoothed clock, the timeline advanced, the frame published.
    void onDanmakuTick(Ms elapsed);
    void publishDanmakuFrame(double seconds);
    AdvDanmakuSettings currentDanmakuSettings() const
    {
        return { m_danmakuOpacity, m_danmakuFontSize, m_danmakuSpeed, m_danmakuDisplayArea };
    }
    void previewDanmakuSettings(const AdvDanmakuSettings &settings);
    QCoro::Task<> saveDanmakuSettings(AdvDanmakuSettings settings);
    double danmakuOpacity() const { return m_danmakuOpacity; }
    double danmakuFontSize() const { return m_danmakuFontSize; }
    double danmakuSpeed() const { return m_danmakuSpeed; }
    double danmakuDisplayArea() const { return m_danmakuDisplayArea; }
    int activeDanmakuLaneCount() const;
    DanmakuFrames *danmakuFrames() { return &m_danmakuFrames; }
    const DanmakuFrame &danmakuFrame() const { return m_danmakuFrames.frame(); }
    const DanmakuTimeline &danmakuTimeline() const { return m_danmakuTimeline; }
    const std::vector<DanmakuItem> &danmakuRows() const { return m_danmakuRows; }
    bool danmakuTickerRunning() const { return m_danmakuTicker != nullptr; }
    double danmakuAnchorSeconds() const { return m_danmakuAnchorSeconds; }
    // Tests drive the clock by hand: the ticker each start makes.
    void setDanmakuTickerFactory(DanmakuTickerFactory factory)
    {
        m_danmakuTickerFactory = std::move(factory);
    }
    Q_INVOKABLE void startPreviewDanmakuSettings(
        double opacity, double fontSize, double speed, double displayArea);
    Q_INVOKABLE void startSaveDanmakuSettings(
        double opacity, double fontSize, double speed, double displayArea);

    void classBegin() override { }
    void componentComplete() override { initState(); }

signals:
    void changed();
    void positionMsChanged();
    // The key handler of the screen should take the keyboard focus.
    void keyboardFocusRequested();
    // `close` is done: the window closes, or the in-window player returns to the main window.
    void leave();

private:
    void notify() { emit changed(); }
    // The open sequence's polls wait out their interval, or until the engine reports news.
    QCoro::Task<> pollPause(QDeadlineTimer until);
    void wakePolls();
    // groups, then the first source and episode, from the arguments.
    void chooseSources();
    void subscribe();
    void onFirstFrame();
    void onFrame();
    void onSleepTimer();
    // The fields an opened episode starts from (position, duration, the danmaku rows).
    void resetEpisodeProgress();
    Json historyRecord(qint64 id) const;
    qint64 vodId() const;
    QCoro::Task<std::shared_ptr<PreferencesStore>> openStore();
    QVariantList qmlGroups() const;
    QVariantList qmlEpisodes() const;

    // --- fields, in the order the behaviour lists them ---
    PlayerArgs m_args;
    QPointer<MediaPlayer> m_player;
    QPointer<VideoSurface> m_videoController;
    Json m_groups = Json::array();
    PcApi m_api;
    QString m_danmakuInput;
    QString m_commentInput;
    QList<QMetaObject::Connection> m_subscriptions;
    QTimer m_controlsTimer;
    QTimer m_lockButtonTimer;
    QTimer m_sleepTimer;
    QTimer m_hintTimer;
    QTimer m_historyTimer;
    QTimer m_watchPollTimer;
    std::optional<QDateTime> m_sleepDeadline;
    Ms m_position { 0 };
    Ms m_duration { 0 };
    int m_fromIndex = 0;
    int m_urlIndex = 0;
    qint64 m_lastPositionMs = -1;
    qint64 m_lastRebuildMs = -1;
    int m_introSeconds = 0;
    int m_outroSeconds = 0;
    int m_sleepMinutes = 30;
    bool m_autoSkip = true;
    bool m_sleepAtEnd = false;
    bool m_controlsVisible = true;
    bool m_locked = false;
    bool m_lockButtonVisible = true;
    bool m_loading = true;
    bool m_switching = false;
    bool m_buffering = false;
    bool m_danmakuEnabled = true;
    bool m_sendingDanmaku = false;
    bool m_fullScreen = false;
    bool m_loved = false;
    bool m_watchPolling = false;
    bool m_applyingWatchState = false;
    bool m_sendingWatchMessage = false;
    bool m_loadingComments = false;
    bool m_sendingComment = false;
    bool m_volumeSliderVisible = false;
    bool m_playing = false;
    double m_rate = 1;
    double m_danmakuOpacity = danmaku::kDefaultOpacity;
    double m_danmakuFontSize = danmaku::kDefaultFontSize;
    double m_danmakuSpeed = danmaku::kDefaultSpeed;
    double m_danmakuDisplayArea = danmaku::kDefaultDisplayArea;
    double m_volume = 100;
    PictureFit::Value m_fit = PictureFit::Contain;
    QString m_panel;
    QString m_currentUrl;
    QString m_loadError;
    QString m_hintText;
    QString m_token;
    Json m_appConfig = Json::object();
    Json m_watchRoom = Json::object();
    Json m_comments = Json::array();
    QList<Vod> m_related;
    std::optional<qint64> m_pendingSeekSeconds;
    bool m_pendingSeekIsResume = false;
    int m_loadGeneration = 0;
    int m_pendingSeekGeneration = 0;
    bool m_mediaReady = false;
    bool m_seekInFlight = false;
    qint64 m_positionMs = 0;
    QString m_watchMessageInput;
    QSet<qint64> m_announcedMembers;
    DanmakuTimeline m_danmakuTimeline;
    std::vector<DanmakuItem> m_danmakuRows;
    double m_danmakuAnchorSeconds = -1;
    Ms m_danmakuAnchorElapsed { 0 };
    double m_viewportWidth = 1280;

    // --- the screen's own ---
    AdvTimings m_timings;
    PreferencesStore::Options m_storeOptions;
    std::shared_ptr<PreferencesStore> m_store;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_firstFrame;
    bool m_initialized = false;
    // The open episode has started playing: before that its position says nothing, and saving
    // it would put the stored progress back to the start.
    bool m_episodeStarted = false;
    // The open episode stands at its start position and its first picture there is still to
    // be drawn (marked for the benchmarks).
    bool m_awaitingFrame = false;
    std::vector<core::Completion<>> m_polls;
    // Where the engine was asked to open the current episode, in seconds (0: its start).
    qint64 m_openedAtSeconds = 0;

    // --- danmaku on screen (player_danmaku.cpp) ---
    void watchDanmakuWindow();
    bool danmakuWindowHidden() const;
    DanmakuFrames m_danmakuFrames;
    std::unique_ptr<DanmakuTicker> m_danmakuTicker;
    DanmakuTickerFactory m_danmakuTickerFactory;
    QPointer<QQuickWindow> m_danmakuWatchedWindow;
    bool m_shown = false;
    bool m_disposed = false;
};
