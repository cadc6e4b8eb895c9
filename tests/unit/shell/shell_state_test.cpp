// The shell's own state driven without a window, over a real PcState whose store is a file in
// a temporary directory and which has no backend (catalogue loads then filter locally).

#include "backend/json_variant.h"
#include "shell/immersive_pc_shell_state.h"
#include "state/pc_state.h"
#include "state/preferences_store.h"
#include "support/offline_state.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using testsupport::runTask;
using testsupport::spinUntil;

// Builds the smallest title record these tests need, an id and a name.
Json vodJson(qint64 id, const std::string &name)
{
    return Json { { "vod_id", id }, { "vod_name", name } };
}

// Turns id and name pairs into a JSON array in the order given, which is the order the hero and
// title indices count in.
Json vodList(std::initializer_list<std::pair<qint64, const char *>> vods)
{
    // Starting from an explicit array keeps an empty list as [] and not null.
    Json list = Json::array();
    for (const auto &[id, name] : vods)
        list.push_back(vodJson(id, name));
    return list;
}

// Reduces titles to their ids in list order, so one comparison covers content, order and
// duplicates.
QList<qint64> idsOf(const QList<Vod> &vods)
{
    QList<qint64> ids;
    for (const Vod &vod : vods)
        ids.push_back(vod.id());
    return ids;
}

class ShellState : public ::testing::Test {
protected:
    // Gives every test the same start: three hero titles (1, 2, 3), two recommended titles (11,
    // 12) and three categories. The home data is applied before the shell gets the state, so the
    // rail and hero list are filled when a test begins.
    void SetUp() override
    {
        pc = testsupport::offlineState(dir.path(), options);
        home(Json { { "hero", vodList({ { 1, "山河" }, { 2, "长夜" }, { 3, "远航" } }) },
            { "recommend", vodList({ { 11, "推荐甲" }, { 12, "推荐乙" } }) },
            { "categories", Json::parse(R"([{"type_id":1,"type_name":"电影"},
                                                 {"type_id":2,"type_name":"电视剧"},
                                                 {"type_id":3,"type_name":"综艺"}])") } });
        shell.setPcState(pc.get());
    }

    // Applies another home map in the middle of a test. A key left out of the map counts as an
    // empty list, which is how tests shrink or remove the hero titles.
    void home(Json map) { pc->applyHome(map); }

    struct Nav {
        ImmPage::Value page;
        int channelIndex;
        int heroIndex;
    };
    Nav nav() const { return { shell.page(), shell.channelIndex(), shell.heroIndex() }; }

    // Answers the newest dialog of `kind` once it is open.
    void answer(ImmDialog::Kind kind, const QVariant &result = QVariant())
    {
        // The dialog may open only after its task has run a little, so this spins until it is
        // there. A failed ASSERT returns from this helper alone, which keeps the next line from
        // dereferencing an empty optional.
        ASSERT_TRUE(spinUntil([&] { return shell.dialogs()->newest(kind).has_value(); }))
            << ImmDialog::component(kind).toStdString();
        shell.dialogs()->complete(shell.dialogs()->newest(kind)->id, result);
    }

    // The order of these members matters: they are destroyed from the bottom up, so the shell goes
    // before the PcState it points to, and the PcState before the directory that holds its store.
    QTemporaryDir dir;
    PreferencesStore::Options options;
    std::unique_ptr<PcState> pc;
    ImmersivePcShellState shell;
};

// Compares the stored hero index, not the clamped one that is shown. EXPECT rather than ASSERT
// reports all three values when a step goes wrong.
void expectNav(const ImmersivePcShellState &shell, ImmPage::Value page, int channel, int hero)
{
    EXPECT_EQ(shell.page(), page);
    EXPECT_EQ(shell.channelIndex(), channel);
    EXPECT_EQ(shell.heroIndex(), hero);
}

// Walks one shell through a chain of events. Each row starts from what the row before it left
// behind, so rows can't be reordered or removed without working out the later expectations again.
TEST_F(ShellState, NavigationTable)
{
    // Rail: 首页, 电影, 电视剧, 综艺, 会员中心.
    ASSERT_EQ(shell.railChannels(), (QStringList { "首页", "电影", "电视剧", "综艺", "会员中心" }));
    struct Step {
        const char *event;
        std::function<void()> run;
        ImmPage::Value page;
        int channel;
        int hero;
    };
    // The hero index shows which events reset it. A tick takes it from 0 to 1 and a pick sets 2;
    // history, favourites and going back keep 2; the tap on category 2 sets it to 0. Later the tap
    // on entry 4 keeps hero 1, while the tap on entry 0 clears it. With five rail entries, index 9
    // is past the end and changes nothing.
    const Step steps[] = {
        { "shell start", [&] { shell.start(); }, ImmPage::Home, 0, 0 },
        { "hero timer tick on home", [&] { shell.advanceHero(); }, ImmPage::Home, 0, 1 },
        { "hero title picked", [&] { shell.selectHero(2); }, ImmPage::Home, 0, 2 },
        { "toolbar 历史", [&] { runTask(shell.openHistory()); }, ImmPage::History, 0, 2 },
        { "hero timer tick away from home", [&] { shell.advanceHero(); }, ImmPage::History, 0, 2 },
        { "toolbar 收藏", [&] { runTask(shell.openFavorites()); }, ImmPage::Favorites, 0, 2 },
        { "back", [&] { shell.backHome(); }, ImmPage::Home, 0, 2 },
        { "rail tap on a category", [&] { runTask(shell.selectChannel(2)); }, ImmPage::Category, 2,
            0 },
        { "toolbar 会员", [&] { runTask(shell.openMembership()); }, ImmPage::Membership, 4, 0 },
        { "back keeps the channel", [&] { shell.backHome(); }, ImmPage::Home, 4, 0 },
        { "hero title picked", [&] { shell.selectHero(1); }, ImmPage::Home, 4, 1 },
        { "search with text", [&] { runTask(shell.search(QStringLiteral(" 推荐 "))); },
            ImmPage::Search, 4, 1 },
        { "search of blanks does nothing", [&] { runTask(shell.search(QStringLiteral("   "))); },
            ImmPage::Search, 4, 1 },
        { "rail tap on 会员中心 keeps the hero", [&] { runTask(shell.selectChannel(4)); },
            ImmPage::Membership, 4, 1 },
        { "rail tap on 首页", [&] { runTask(shell.selectChannel(0)); }, ImmPage::Home, 0, 0 },
        { "rail tap out of range", [&] { runTask(shell.selectChannel(9)); }, ImmPage::Home, 0, 0 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.event);
        step.run();
        expectNav(shell, step.page, step.channel, step.hero);
    }
}

// Follows a rail tap through to the loaded titles. Entry 0 is the home page, so rail index 2 is
// the second category, whose type_id happens to be 2 as well.
TEST_F(ShellState, RailTapLoadsTheFoundCategory)
{
    QSignalSpy changes(&shell, &ImmersivePcShellState::changed);
    auto task = shell.selectChannel(2);
    runTask(std::move(task));
    // 电视剧 finds the category of that name; without a backend the titles are the recommended.
    EXPECT_EQ(json::integer(json::at(pc->selectedCategory(), "type_id")), 2);
    EXPECT_EQ(idsOf(pc->categoryVods()), (QList<qint64> { 11, 12 }));
    // A lower bound: one notification when the load begins and one when it ends are required, and
    // more are allowed.
    EXPECT_GE(changes.count(), 2);
    // A name that is in no category still gives a usable record, with id 0 and the name asked for.
    EXPECT_EQ(
        shell.findCategory(QStringLiteral("体育")), (Json { { "id", 0 }, { "name", "体育" } }));
}

TEST_F(ShellState, CategorySwitchShowsTheNewCategoryWhileItLoads)
{
    // The category page reads the category from PcState when the shell notifies: by then the
    // load has put the new category in place, and the shell tells that the load runs.
    runTask(shell.selectChannel(1));
    struct Seen {
        qint64 category;
        bool loading;
        ImmPage::Value page;
    };
    std::vector<Seen> seen;
    // Sender and receiver live on one thread, so the lambda runs inside the signal and records the
    // state exactly as a page would read it at that moment.
    QObject::connect(&shell, &ImmersivePcShellState::changed, &shell, [&] {
        seen.push_back({ json::integer(json::at(pc->selectedCategory(), "type_id")),
            shell.categoryLoading(), shell.page() });
    });
    // The two ways to change category, by rail and by picker, must notify alike. The picker task
    // is started first and run to its end only after the answer, since it waits for the dialog.
    const std::function<void()> switches[] = {
        [&] { runTask(shell.selectChannel(3)); },
        [&] {
            auto picker = shell.showCategoryPicker();
            answer(ImmDialog::Category, json::toVariant(pc->categories().at(1)));
            runTask(std::move(picker));
        },
    };
    const qint64 expected[] = { 3, 2 };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Without the clear, front() would be a notification of the previous switch.
        seen.clear();
        switches[i]();
        // An ASSERT, because front() and back() on an empty vector are undefined.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.front().category, expected[i]);
        EXPECT_TRUE(seen.front().loading);
        EXPECT_EQ(seen.front().page, ImmPage::Category);
        EXPECT_FALSE(seen.back().loading);
        EXPECT_FALSE(shell.categoryLoading());
    }
}

// A category that already has the member centre's name takes its place in the rail: three entries,
// not four. Tapping it opens the membership page, and openMembership highlights that same entry at
// index 1 instead of counting on the last position. The categories here carry "name" where other
// tests use "type_name"; both are read.
TEST_F(ShellState, CategoryNamedMemberCentreOpensTheMemberCentre)
{
    home(Json { { "categories", Json::parse(R"([{"name":"会员中心"},{"name":"电影"}])") } });
    ASSERT_EQ(shell.railChannels(), (QStringList { "首页", "会员中心", "电影" }));
    runTask(shell.selectChannel(1));
    expectNav(shell, ImmPage::Membership, 1, 0);
    runTask(shell.openMembership());
    EXPECT_EQ(shell.channelIndex(), 1);
}

// On the home channel the hero titles are the hero list. A category channel uses the loaded
// category titles, here the recommended 11 and 12, as there is no backend to ask.
TEST_F(ShellState, HeroListsFollowTheChannel)
{
    EXPECT_EQ(idsOf(shell.heroVods()), (QList<qint64> { 1, 2, 3 }));
    EXPECT_EQ(idsOf(shell.channelVods()), (QList<qint64> { 11, 12 }));

    // A category channel cycles through that category's titles, also after going back home.
    runTask(shell.selectChannel(1));
    EXPECT_EQ(idsOf(shell.heroVods()), (QList<qint64> { 11, 12 }));
    shell.backHome();
    EXPECT_EQ(idsOf(shell.heroVods()), (QList<qint64> { 11, 12 }));

    // No recommended titles either: the hero list again.
    home(Json { { "hero", vodList({ { 5, "孤岛" } }) } });
    runTask(shell.selectChannel(0));
    EXPECT_EQ(idsOf(shell.heroVods()), (QList<qint64> { 5 }));
    home(Json::object());
    EXPECT_TRUE(shell.heroVods().isEmpty());
    EXPECT_FALSE(shell.hasHero());
}

// Calls advanceHero directly, so the wrap and the clamping are checked without waiting for the
// five second timer.
TEST_F(ShellState, HeroRotation)
{
    shell.start();
    EXPECT_TRUE(shell.heroTimer().isActive());
    EXPECT_EQ(shell.heroTimer().interval(), 5000);

    // Three titles, so the index wraps: 0, 1, 2, then 0 again.
    for (int expected : { 1, 2, 0, 1 }) {
        shell.advanceHero();
        EXPECT_EQ(shell.heroIndex(), expected);
    }

    // The list shrinks under a stored index: shown clamped, stored as it was.
    shell.selectHero(2);
    home(Json { { "hero", vodList({ { 1, "山河" }, { 2, "长夜" } }) } });
    EXPECT_EQ(shell.heroIndex(), 2);
    EXPECT_EQ(shell.shownHeroIndex(), 1);
    EXPECT_EQ(shell.currentHero()->id(), 2);
    // The step counts from the stored index, not the shown one: (2 + 1) % 2 is 1, while starting
    // from the shown 1 would give 0.
    shell.advanceHero();
    EXPECT_EQ(shell.heroIndex(), 1);

    // One title never advances; none neither, and the index stays.
    home(Json { { "hero", vodList({ { 7, "独行" } }) } });
    shell.advanceHero();
    EXPECT_EQ(shell.heroIndex(), 1);
    EXPECT_EQ(shell.shownHeroIndex(), 0);
    home(Json::object());
    shell.advanceHero();
    EXPECT_EQ(shell.heroIndex(), 1);
    EXPECT_EQ(shell.shownHeroIndex(), 0);
}

// Checks which rail entry is highlighted after a pick, and that a pick resets the hero while a
// dismissed picker changes nothing.
TEST_F(ShellState, CategoryPickerFlow)
{
    struct Case {
        const char *name;
        QVariant picked;
        int channel;
        ImmPage::Value page;
    };
    // The name is shorter than the rail entry 电视剧 on purpose: the match is by containment and
    // gives index 2.
    const QVariantMap tv { { "type_id", 2 }, { "type_name", "电视" } };
    const QVariantMap unknown { { "type_id", 8 }, { "type_name", "体育" } };
    const QVariantMap nameless { { "type_id", 9 } };
    const Case cases[] = {
        { "nothing picked", QVariant(), 0, ImmPage::Home },
        { "a rail entry contains the name", tv, 2, ImmPage::Category },
        // No entry stands for the category: none is highlighted, not "首页" over its page.
        { "no rail entry matches", unknown, -1, ImmPage::Category },
        { "a category without a name", nameless, -1, ImmPage::Category },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts each case at channel 1, hero 1, home page, whatever the last one left. The second
        // selectHero is needed because selecting the channel sets the hero back to 0, and a start
        // at 1 makes that reset visible.
        shell.selectHero(1);
        runTask(shell.selectChannel(1));
        shell.backHome();
        shell.selectHero(1);
        auto task = shell.showCategoryPicker();
        answer(ImmDialog::Category, c.picked);
        runTask(std::move(task));
        // An invalid variant means the picker was dismissed: the page, channel 1 and hero 1 stay
        // as prepared, and no category is compared.
        if (!c.picked.isValid()) {
            expectNav(shell, ImmPage::Home, 1, 1);
            continue;
        }
        expectNav(shell, c.page, c.channel, 0);
        EXPECT_EQ(json::integer(json::at(pc->selectedCategory(), "type_id")),
            c.picked.toMap().value("type_id").toInt());
    }
}

TEST_F(ShellState, CategoryPickerOffersTheCategoryList)
{
    // The dialog is open as soon as the call returns, so its arguments can be read without
    // spinning.
    auto task = shell.showCategoryPicker();
    ASSERT_TRUE(shell.dialogs()->newest().has_value());
    const QVariantList offered = shell.dialogs()->newest()->args.value("categories").toList();
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered.at(1).toMap().value("type_name").toString(), QStringLiteral("电视剧"));
    // Labelled by the shell's naming rule, one per category.
    EXPECT_EQ(shell.dialogs()->newest()->args.value("labels").toStringList().size(), 3);
    // Answering with nothing lets the waiting task end.
    answer(ImmDialog::Category);
    runTask(std::move(task));
}

// Only an explicit yes emits exitRequested. A no and a click outside both keep the window.
TEST_F(ShellState, CloseAsksFirst)
{
    QSignalSpy exits(&shell, &ImmersivePcShellState::exitRequested);
    struct Case {
        const char *name;
        QVariant answer;
        int exits;
    };
    const Case cases[] = {
        { "取消", false, 0 },
        { "clicked outside", QVariant(), 0 },
        { "退出", true, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The task now waits for the answer and is kept, so that it can be finished after the
        // question has been answered.
        auto task = shell.onWindowClose();
        // A second close request while asking adds no second question.
        runTask(shell.onWindowClose());
        ASSERT_EQ(shell.dialogs()->pending().size(), 1u);
        // A copy, so the id and arguments stay readable whatever happens to the pending list.
        const auto question = *shell.dialogs()->newest();
        EXPECT_EQ(question.kind, ImmDialog::Confirm);
        EXPECT_EQ(question.args.value("title").toString(), QStringLiteral("退出软件"));
        EXPECT_EQ(question.args.value("text").toString(), QStringLiteral("确定要退出软件吗？"));
        EXPECT_EQ(question.args.value("cancelText").toString(), QStringLiteral("取消"));
        EXPECT_EQ(question.args.value("confirmText").toString(), QStringLiteral("退出"));
        EXPECT_TRUE(question.dismissible);
        shell.dialogs()->complete(question.id, c.answer);
        runTask(std::move(task));
        // The spy adds up over all cases. The confirming case stands last, which gives 0, 0, 1.
        EXPECT_EQ(exits.count(), c.exits);
    }
}

// An announcement with an empty title is still shown for its content, and the text "1" counts as
// enabled. The shown flag is set while the dialog is still open, and a second call opens nothing.
TEST_F(ShellState, AnnouncementsOnceAtStart)
{
    home(Json { { "hero", vodList({ { 1, "山河" } }) },
        { "announcement", { { "enabled", "1" }, { "title", "" }, { "content", "系统维护" } } } });
    auto task = shell.showStartupDialogs();
    EXPECT_TRUE(shell.announcementsShown());
    const auto shown = shell.dialogs()->newest(ImmDialog::Announcement);
    ASSERT_TRUE(shown.has_value());
    const QVariantList list = shown->args.value("announcements").toList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).value<PcAnnouncement>().content(), QStringLiteral("系统维护"));
    answer(ImmDialog::Announcement);
    runTask(std::move(task));
    // No upgrade is known without a backend: nothing follows, and nothing shows again.
    EXPECT_TRUE(shell.dialogs()->pending().empty());
    EXPECT_FALSE(shell.upgradeShown());
    runTask(shell.showStartupDialogs());
    EXPECT_TRUE(shell.dialogs()->pending().empty());
}

TEST_F(ShellState, FocusReloadsTheHistoryAnotherProcessWrote)
{
    EXPECT_TRUE(pc->historyVods().isEmpty());
    {
        // The player process writes through its own connection to the shared file.
        auto store = runTask(PreferencesStore::open(options));
        store->setText(QStringLiteral("pc_history_vods"),
            QStringLiteral(R"([{"vod_id":9,"vod_name":"夜航","progress_seconds":61}])"));
    }
    shell.onWindowFocus();
    // The reload finishes after onWindowFocus has returned, so the result has to be waited for.
    ASSERT_TRUE(spinUntil([&] { return pc->historyVods().size() == 1; }));
    EXPECT_EQ(pc->historyVods().at(0).id(), 9);
}

// A new message replaces the one on show at once, without a queue. The serial grows by one per
// message, which tells a new message from the old one even if the text were equal.
TEST_F(ShellState, OneMessageAtATime)
{
    shell.showMessage(QStringLiteral("已加入收藏"));
    EXPECT_TRUE(shell.messageShown());
    EXPECT_FALSE(shell.messageError());
    const int first = shell.messageSerial();
    shell.showMessage(QStringLiteral("无法打开更新下载地址"), true);
    EXPECT_EQ(shell.messageText(), QStringLiteral("无法打开更新下载地址"));
    EXPECT_TRUE(shell.messageError());
    EXPECT_EQ(shell.messageSerial(), first + 1);
}

// The query 乙 is only in 推荐乙, so title 12 is left. The search changes the page but keeps channel
// 1.
TEST_F(ShellState, SearchSwitchesAfterTheResultsArrive)
{
    runTask(shell.selectChannel(1));
    runTask(shell.search(QStringLiteral("乙")));
    expectNav(shell, ImmPage::Search, 1, 0);
    // Without a backend the results are the recommended titles whose name holds the query.
    EXPECT_EQ(idsOf(pc->searchVods()), (QList<qint64> { 12 }));
}

// Destroys the shell while its close question is unanswered. The task must still run to its end
// without touching the destroyed shell; reaching the last line is the whole check.
TEST_F(ShellState, StaleContinuationsDoNothingOnceTheShellIsGone)
{
    auto gone = std::make_unique<ImmersivePcShellState>();
    gone->setPcState(pc.get());
    auto task = gone->onWindowClose();
    gone.reset();
    runTask(std::move(task));
    SUCCEED();
}

} // namespace
