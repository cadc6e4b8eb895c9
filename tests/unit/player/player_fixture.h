#pragma once

// A player state over the fake engine and a store of its own, with waits shortened so that
// time-outs come in milliseconds. No backend unless a test points one at it.

#include "core/app_settings.h"
#include "player/advanced_player_window_state.h"
#include "state/preferences_store.h"
#include "support/fake_media_player.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace playertest {

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;

inline PlayerArgs argsOf(const Json &payload, const QString &url = QString(),
    const QString &title = QStringLiteral("星际旅人"))
{
    PlayerArgs args;
    args.title = title;
    args.url = url;
    args.payload = payload;
    return args;
}

// A title with one source of `episodes` directly playable episodes named 第 N 集.
inline Json seriesPayload(int episodes, Json extra = Json::object())
{
    Json list = Json::array();
    for (int i = 1; i <= episodes; ++i) {
        list.push_back(Json { { "title", "第" + std::to_string(i) + "集" },
            { "url", "http://media.test/ep" + std::to_string(i) + ".mp4" } });
    }
    Json payload { { "vod_id", 7 }, { "vod_name", "星际旅人" },
        { "vod_all_play_list",
            Json::array({ Json { { "name", "主线" }, { "play_list", list } } }) } };
    payload.update(extra);
    return payload;
}

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest()
    {
        options.dataDir = dir.path();
        options.useSecretService = false;
        timings.poll = 2ms;
        timings.openTimeout = 400ms;
    }

    std::unique_ptr<AdvancedPlayerWindowState> make(const PlayerArgs &args)
    {
        auto state = std::make_unique<AdvancedPlayerWindowState>();
        state->setTimings(timings);
        state->setStoreOptions(options);
        state->setArgs(args);
        state->initState();
        return state;
    }

    // Made and initialised: the first episode's open sequence has run to its end.
    std::unique_ptr<AdvancedPlayerWindowState> opened(const PlayerArgs &args)
    {
        auto state = make(args);
        runTask(state->initialize());
        return state;
    }

    std::shared_ptr<PreferencesStore> store() { return runTask(PreferencesStore::open(options)); }

    Json storedHistory()
    {
        const auto text = store()->textUtf8(QLatin1String(prefs::kHistoryVods));
        return text ? json::parse(*text) : Json::array();
    }

    static FakeMediaPlayer *fake() { return FakeMediaPlayer::last(); }

    // The calls of the interface after the volume set by initialize.
    static QStringList calls()
    {
        QStringList all = fake()->calls();
        all.removeIf([](const QString &c) { return c.startsWith(QLatin1String("volume")); });
        return all;
    }

    QTemporaryDir dir;
    PreferencesStore::Options options;
    AdvTimings timings;
    FakeMediaPlayer::Factory fakes;
    // No backend: the resolver fails and direct addresses play.
    ScopedBackendBaseUrl backend { std::nullopt };
};

} // namespace playertest
