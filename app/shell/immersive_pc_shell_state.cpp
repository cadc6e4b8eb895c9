/*
 * Runs the shell's behaviour: which channel, page and hero are shown, the dialogs and messages,
 * the closing of the window and the start of playback. Content is read from the attached PcState,
 * whose changes are passed on as this object's own, while methods here alter their members and
 * then call notify() so that bindings read them again. Coroutines that touch members after a wait
 * first check a QPointer to this, because the shell may be destroyed meanwhile. QML enters through
 * the start... methods, which detach those coroutines. The first frame of the window opens the
 * start-up dialogs, and start() sets the hero rotation going.
 */
#include "shell/immersive_pc_shell_state.h"

#include "core/bench_marks.h"
#include "core/detach.h"
#include "shell/rail_channels.h"
#include "shell/shell_texts.h"

#include "backend/json_variant.h"
#include "core/errors.h"
#include "state/pc_state.h"
#include "state/player_launch.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QProcess>
#include <QQuickWindow>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// Only a web address goes to the browser: anything else in the notice (a local path, a custom
// scheme that launches a program) is not what an update link may do.
std::optional<QUrl> downloadAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Requiring a host also drops a web scheme with nothing to go to. An ftp address with a host
    // gets past this test and fails the scheme test below.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

} // namespace

// Only sets the timers up: the hero timer repeats but waits for start(), and the message timer
// fires once after each showMessage(). The browser call is held in m_openUrl, so showUpgrade()
// depends on its bool result and not on QDesktopServices directly.
ImmersivePcShellState::ImmersivePcShellState(QObject *parent)
    : QObject(parent), m_dialogs(new ImmDialogPresenter(this)),
      m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      // A development run says so; the packaged program starts a player process per title.
      m_inWindowPlayer(qEnvironmentVariable("YARLO_IN_WINDOW_PLAYER") == u"1")
{
    m_heroTimer.setInterval(kHeroInterval);
    connect(&m_heroTimer, &QTimer::timeout, this, &ImmersivePcShellState::advanceHero);
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(kMessageTime);
    connect(&m_messageTimer, &QTimer::timeout, this, [this] {
        m_messageShown = false;
        notify();
    });
}

ImmersivePcShellState::~ImmersivePcShellState()
{
    m_heroTimer.stop();
    if (m_window)
        m_window->removeEventFilter(this);
}

void ImmersivePcShellState::setPcState(PcState *state)
{
    if (state == m_pc)
        return;
    // Cuts all connections from the old state to this object. Without it a replaced state would go
    // on triggering rebuilds.
    if (m_pc)
        disconnect(m_pc, nullptr, this, nullptr);
    m_pc = state;
    // Every notification of the state is a rebuild of the shell.
    if (m_pc)
        connect(m_pc, &PcState::changed, this, &ImmersivePcShellState::changed);
    notify();
}

// The old window must lose both its event filter and its connections before the new one is stored.
// Otherwise closing or focusing the old window would still act on this shell.
void ImmersivePcShellState::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        connect(m_window, &QWindow::activeChanged, this, [this] {
            if (m_window && m_window->isActive())
                onWindowFocus();
        });
        if (auto *quick = qobject_cast<QQuickWindow *>(m_window.data())) {
            // Emitted on the render thread; the shell reacts on its own.
            connect(quick, &QQuickWindow::frameSwapped, this, &ImmersivePcShellState::onFirstFrame,
                Qt::QueuedConnection);
        }
    }
    notify();
}

// frameSwapped is emitted for each frame and delivered through the queue, so further calls may
// already be waiting when the signal is disconnected. The flag turns those into no-ops.
void ImmersivePcShellState::onFirstFrame()
{
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    core::benchMark("home-shown");
    if (auto *quick = qobject_cast<QQuickWindow *>(m_window.data()))
        disconnect(quick, &QQuickWindow::frameSwapped, this, nullptr);
    // Start-up measurements time the process up to the first frame of the home page; the
    // tear-down is no part of that.
    if (qEnvironmentVariableIsSet("YARLO_EXIT_AFTER_FIRST_FRAME")) {
        // _Exit runs no destructors and need not flush C streams, so buffered output, such as
        // measurements written through stdio, is flushed first.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    notify();
    // A store restore could not read: the user would otherwise just look logged out.
    if (m_pc && !m_pc->restoreError().isEmpty())
        showMessage(m_pc->restoreError(), true);
    core::detach(showStartupDialogs());
}

bool ImmersivePcShellState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && !m_allowClose) {
        // Close prevention: every way of closing the window ends up in the confirmation.
        event->ignore();
        // The question is asked in a detached coroutine because an event filter has to answer at
        // once. The close is refused now, and closeWindow() closes again if the user agrees.
        core::detach(onWindowClose());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ImmersivePcShellState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_heroTimer.start();
}

// Limits the stored index to the current list without changing it: with index 7 and 5 heroes it
// returns 4, with a negative index 0. The empty list is handled first because clamp needs an upper
// bound that is not below the lower one.
int ImmersivePcShellState::shownHeroIndex() const
{
    const qsizetype count = heroVods().size();
    if (count == 0)
        return 0;
    return int(std::clamp<qsizetype>(m_heroIndex, 0, count - 1));
}

void ImmersivePcShellState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    notify();
}

QStringList ImmersivePcShellState::railChannels() const
{
    return imm::railChannels(m_pc ? m_pc->categories() : QList<Json>());
}

// A channel other than the first shows its category's titles, or the recommendations as long as
// the category has none. Index -1, a page without a rail entry, counts as such a channel too.
QList<Vod> ImmersivePcShellState::channelVods() const
{
    if (!m_pc)
        return {};
    if (m_channelIndex != 0 && !m_pc->categoryVods().isEmpty())
        return m_pc->categoryVods();
    return m_pc->recommendVods();
}

// The first channel prefers the state's own heroes and the other channels prefer their own titles.
// Each falls back to the other source, so the stage is empty only when both are.
QList<Vod> ImmersivePcShellState::heroVods() const
{
    if (!m_pc)
        return {};
    if (m_channelIndex == 0 && !m_pc->heroVods().isEmpty())
        return m_pc->heroVods();
    QList<Vod> channel = channelVods();
    return channel.isEmpty() ? m_pc->heroVods() : channel;
}

std::optional<Vod> ImmersivePcShellState::currentHero() const
{
    const QList<Vod> vods = heroVods();
    if (vods.isEmpty())
        return std::nullopt;
    return vods.at(shownHeroIndex());
}

std::optional<Vod> ImmersivePcShellState::nextHero() const
{
    const QList<Vod> vods = heroVods();
    if (vods.size() <= 1)
        return std::nullopt;
    // The same step as advanceHero takes.
    const qsizetype next = (qint64(m_heroIndex) + 1) % vods.size();
    return vods.at(next < 0 ? next + vods.size() : next);
}

QVariantList ImmersivePcShellState::qmlChannelVods() const
{
    return vodVariants(channelVods());
}

QVariantList ImmersivePcShellState::qmlHeroVods() const
{
    return vodVariants(heroVods());
}

// --- navigation ---

QCoro::Task<> ImmersivePcShellState::selectChannel(int index)
{
    const QStringList channels = railChannels();
    if (index < 0 || index >= channels.size())
        co_return;
    QPointer guard(this);
    if (channels.at(index) == imm::texts::kMemberCentre) {
        if (!m_pc)
            co_return;
        // Both reloads are started before the first wait, so they overlap instead of running one
        // after the other.
        auto history = m_pc->reloadHistory();
        auto loved = m_pc->reloadLoved();
        co_await history;
        co_await loved;
        if (!guard)
            co_return;
        m_channelIndex = index;
        m_page = ImmPage::Membership;
        notify();
        co_return;
    }
    m_channelIndex = index;
    m_heroIndex = 0;
    m_page = index == 0 ? ImmPage::Home : ImmPage::Category;
    if (index != 0 && m_pc)
        co_await switchToCategory(findCategory(channels.at(index)));
    else
        notify();
}

// Needs a non-null m_pc, which both callers check. The first notify() shows the new category while
// its titles are still loading, the second shows the result.
QCoro::Task<> ImmersivePcShellState::switchToCategory(Json category)
{
    QPointer guard(this);
    // A counter and not a flag, because a second category can be chosen while the first still
    // loads. With two loads running, the first to finish leaves it at 1, so loading still counts
    // as in progress.
    ++m_categoryLoads;
    // The load puts the category in place before it waits for the backend.
    QCoro::Task<> load = m_pc->loadCategory(std::move(category));
    notify();
    co_await load;
    if (!guard)
        co_return;
    --m_categoryLoads;
    notify();
}

Json ImmersivePcShellState::findCategory(const QString &name) const
{
    return imm::findCategory(name, m_pc ? m_pc->categories() : QList<Json>());
}

// Blank input is ignored. The page turns only after the search has returned, so the old page stays
// visible while it runs.
QCoro::Task<> ImmersivePcShellState::search(QString text)
{
    const QString query = text.trimmed();
    if (query.isEmpty() || !m_pc)
        co_return;
    QPointer guard(this);
    co_await m_pc->search(query);
    if (!guard)
        co_return;
    m_page = ImmPage::Search;
    notify();
}

void ImmersivePcShellState::backHome()
{
    m_page = ImmPage::Home;
    notify();
}

QCoro::Task<> ImmersivePcShellState::openMembership()
{
    if (!m_pc)
        co_return;
    QPointer guard(this);
    auto history = m_pc->reloadHistory();
    auto loved = m_pc->reloadLoved();
    co_await history;
    co_await loved;
    if (!guard)
        co_return;
    // The index is looked up because the rail is built from the categories and the entry has no
    // fixed place. If the rail lacks it, indexOf gives -1 and no entry is selected.
    m_channelIndex = int(railChannels().indexOf(imm::texts::kMemberCentre));
    m_page = ImmPage::Membership;
    notify();
}

QCoro::Task<> ImmersivePcShellState::openHistory()
{
    if (!m_pc)
        co_return;
    QPointer guard(this);
    co_await m_pc->reloadHistory();
    if (!guard)
        co_return;
    m_page = ImmPage::History;
    notify();
}

QCoro::Task<> ImmersivePcShellState::openFavorites()
{
    if (!m_pc)
        co_return;
    QPointer guard(this);
    co_await m_pc->reloadLoved();
    if (!guard)
        co_return;
    m_page = ImmPage::Favorites;
    notify();
}

void ImmersivePcShellState::refresh()
{
    if (m_pc)
        core::detach(m_pc->bootstrap());
}

void ImmersivePcShellState::selectHero(int index)
{
    m_heroIndex = index;
    notify();
}

// The timer keeps ticking on other pages, but those ticks change nothing, so the rotation
// continues from the same hero when the home page returns.
void ImmersivePcShellState::advanceHero()
{
    if (m_page != ImmPage::Home)
        return;
    const qsizetype count = heroVods().size();
    if (count <= 1)
        return;
    m_heroIndex = int((qint64(m_heroIndex) + 1) % count);
    notify();
}

// Labels and categories are filled in the same loop, so entry i of one belongs to entry i of the
// other. A dismissed dialog or an answer that is not a JSON object leaves the channel and page as
// they were.
QCoro::Task<> ImmersivePcShellState::showCategoryPicker()
{
    if (!m_pc)
        co_return;
    QPointer guard(this);
    QVariantList categories;
    QStringList labels;
    for (const Json &category : m_pc->categories()) {
        categories.append(json::toVariant(category));
        labels.append(imm::categoryLabel(category, imm::texts::kCategoryFallback));
    }
    // Maps are filled one entry at a time: GCC 12 rejects brace lists inside coroutines.
    QVariantMap args;
    args.insert(QStringLiteral("categories"), categories);
    args.insert(QStringLiteral("labels"), labels);
    const QVariant picked = co_await m_dialogs->open(ImmDialog::Category, args);
    if (!guard || !m_pc || !picked.isValid() || picked.isNull())
        co_return;
    const Json category = json::fromVariant(picked);
    if (!category.is_object())
        co_return;
    // The highlight follows the category shown; one the rail has no entry for highlights none,
    // rather than "首页" over a category page.
    m_channelIndex = imm::railIndexOf(railChannels(), category);
    m_heroIndex = 0;
    m_page = ImmPage::Category;
    co_await switchToCategory(category);
}

// --- messages and dialogs ---

void ImmersivePcShellState::showMessage(const QString &text, bool error)
{
    // One message at a time: a new one replaces the one on screen and gets the full time.
    m_messageText = text;
    m_messageError = error;
    m_messageShown = true;
    // Differs for each message, so showing the same text twice can still be told apart.
    ++m_messageSerial;
    // start() on a running timer restarts it, so the hide time left over from an earlier message
    // cannot cut this one short.
    m_messageTimer.start();
    notify();
}

QCoro::Task<> ImmersivePcShellState::showAccount()
{
    co_await m_dialogs->open(ImmDialog::Account);
}

QCoro::Task<> ImmersivePcShellState::showAbout()
{
    if (!m_pc)
        co_return;
    QVariantMap args;
    args.insert(QStringLiteral("appName"), m_pc->appName());
    args.insert(QStringLiteral("appSlogan"), m_pc->appSlogan());
    args.insert(QStringLiteral("appVersion"), m_pc->appVersion());
    co_await m_dialogs->open(ImmDialog::About, args);
}

// Waits for the announcements to be closed before asking about the upgrade, so the two dialogs
// never open on top of each other from here.
QCoro::Task<> ImmersivePcShellState::showStartupDialogs()
{
    QPointer guard(this);
    co_await showAnnouncements();
    if (!guard)
        co_return;
    co_await showUpgrade();
}

QCoro::Task<> ImmersivePcShellState::showAnnouncements()
{
    if (!m_pc || m_announcementsShown || m_pc->announcements().isEmpty())
        co_return;
    // Set before the dialog opens, so a call made while it is still open returns early. With no
    // announcements the method returns above and the flag stays false, leaving a later call free
    // to show some.
    m_announcementsShown = true;
    notify();
    QVariantList list;
    for (const PcAnnouncement &announcement : m_pc->announcements())
        list.append(QVariant::fromValue(announcement));
    QVariantMap args;
    args.insert(QStringLiteral("announcements"), list);
    co_await m_dialogs->open(ImmDialog::Announcement, args);
}

QCoro::Task<> ImmersivePcShellState::showUpgrade()
{
    if (!m_pc || m_upgradeShown || !m_pc->hasAvailableUpgrade())
        co_return;
    QPointer guard(this);
    m_upgradeShown = true;
    notify();
    const PcUpgrade upgrade = m_pc->upgrade();
    QVariantMap args;
    args.insert(QStringLiteral("upgrade"), QVariant::fromValue(upgrade));
    // Only an explicit true goes on to the download. A dismissed dialog gives another value and
    // ends here, for a forced upgrade as well.
    const QVariant answer = co_await m_dialogs->open(ImmDialog::Upgrade, args, !upgrade.force());
    if (!guard || answer != QVariant(true))
        co_return;
    const std::optional<QUrl> address = downloadAddress(upgrade.url());
    if (!address || !m_openUrl(*address)) {
        showMessage(imm::texts::kUpgradeUrlUnusable, true);
        co_return;
    }
    // After a forced upgrade the program closes without the exit question, but only once the
    // address was opened. On an unusable address the shell stays open with the error message.
    if (upgrade.force())
        closeWindow();
}

// --- window ---

void ImmersivePcShellState::onWindowFocus()
{
    // Picks up what a player process wrote meanwhile.
    if (m_pc)
        core::detach(m_pc->reloadHistory());
}

// Reached from the event filter, or from requestClose() when there is no window. The flag is
// cleared before the answer is acted on, so after a refusal the next close request asks again.
QCoro::Task<> ImmersivePcShellState::onWindowClose()
{
    // A second close request while the question is open adds no second question.
    if (m_confirmingClose)
        co_return;
    QPointer guard(this);
    m_confirmingClose = true;
    QVariantMap args;
    args.insert(QStringLiteral("title"), imm::texts::kExitTitle);
    args.insert(QStringLiteral("text"), imm::texts::kExitQuestion);
    args.insert(QStringLiteral("cancelText"), imm::texts::kExitCancel);
    args.insert(QStringLiteral("confirmText"), imm::texts::kExitConfirm);
    const QVariant answer = co_await m_dialogs->open(ImmDialog::Confirm, args);
    if (!guard)
        co_return;
    m_confirmingClose = false;
    if (answer == QVariant(true))
        closeWindow();
}

void ImmersivePcShellState::requestClose()
{
    // close() sends a close event, which eventFilter() turns into the confirmation, so this path
    // and the window's own close button ask the same question.
    if (m_window)
        m_window->close();
    else
        core::detach(onWindowClose());
}

void ImmersivePcShellState::closeWindow()
{
    emit exitRequested();
    if (!m_window)
        return;
    // Must be set before close(), whose event passes through eventFilter(). Otherwise the filter
    // would refuse it and ask once more.
    m_allowClose = true;
    // The last window closing ends the process; player processes started from here live on
    // by themselves.
    m_window->close();
}

// --- playback ---

QCoro::Task<> ImmersivePcShellState::play(Vod vod, QString watchRoomCode)
{
    if (m_preparingPlayback || !m_pc)
        co_return;
    core::benchMark("play");
    QPointer guard(this);
    const bool allowed = co_await ensureCanPlay();
    // Everything is tested again because the login dialog may have been open for a long time:
    // another play() can have got ahead, or the state can be gone. The busy flag is set only after
    // this, so it is not on while the user logs in.
    if (!guard || !allowed || m_preparingPlayback || !m_pc)
        co_return;
    m_preparingPlayback = true;
    notify();
    try {
        const Vod detailed = co_await m_pc->details(vod);
        if (!guard)
            co_return;
        core::benchMark("details");
        // The address from the details wins. The one the caller brought, for example from a watch
        // room, is used only when the details have none.
        QString url = detailed.playUrl();
        if (url.isEmpty())
            url = vod.playUrl();
        if (url.isEmpty())
            throw AppError(imm::texts::kNoPlayUrl);
        co_await m_pc->remember(detailed);
        if (!guard)
            co_return;
        Json payload = detailed.map();
        const QString code = watchRoomCode.trimmed();
        // Added to the player's payload alone; the title passed to remember() above does not carry
        // the room code.
        if (!code.isEmpty())
            payload["watch_room_code"] = code.toStdString();
        co_await spawnPlayer(std::move(payload), detailed.name(), url);
    } catch (...) {
        if (guard)
            showMessage(cleanError(std::current_exception()), true);
    }
    if (!guard)
        co_return;
    // Reached after success and after a caught error alike, so a failed start does not block the
    // next play().
    m_preparingPlayback = false;
    notify();
}

// Free access passes without a login. Otherwise a logged-out user gets the account dialog once,
// and the login state is read again afterwards, since closing the dialog does not prove a login.
QCoro::Task<bool> ImmersivePcShellState::ensureCanPlay()
{
    if (!m_pc || m_pc->accessMode() == QLatin1String("free"))
        co_return true;
    if (!m_pc->isLogin()) {
        QPointer guard(this);
        co_await showAccount();
        if (!guard || !m_pc)
            co_return false;
        if (!m_pc->isLogin()) {
            showMessage(imm::texts::kLoginRequired, true);
            co_return false;
        }
    }
    co_return true;
}

// Hands the title over in one of three ways: to the injected spawner, to a player dialog in this
// window, or to a separate process. In the dialog case it returns only when the dialog is closed,
// so play() refuses other titles until then. Its exceptions are caught in play().
QCoro::Task<> ImmersivePcShellState::spawnPlayer(Json payload, QString title, QString url)
{
    if (m_spawner) {
        m_spawner({ std::move(payload), std::move(title), std::move(url) });
        co_return;
    }
    PlayerArgs args;
    args.title = title;
    args.url = url.trimmed();
    args.payload = std::move(payload);
    if (m_inWindowPlayer) {
        // The player screen over the whole window until the viewer closes it; the busy layer
        // stays underneath meanwhile.
        QVariantMap dialogArgs;
        dialogArgs.insert(QStringLiteral("playerArgs"), QVariant::fromValue(args));
        co_await m_dialogs->open(ImmDialog::Player, dialogArgs, false);
        co_return;
    }
    // The payload travels in a file and only its path is passed on the command line. Without a
    // configured player executable this program starts itself again with the player arguments.
    const QString path = payload::write(args.payload);
    const QString program = m_playerExecutable.isEmpty() ? QCoreApplication::applicationFilePath()
                                                         : m_playerExecutable;
    // No shell between us and the player: each argument arrives as it is.
    core::benchMark("spawn");
    if (!QProcess::startDetached(program, PlayerArgs::build(title, url, path))) {
        // A player that started still needs the file, so it is removed here only when the start
        // failed and nobody will read it.
        payload::remove(path);
        throw AppError(imm::texts::kPlayerNotStarted);
    }
}

// Builds a title record from a room, replacing null values so that Vod gets every field play() may
// need. A room with vod_id 7 and nulls elsewhere becomes id 7, the fallback title, an empty
// address, both indexes 0 and an empty episode name.
Json ImmersivePcShellState::watchRoomJoinRecord(const Json &room)
{
    const auto valueOr = [&room](const char *key, Json fallback) {
        const Json &value = json::at(room, key);
        return value.is_null() ? fallback : value;
    };
    const Json &name = json::at(room, "vod_name");
    const Json &playUrl = json::at(room, "play_url");
    return Json { { "vod_id", valueOr("vod_id", 0) },
        { "vod_name",
            name.is_null() ? imm::texts::kRoomTitleFallback.toStdString()
                           : json::text(name).toStdString() },
        { "play_url", playUrl.is_null() ? std::string() : json::text(playUrl).toStdString() },
        { "from_index", valueOr("from_index", 0) }, { "url_index", valueOr("url_index", 0) },
        { "episode_name", valueOr("episode_name", "") } };
}

// Joining needs a login even when access is free, so it is checked here before play() applies its
// own rule. Closing the account dialog without logging in ends the attempt without a message. A
// room with a blank code is ignored.
QCoro::Task<> ImmersivePcShellState::joinSearchRoom(QVariantMap room)
{
    const Json map = json::fromVariant(room);
    const QString code = json::trimmedText(json::at(map, "room_code"));
    if (code.isEmpty() || !m_pc)
        co_return;
    if (!m_pc->isLogin()) {
        QPointer guard(this);
        co_await showAccount();
        if (!guard || !m_pc || !m_pc->isLogin())
            co_return;
    }
    co_await play(Vod(watchRoomJoinRecord(map)), code);
}

// --- QML entry points ---

void ImmersivePcShellState::startSelectChannel(int index)
{
    core::detach(selectChannel(index));
}

void ImmersivePcShellState::startSearch(const QString &text)
{
    core::detach(search(text));
}

void ImmersivePcShellState::startShowAccount()
{
    core::detach(showAccount());
}

void ImmersivePcShellState::startShowCategoryPicker()
{
    core::detach(showCategoryPicker());
}

void ImmersivePcShellState::startShowAbout()
{
    core::detach(showAbout());
}

void ImmersivePcShellState::startOpenMembership()
{
    core::detach(openMembership());
}

void ImmersivePcShellState::startOpenHistory()
{
    core::detach(openHistory());
}

void ImmersivePcShellState::startOpenFavorites()
{
    core::detach(openFavorites());
}

// The references from QML need to live only for this call: play() takes its parameters by value,
// so the coroutine keeps its own copies across its waits.
void ImmersivePcShellState::startPlay(const Vod &vod, const QString &watchRoomCode)
{
    core::detach(play(vod, watchRoomCode));
}

void ImmersivePcShellState::startJoinSearchRoom(const QVariantMap &room)
{
    core::detach(joinSearchRoom(room));
}

// Errors are caught here because startToggleLove() detaches the task and no caller is left to
// report them. The message is skipped if the shell is gone by then.
QCoro::Task<> ImmersivePcShellState::toggleLove(Vod vod)
{
    if (!m_pc)
        co_return;
    QPointer guard(this);
    try {
        co_await m_pc->toggleLove(std::move(vod));
    } catch (...) {
        if (guard)
            showMessage(cleanError(std::current_exception()), true);
    }
}

void ImmersivePcShellState::startToggleLove(const Vod &vod)
{
    core::detach(toggleLove(vod));
}
