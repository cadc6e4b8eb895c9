// Two viewers of the same title, each with a player of their own (the fake engine, their own
// preferences store and account), in one room of the reference backend: the host creates it,
// the member joins by its code and follows the host's episode, position and pause; the chat
// reaches both sides within a poll; the host's leaving closes the room for the member.

#include "core/app_settings.h"
#include "player/advanced_player_window_state.h"
#include "state/preferences_store.h"
#include "support/dev_server.h"
#include "support/fake_media_player.h"
#include "support/task_runner.h"
#include "support/test_install.h"
#include "watch/watch_dialog_state.h"
#include "watch/watch_room.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;

// The reference backend's series: several sources of 20 episodes.
constexpr qint64 kSeries = 201;

class WatchTogether : public ::testing::Test {
protected:
    struct Viewer {
        QTemporaryDir dir;
        std::unique_ptr<AdvancedPlayerWindowState> state;
        FakeMediaPlayer *engine = nullptr;
    };

    void SetUp() override
    {
        timings.poll = 5ms;
        timings.roomPoll = 250ms;
        config = server.data(QStringLiteral("/api/v1/load/config"));
        payload = server.data(QStringLiteral("/api/v3/vod/vodinfo"), Json { { "vod", kSeries } });
    }

    // A signed-in viewer's player, opened on the title's first episode and playing.
    void open(Viewer &viewer, const QString &name)
    {
        PreferencesStore::Options options;
        options.dataDir = viewer.dir.path();
        options.useSecretService = false;
        {
            auto store = runTask(PreferencesStore::open(options));
            const QString token = server.registerUser(name, QStringLiteral("pw-") + name);
            store->setText(QLatin1String(prefs::kUserInfo),
                json::dumpText(Json { { "token", token.toStdString() } }));
            store->setText(QLatin1String(prefs::kAppConfig), json::dumpText(config));
        }
        PlayerArgs args;
        args.title = json::text(payload["vod_name"]);
        args.payload = payload;
        viewer.state = std::make_unique<AdvancedPlayerWindowState>();
        viewer.state->setTimings(timings);
        viewer.state->setStoreOptions(options);
        viewer.state->setArgs(args);
        viewer.state->initState();
        viewer.engine = FakeMediaPlayer::last();
        viewer.engine->setDefaultMedia(media());
        // The engines' clocks run on their own, as real ones do.
        viewer.engine->setTickInterval(50ms);
        runTask(viewer.state->initialize());
        ASSERT_TRUE(viewer.engine->playing()) << viewer.state->loadError().toStdString();
    }

    static FakeMediaPlayer::Media media()
    {
        FakeMediaPlayer::Media media;
        media.duration = 600s;
        return media;
    }

    static void answerDialog(AdvancedPlayerWindowState &state, const AdvWatchRequest &request)
    {
        QCoro::Task<> opening = state.openWatchTogether();
        ASSERT_TRUE(state.watchDialogOpen());
        state.finishWatchDialog(QVariant::fromValue(request));
        runTask(std::move(opening));
    }

    testsupport::TestInstall install;
    testsupport::DevServer server { install };
    ScopedBackendBaseUrl backend { server.baseUrl() };
    FakeMediaPlayer::Factory fakes;
    AdvTimings timings;
    Json config;
    Json payload;
};

TEST_F(WatchTogether, TheMemberFollowsTheHostAndTheChatReachesBoth)
{
    ASSERT_TRUE(json::advTruthy(config["watchTogetherEnabled"]));
    Viewer host;
    Viewer member;
    open(host, QStringLiteral("房主"));
    open(member, QStringLiteral("阿青"));

    // The host moves on to the third episode, a minute in, and creates a room with a password.
    runTask(host.state->switchEpisode(0, 2));
    runTask(host.engine->seek(60s));
    AdvWatchDialogState dialog;
    dialog.setPassword(QStringLiteral("暗号"));
    answerDialog(*host.state, dialog.createRequest());
    ASSERT_TRUE(host.state->inRoom()) << host.state->hintText().toStdString();
    const QString code = watch::watchRoomCode(host.state->watchRoom());
    EXPECT_TRUE(watch::watchIsOwner(host.state->watchRoom()));
    EXPECT_EQ(host.state->hintText(), QStringLiteral("已进入一起看房间 ") + code);

    // A wrong password keeps the member out, with the backend's word for it.
    dialog.open(code);
    dialog.setPassword(QStringLiteral("错的"));
    answerDialog(*member.state, dialog.joinRequest());
    EXPECT_FALSE(member.state->inRoom());
    EXPECT_EQ(member.state->hintText(), QStringLiteral("房间密码错误"));

    // With it the member joins and is at once where the host is.
    dialog.setPassword(QStringLiteral("暗号"));
    answerDialog(*member.state, dialog.joinRequest());
    ASSERT_TRUE(member.state->inRoom()) << member.state->hintText().toStdString();
    EXPECT_FALSE(watch::watchIsOwner(member.state->watchRoom()));
    EXPECT_EQ(member.state->urlIndex(), 2);
    EXPECT_NEAR(double(member.engine->positionMs()), double(host.engine->positionMs()), 2500);
    EXPECT_TRUE(member.engine->playing());
    // The host hears of the newcomer at its next poll.
    EXPECT_TRUE(spinUntil(
        [&] { return host.state->hintText() == QStringLiteral("阿青 加入了一起看房间"); }, 3s));

    // The host changes episode, seeks ahead and pauses: the member follows each.
    runTask(host.state->switchEpisode(0, 4));
    ASSERT_TRUE(spinUntil([&] { return member.state->urlIndex() == 4; }, 5s));
    runTask(host.engine->seek(200s));
    ASSERT_TRUE(spinUntil([&] { return member.engine->positionMs() > 195000; }, 5s));
    runTask(host.engine->pause());
    ASSERT_TRUE(spinUntil([&] { return !member.engine->playing(); }, 5s));
    spinFor(600ms);
    EXPECT_LE(std::abs(member.engine->positionMs() - host.engine->positionMs()), 2999);
    runTask(host.engine->play());
    ASSERT_TRUE(spinUntil([&] { return member.engine->playing(); }, 5s));

    // A message shows on the sender's side at once and on the other's within a poll.
    const auto lastMessage = [](const AdvancedPlayerWindowState &state) {
        const QList<Json> chat = watch::watchMessages(state.watchRoom());
        return chat.isEmpty() ? QString() : json::text(json::at(chat.back(), "content"));
    };
    member.state->setWatchMessageInput(QStringLiteral("  开始了吗？ "));
    runTask(member.state->sendWatchMessage());
    EXPECT_EQ(lastMessage(*member.state), QStringLiteral("开始了吗？"));
    EXPECT_TRUE(
        spinUntil([&] { return lastMessage(*host.state) == QStringLiteral("开始了吗？"); }, 1s));
    EXPECT_EQ(watch::watchMessages(host.state->watchRoom()).size(), 1);
    EXPECT_EQ(watch::watchMemberName(watch::watchMessages(host.state->watchRoom()).back()),
        QStringLiteral("阿青"));

    // The host closes its window: the room closes, and the member is told.
    runTask(host.state->close());
    EXPECT_FALSE(host.state->inRoom());
    EXPECT_TRUE(spinUntil(
        [&] { return member.state->hintText() == QStringLiteral("一起看房间已解散"); }, 3s));
    EXPECT_FALSE(member.state->inRoom());
}

} // namespace
