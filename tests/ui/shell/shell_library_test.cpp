// The search results, watch history, favorites and member centre pages in a window over a
// PcState talking to the reference backend.

#include "shell_fixture.h"

#include "shell/immersive_pc_shell_state.h"
#include "shell/library_rules.h"
#include "state/imm_account_dialog_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

using shelltest::click;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;

// Tests of the search, history, favorites and member pages. `pc` and the store are the fixture's;
// openPages() sets `shell`, and searchFor() needs it. To play the part of another process, a test
// calls writeList() or writeHistory(), which change the store behind the back of `pc`, so a page
// shows the change once the state has read the store again.
class ShellLibrary : public shelltest::ShellBackend {
protected:
    // The shell is taken from the window before the dialogs are answered, because the answers go
    // through it. An open dialog would otherwise receive the clicks meant for the pages.
    std::unique_ptr<shelltest::ShellWindow> openPages(QSize size = QSize(1440, 900))
    {
        auto window = open(size);
        shell = shellState(*window);
        dismissStartupDialogs(shell);
        return window;
    }

    static QString textOf(QQuickItem *item)
    {
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    // The names on the cards named `cardName` that are shown, in their order on screen.
    static QStringList cardNames(const shelltest::ShellWindow &window, const QString &cardName)
    {
        // findAll() also returns hidden cards, which have to go before the names can be compared
        // with a list of the state.
        QList<QQuickItem *> cards = window.findAll(cardName);
        cards.removeIf([](QQuickItem *card) { return !card->isVisible(); });
        // The order in which items are found need not be the order on screen, so the cards are
        // sorted by row and then by column. Cards at (300,100), (20,400) and (20,100) come out as
        // (20,100), (300,100), (20,400). Comparing y exactly works because cards of one row share
        // it.
        std::sort(cards.begin(), cards.end(), [](QQuickItem *a, QQuickItem *b) {
            const QPointF pa = a->mapToScene(QPointF(0, 0));
            const QPointF pb = b->mapToScene(QPointF(0, 0));
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList names;
        for (QQuickItem *card : cards)
            names.append(card->property("vod").value<Vod>().name());
        return names;
    }

    // The default limit of -1 takes the whole list. A limit of 10 stops at ten names, and a list
    // shorter than the limit is returned as it is.
    static QStringList namesOf(const QList<Vod> &vods, qsizetype limit = -1)
    {
        QStringList names;
        for (const Vod &vod : vods) {
            if (limit >= 0 && names.size() == limit)
                break;
            names.append(vod.name());
        }
        return names;
    }

    // Sets the field and runs the search, because the two are separate: the page's subtitle
    // follows the field, its results follow the last search. runTask() returns after the search is
    // done, so callers can look at the results directly. A failed ASSERT leaves this helper, not
    // the calling test.
    void searchFor(const QString &text)
    {
        shell->setSearchText(text);
        runTask(shell->search(text));
        ASSERT_EQ(shell->page(), ImmPage::Search);
    }

    void writeHistory(const Json &list) { writeList(prefs::kHistoryVods, list); }

    // What another process (a player) stores under `key`, through a connection of its own.
    void writeList(const char *key, const Json &list)
    {
        // The writer is a process of its own, as a player would be. The call waits for its end, so
        // the list is stored when it returns; a writer that hangs for 10 s or exits with an error
        // fails the test with what it printed.
        QProcess writer;
        writer.start(QStringLiteral(YARLO_BUILD_DIR "/tests/shell_history_writer"),
            { install.dataDir(), json::dumpText(list), QLatin1String(key) });
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }

    // Found in the window that openPages() opened and usable as long as that window lives.
    ImmersivePcShellState *shell = nullptr;
};

TEST_F(ShellLibrary, SearchShowsTitlesAndTheWatchRoomOfACode)
{
    auto window = openPages();
    // Taken from the server's own recommendations, so a search for its name is sure to have
    // something to find.
    const Vod wanted = pc->recommendVods().at(0);
    searchFor(QStringLiteral("  ") + wanted.name() + QStringLiteral(" "));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("searchPage")); }));

    EXPECT_EQ(textOf(window->find(QStringLiteral("pageTitle"))), QStringLiteral("搜索结果"));
    // The search text had blanks around it; the subtitle shows the name without them.
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageSubtitle"))),
        QStringLiteral("“") + wanted.name() + QStringLiteral("”的相关内容"));
    ASSERT_FALSE(pc->searchVods().isEmpty());
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageCount"))),
        QString::number(pc->searchVods().size()) + QStringLiteral(" 部内容"));
    // The results are in the state already, but the grid makes its cards a moment later.
    ASSERT_TRUE(spinUntil([&] { return !cardNames(*window, "libraryCard").isEmpty(); }));
    // Compares names and order: the grid shows the results as the state lists them.
    EXPECT_EQ(cardNames(*window, "libraryCard"), namesOf(pc->searchVods()));
    EXPECT_FALSE(window->find(QStringLiteral("watchRoomResult")));
    EXPECT_FALSE(window->find(QStringLiteral("libraryEmpty"))->isVisible());
    // The grid counts its columns from the width it has.
    QQuickItem *grid = window->find(QStringLiteral("libraryGrid"));
    // Expects what the rule gives for the header's width, so this holds for whatever width the
    // window leaves. The fixed number of four columns is checked in the test of the smallest
    // window.
    EXPECT_EQ(grid->property("columns").toInt(),
        imm::library::gridColumns(window->find(QStringLiteral("libraryHeader"))->width()));
    spinFor(700ms);
    window->screenshot(QStringLiteral("library-search-1440x900"));

    // Editing the field without searching changes the subtitle, not the results.
    const QStringList shown = cardNames(*window, "libraryCard");
    // Changes the field alone. `shown` was taken before, so the comparison below proves that the
    // cards stay until a search is run.
    shell->setSearchText(QStringLiteral("别的片名"));
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageSubtitle"))),
        QStringLiteral("“别的片名”的相关内容"));
    EXPECT_EQ(cardNames(*window, "libraryCard"), shown);
    // An emptied field brings back the general prompt, although results of the earlier search are
    // still held.
    shell->setSearchText(QString());
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageSubtitle"))),
        QStringLiteral("输入片名、演员或关键词开始搜索"));

    // A room with a password exists; searching its code shows it above the title results.
    const QString host = server.registerUser(QStringLiteral("roomhost"), QStringLiteral("pw-1234"));
    // The room is made directly at the server by another user, so the viewer of this window has no
    // part in it and is still logged out.
    Json create = Json::object();
    create["vod_id"] = wanted.id();
    create["episode_name"] = "第2集";
    create["url_index"] = 1;
    create["password"] = "9988";
    const Json room = server.data(QStringLiteral("/api/v1/watch/create"), create, host);
    const QString code = json::text(json::at(room, "room_code"));
    // The next step cuts the code to seven digits, which is a near miss only if the full code has
    // eight.
    ASSERT_EQ(code.size(), 8);

    // Seven of its digits are no room code.
    searchFor(code.left(7));
    // Can be checked without waiting, because searchFor() comes back after the search has
    // finished.
    EXPECT_FALSE(window->find(QStringLiteral("watchRoomResult")));

    // Blanks around the code must not keep it from being recognised.
    searchFor(QStringLiteral(" ") + code + QStringLiteral(" "));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("watchRoomResult")); }));
    QQuickItem *card = window->find(QStringLiteral("watchRoomResult"));
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(
        textOf(window->find(QStringLiteral("roomHeading"))), QStringLiteral("找到一起看房间"));
    // The line joins title, episode, code and the note on the password. That note comes from the
    // password given when the room was created.
    EXPECT_EQ(textOf(window->find(QStringLiteral("roomDetail"))),
        wanted.name() + QStringLiteral(" · 第2集  房间号：") + code
            + QStringLiteral(" · 需要密码"));
    // The room card stands between the header and the content.
    QQuickItem *header = window->find(QStringLiteral("libraryHeader"));
    // Card, header and empty text are compared in scene coordinates, since their own y values
    // count from different parents. The card's top must not be above the header's lower edge, and
    // its bottom not below the top of the empty text.
    const qreal cardTop = card->mapToScene(QPointF(0, 0)).y();
    EXPECT_GE(cardTop, header->mapToScene(QPointF(0, header->height())).y());
    EXPECT_LE(cardTop + card->height(),
        window->find(QStringLiteral("libraryEmpty"))->mapToScene(QPointF(0, 0)).y());
    // No title bears the code: the page says so under the room.
    EXPECT_TRUE(pc->searchVods().isEmpty());
    EXPECT_TRUE(window->find(QStringLiteral("libraryEmpty"))->isVisible());
    EXPECT_EQ(textOf(window->find(QStringLiteral("libraryEmptyText"))),
        QStringLiteral("暂时没有找到相关内容"));
    QQuickItem *join = window->find(QStringLiteral("roomJoin"));
    // Rests the pointer on the button so that the picture shows it hovered.
    QTest::mouseMove(window->window(), join->mapToScene(QPointF(10, 10)).toPoint());
    spinFor(500ms);
    window->screenshot(QStringLiteral("library-search-room-1440x900"));

    // Joining asks a viewer who is not logged in to log in first, then plays the room's title
    // with its code.
    click(window->window(), join);
    ASSERT_TRUE(
        spinUntil([&] { return shell->dialogs()->newest(ImmDialog::Account).has_value(); }));
    // Nothing may be launched while the account dialog is still unanswered.
    EXPECT_TRUE(launches.empty());
    // Registers through the state instead of filling in the form, and then completes the dialog by
    // hand. The join is waiting for that answer; it finds the viewer logged in and goes on to the
    // launch without a second click.
    runTask(pc->registerAccount(QStringLiteral("roomjoiner"), QStringLiteral("pass-1234")));
    shell->dialogs()->complete(shell->dialogs()->newest(ImmDialog::Account)->id);
    ASSERT_TRUE(spinUntil([&] { return !launches.empty(); }));
    // The launch is recorded by the fixture, not carried out. Its payload must name both the title
    // and the room, or the player would open the title alone.
    EXPECT_EQ(json::integer(json::at(launches.back().payload, "vod_id")), wanted.id());
    EXPECT_EQ(json::text(json::at(launches.back().payload, "watch_room_code")), code);
}

TEST_F(ShellLibrary, SearchGridAndEmptyResultAtTheSmallestWindow)
{
    auto window = openPages(QSize(1080, 680));
    // A search with a few rows of results: four columns here, and the grid scrolls.
    searchFor(QStringLiteral("城"));
    ASSERT_TRUE(spinUntil([&] { return !cardNames(*window, "libraryCard").isEmpty(); }));
    // With four columns, five results are the fewest that fill more than one row.
    ASSERT_GE(pc->searchVods().size(), 5);
    QQuickItem *grid = window->find(QStringLiteral("libraryGrid"));
    EXPECT_EQ(grid->property("columns").toInt(), 4);
    // Puts the pointer over the first card for the hover picture.
    QTest::mouseMove(window->window(),
        window->findAll(QStringLiteral("libraryCard"))
            .at(0)
            ->mapToScene(QPointF(60, 60))
            .toPoint());
    spinFor(700ms);
    window->screenshot(QStringLiteral("library-search-hover-1080x680"));
    // The scrolling checks below mean something only if there is more content than height.
    ASSERT_GT(grid->property("contentHeight").toReal(), grid->height());
    grid->setProperty("contentY", grid->property("contentY").toReal() + 200);
    spinFor(500ms);
    window->screenshot(QStringLiteral("library-search-scrolled-1080x680"));
    // A Flickable with a top margin rests at minus that margin, not at 0: a margin of 24 gives a
    // top of -24.
    const qreal top = -grid->property("topMargin").toReal();
    EXPECT_GT(grid->property("contentY").toReal(), top);

    // A heart keeps the place; the next search starts at the top.
    runTask(pc->toggleLove(pc->searchVods().at(0)));
    // Loving a title changes the card data under the grid. If that reset the grid, the user would
    // be thrown back to the top.
    EXPECT_GT(grid->property("contentY").toReal(), top);
    searchFor(QStringLiteral("的"));
    ASSERT_FALSE(pc->searchVods().isEmpty());
    // No wait here: the position has to be reset by the time the search has finished.
    EXPECT_EQ(grid->property("contentY").toReal(), top);

    searchFor(QStringLiteral("没有这样的片名zq"));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("searchPage")); }));
    EXPECT_TRUE(pc->searchVods().isEmpty());
    QQuickItem *empty = window->find(QStringLiteral("libraryEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    // The empty text takes the place of the grid; the two are not shown together.
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(textOf(window->find(QStringLiteral("libraryEmptyText"))),
        QStringLiteral("暂时没有找到相关内容"));
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageCount"))), QStringLiteral("0 部内容"));
    spinFor(400ms);
    window->screenshot(QStringLiteral("library-search-empty-1080x680"));

    // The back arrow goes home.
    click(window->window(), window->find(QStringLiteral("backButton")));
    ASSERT_TRUE(spinUntil([&] { return shell->page() == ImmPage::Home; }));
}

TEST_F(ShellLibrary, HistoryShowsWhatAPlayerProcessWrote)
{
    auto window = openPages(QSize(1080, 680));
    click(window->window(), window->find(QStringLiteral("historyButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("historyPage")); }));
    EXPECT_TRUE(window->find(QStringLiteral("libraryEmpty"))->isVisible());
    EXPECT_EQ(
        textOf(window->find(QStringLiteral("libraryEmptyText"))), QStringLiteral("还没有观看记录"));
    spinFor(300ms);
    window->screenshot(QStringLiteral("library-history-empty-1080x680"));
    // Leaves the page so that opening it again below has to show what was stored in between.
    click(window->window(), window->find(QStringLiteral("backButton")));
    ASSERT_TRUE(spinUntil([&] { return shell->page() == ImmPage::Home; }));

    // A player saves two titles meanwhile, the newer first.
    Json list = Json::array();
    // Title 2 gets progress 302 and time 1699999998, title 0 gets 300 and 1700000000. The page is
    // expected to show title 2 first, so it keeps the order of the stored list and does not sort
    // by `updatetime`. The differing progress also tells which record a later launch was made
    // from.
    for (int i : { 2, 0 }) {
        Json record = pc->recommendVods().at(i).map();
        record["progress_seconds"] = 300 + i;
        record["updatetime"] = 1700000000 - i;
        list.push_back(record);
    }
    writeHistory(list);
    click(window->window(), window->find(QStringLiteral("historyButton")));
    // The page item can be there before its cards, so the wait asks for both.
    ASSERT_TRUE(spinUntil([&] {
        return window->find(QStringLiteral("historyPage"))
            && cardNames(*window, "libraryCard").size() == 2;
    }));
    EXPECT_EQ(cardNames(*window, "libraryCard"),
        QStringList({ pc->recommendVods().at(2).name(), pc->recommendVods().at(0).name() }));
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageTitle"))), QStringLiteral("观看历史"));
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageSubtitle"))),
        QStringLiteral("最近看过的影片会保存在这里"));
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageCount"))), QStringLiteral("2 部内容"));
    spinFor(700ms);
    window->screenshot(QStringLiteral("library-history-1080x680"));

    // A card plays the record, with the position it holds.
    click(window->window(), window->findAll(QStringLiteral("libraryCard")).at(0));
    ASSERT_TRUE(spinUntil([&] { return !launches.empty(); }));
    // 302 is 300 + 2, the record of title 2, so the launch carries the stored position of the
    // clicked card and not a fresh start.
    EXPECT_EQ(json::integer(json::at(launches.back().payload, "progress_seconds")), 302);
}

TEST_F(ShellLibrary, FavoritesFollowTheHearts)
{
    auto window = openPages();
    const QList<Vod> titles = pc->recommendVods();
    ASSERT_GE(titles.size(), 3);
    // One character of a known title finds at least that title and usually gives a short search.
    searchFor(titles.at(0).name().left(1));
    ASSERT_TRUE(spinUntil([&] { return !cardNames(*window, "libraryCard").isEmpty(); }));

    // The heart on the first result loves it; the card shows it at once.
    QQuickItem *first = window->findAll(QStringLiteral("libraryCard")).at(0);
    // A copy of the title, kept because the card itself is gone once another page is shown.
    const Vod loved = first->property("vod").value<Vod>();
    QQuickItem *heart = nullptr;
    // The hearts share one object name, so the one for this card is picked by its ancestor. If
    // none is found, `heart` stays null and click() reports it.
    for (QQuickItem *h : window->findAll(QStringLiteral("cardHeart"))) {
        if (first->isAncestorOf(h))
            heart = h;
    }
    click(window->window(), heart);
    // The card's own property is checked first and the state's list after it: the heart has to
    // change both.
    ASSERT_TRUE(spinUntil([&] { return first->property("loved").toBool(); }));
    EXPECT_TRUE(pc->lovedIds().contains(loved.id()));
    // Two more from the state's side, the last loved first.
    QList<Vod> others = titles;
    // toggleLove() on the title just loved would take it off again, so it is removed before two
    // more are chosen.
    others.removeIf([&](const Vod &vod) { return vod.id() == loved.id(); });
    runTask(pc->toggleLove(others.at(0)));
    runTask(pc->toggleLove(others.at(1)));

    click(window->window(), window->find(QStringLiteral("favoritesButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("favoritesPage")); }));
    ASSERT_TRUE(spinUntil([&] { return cardNames(*window, "libraryCard").size() == 3; }));
    // The page keeps the order of the state, newest first. The title loved through its heart was
    // the earliest and is expected last.
    EXPECT_EQ(cardNames(*window, "libraryCard"), namesOf(pc->favoriteVideos()));
    EXPECT_EQ(cardNames(*window, "libraryCard").last(), loved.name());
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageTitle"))), QStringLiteral("我的收藏"));
    EXPECT_EQ(textOf(window->find(QStringLiteral("pageCount"))), QStringLiteral("3 部内容"));
    for (QQuickItem *card : window->findAll(QStringLiteral("libraryCard")))
        EXPECT_TRUE(card->property("loved").toBool());
    spinFor(700ms);
    window->screenshot(QStringLiteral("library-favorites-1440x900"));

    // Unloving on the page takes the card away at once.
    for (int left = 2; left >= 0; --left) {
        SCOPED_TRACE(left);
        // Looked up afresh in each round, because the click before has removed a card together
        // with its heart.
        QList<QQuickItem *> hearts = window->findAll(QStringLiteral("cardHeart"));
        // A hidden heart cannot be clicked, and its place on screen would belong to something
        // else.
        hearts.removeIf([](QQuickItem *h) { return !h->isVisible(); });
        ASSERT_FALSE(hearts.isEmpty());
        click(window->window(), hearts.at(0));
        ASSERT_TRUE(spinUntil([&] { return cardNames(*window, "libraryCard").size() == left; }));
    }
    EXPECT_TRUE(pc->lovedIds().isEmpty());
    EXPECT_TRUE(window->find(QStringLiteral("libraryEmpty"))->isVisible());
    EXPECT_EQ(
        textOf(window->find(QStringLiteral("libraryEmptyText"))), QStringLiteral("还没有收藏影片"));
}

TEST_F(ShellLibrary, MemberCentreFollowsTheAccount)
{
    server.registerUser(QStringLiteral("member1"), QStringLiteral("secret-9"));
    // Eleven favorites: the shelf stops after ten, in the favorites page's order.
    const QList<Vod> titles = pc->recommendVods();
    // Eleven is one more than the shelf shows, the smallest number that proves the limit.
    ASSERT_GE(titles.size(), 11);
    for (int i = 0; i < 11; ++i)
        runTask(pc->toggleLove(titles.at(i)));

    auto window = openPages(QSize(1080, 680));
    click(window->window(), window->find(QStringLiteral("memberButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("membershipPage")); }));
    EXPECT_EQ(shell->page(), ImmPage::Membership);
    // Kept across the login on purpose: the same item must later show the display name, so the
    // page changes in place.
    QQuickItem *name = window->find(QStringLiteral("accountName"));
    EXPECT_EQ(textOf(name), QStringLiteral("尚未登录"));
    ASSERT_TRUE(window->find(QStringLiteral("loginButton")));
    EXPECT_EQ(textOf(window->find(QStringLiteral("loginButton"))), QStringLiteral("登录账号"));

    QQuickItem *recent = window->find(QStringLiteral("recentShelf"));
    QQuickItem *favorites = window->find(QStringLiteral("favoritesShelf"));
    ASSERT_TRUE(recent && favorites);
    // What a shelf holds (its row makes cards only for what is in view).
    const auto shelfNames = [&](QQuickItem *shelf) {
        QStringList names;
        for (const QVariant &vod : shelf->property("vods").toList())
            names.append(vod.value<Vod>().name());
        return names;
    };
    // The counterpart on screen: visible cards inside the given shelf. The ancestor check is
    // needed because both shelves name their cards alike.
    const auto shownCards = [&](QQuickItem *shelf) {
        QStringList names;
        for (QQuickItem *card : window->findAll(QStringLiteral("shelfCard"))) {
            if (shelf->isAncestorOf(card) && card->isVisible())
                names.append(card->property("vod").value<Vod>().name());
        }
        return names;
    };
    // Both shelves have a box of the same name, so it is matched by ancestor again; its first
    // child holds the text. An empty result means that no such box is visible in this shelf.
    const auto emptyText = [&](QQuickItem *shelf) {
        for (QQuickItem *box : window->findAll(QStringLiteral("shelfEmpty"))) {
            if (shelf->isAncestorOf(box) && box->isVisible())
                return textOf(box->childItems().at(0));
        }
        return QString();
    };
    EXPECT_EQ(emptyText(recent), QStringLiteral("还没有播放记录，去首页挑一部喜欢的影片吧"));
    EXPECT_EQ(emptyText(favorites), QString());
    ASSERT_TRUE(spinUntil([&] { return shelfNames(favorites).size() == 10; }));
    EXPECT_EQ(shelfNames(favorites), namesOf(pc->favoriteVideos(), 10));
    const QStringList cards = shownCards(favorites);
    // How many cards fit depends on the width, so at least four are asked for, and those shown are
    // compared with the same number of favorites from the start of the list.
    ASSERT_GE(cards.size(), 4);
    EXPECT_EQ(cards, namesOf(pc->favoriteVideos(), cards.size()));
    spinFor(700ms);
    window->screenshot(QStringLiteral("library-member-logged-out-1080x680"));

    // Meanwhile a player saved a play; the login merges the history and the page shows it at
    // once, without being left.
    Json record = titles.at(3).map();
    record["progress_seconds"] = 42;
    record["updatetime"] = 1700000000;
    // Written before the login, since it is the login that has to pick the record up.
    writeHistory(Json::array({ record }));

    // The login button opens the account dialog; logging in there changes the page at once.
    click(window->window(), window->find(QStringLiteral("loginButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find<ImmAccountDialogState>("accountForm"); }));
    auto *form = window->find<ImmAccountDialogState>(QStringLiteral("accountForm"));
    // Fills the form through its state, as the dialog tests already cover the typing. The submit
    // button is still clicked for real.
    form->setAccount(QStringLiteral("member1"));
    form->setPassword(QStringLiteral("secret-9"));
    click(window->window(), window->find(QStringLiteral("accountSubmit")));
    ASSERT_TRUE(spinUntil([&] { return pc->isLogin(); }, 10s));
    // Waits until the form is gone, so that the dialog no longer lies over the page.
    ASSERT_TRUE(spinUntil([&] { return !window->find(QStringLiteral("accountForm")); }, 5s));
    EXPECT_EQ(shell->page(), ImmPage::Membership);
    EXPECT_EQ(textOf(name), pc->displayName());
    EXPECT_FALSE(pc->displayName().isEmpty());
    ASSERT_TRUE(window->find(QStringLiteral("logoutButton")));
    EXPECT_EQ(textOf(window->find(QStringLiteral("logoutButton"))), QStringLiteral("退出登录"));
    // Exactly one card: the play saved by the other process, without the page being opened anew.
    ASSERT_TRUE(
        spinUntil([&] { return shownCards(recent) == QStringList { titles.at(3).name() }; }, 10s));
    EXPECT_EQ(emptyText(recent), QString());
    QQuickItem *logout = window->find(QStringLiteral("logoutButton"));
    QTest::mouseMove(window->window(), logout->mapToScene(QPointF(12, 12)).toPoint());
    spinFor(700ms);
    window->screenshot(QStringLiteral("library-member-logged-in-1080x680"));

    // Logging out: the name and button change, the history goes, the favorites stay.
    click(window->window(), logout);
    ASSERT_TRUE(spinUntil([&] { return !pc->isLogin(); }));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("loginButton")); }));
    EXPECT_EQ(textOf(window->find(QStringLiteral("accountName"))), QStringLiteral("尚未登录"));
    EXPECT_EQ(emptyText(recent), QStringLiteral("还没有播放记录，去首页挑一部喜欢的影片吧"));
    // Counts the shelf's data, which still stops at ten of the eleven favorites.
    EXPECT_EQ(shelfNames(favorites).size(), 10);
}

TEST_F(ShellLibrary, MemberCentreAtTheLargeWindow)
{
    // A few favorites, so that the shelf has cards in the picture.
    for (int i = 0; i < 4; ++i)
        runTask(pc->toggleLove(pc->recommendVods().at(i)));
    auto window = openPages();
    click(window->window(), window->find(QStringLiteral("memberButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("membershipPage")); }));
    spinFor(800ms);
    window->screenshot(QStringLiteral("library-member-1440x900"));
    // The account card's button stays inside the card.
    QQuickItem *card = window->find(QStringLiteral("accountCard"));
    QQuickItem *button = window->find(QStringLiteral("loginButton"));
    // Both rectangles are in scene coordinates. contains() accepts touching edges but no part of
    // the button outside the card.
    const QRectF cardRect(card->mapToScene(QPointF(0, 0)), card->size());
    const QRectF buttonRect(button->mapToScene(QPointF(0, 0)), button->size());
    EXPECT_TRUE(cardRect.contains(buttonRect));
}

// Another process added a favorite and saved progress while this window held older lists: a
// heart and a play here change the stored lists as they are, and both survive.
TEST_F(ShellLibrary, ListsAnotherProcessStoredSurviveThisWindowsChanges)
{
    auto window = openPages();
    ASSERT_TRUE(shell->hasHero());
    // Theirs is no hero title; ours is whichever hero title is up when the heart is clicked
    // (the rotation goes on meanwhile).
    const QList<Vod> heroes = shell->heroVods();
    // Works on a copy of the hero list taken once, so the answer does not change while the
    // rotation moves on.
    const auto isHero = [&](qint64 id) {
        return std::any_of(
            heroes.cbegin(), heroes.cend(), [id](const Vod &vod) { return vod.id() == id; });
    };
    Vod theirs;
    for (const Vod &vod : pc->recommendVods()) {
        if (!isHero(vod.id())) {
            theirs = vod;
            break;
        }
    }
    // Fails if all recommended titles are hero titles and the loop above found none, in which case
    // `theirs` is still a default Vod.
    ASSERT_GT(theirs.id(), 0);
    // The window's list has to be empty before the other process writes, so that the state really
    // holds an older list than the store.
    ASSERT_TRUE(pc->lovedIds().isEmpty());
    Json record = theirs.map();
    record["progress_seconds"] = 321;
    record["duration_seconds"] = 1200;
    record["updatetime"] = 1700000000;
    writeList(prefs::kLovedVods, Json::array({ theirs.map() }));
    writeHistory(Json::array({ record }));

    // Opens the store a second time with the same options, so the ids are those written to disk
    // and not those `pc` has in memory. An entry may carry its id as `vod_id` or as `id`.
    const auto storedIds = [&](const char *key) {
        QList<qint64> ids;
        auto store = runTask(PreferencesStore::open(options));
        for (const Json &entry : PcState::decodeListUtf8(store->textUtf8(QLatin1String(key))))
            ids.append(json::integer(json::either(entry, "vod_id", "id")));
        return ids;
    };

    click(window->window(), window->find(QStringLiteral("heroLove")));
    // One click, yet two ids: the stored favorite was read in before the new one was added. A list
    // written from memory would hold one.
    ASSERT_TRUE(spinUntil([&] { return pc->lovedIds().size() == 2; }));
    qint64 ours = 0;
    // Picks the id that is not theirs. With {7, 3} and theirs 3, `ours` becomes 7 and stays so.
    for (const qint64 id : pc->lovedIds())
        ours = id == theirs.id() ? ours : id;
    ASSERT_TRUE(isHero(ours));
    EXPECT_EQ(storedIds(prefs::kLovedVods), (QList<qint64> { ours, theirs.id() }));

    click(window->window(), window->find(QStringLiteral("heroPlay")));
    ASSERT_TRUE(spinUntil([&] { return launches.size() == 1; }));
    // Taken from the launch and not assumed to equal `ours`, because the hero may have changed
    // between the two clicks.
    const qint64 played = json::integer(json::at(launches.front().payload, "vod_id"));
    ASSERT_TRUE(isHero(played));
    EXPECT_EQ(storedIds(prefs::kHistoryVods), (QList<qint64> { played, theirs.id() }));
    ASSERT_EQ(pc->historyVods().size(), 2);
    // The other process's record keeps its position of 321; being moved to second place must not
    // alter it.
    EXPECT_EQ(json::integer(pc->historyVods().at(1).map()["progress_seconds"]), 321);

    // The busy layer of the play has faded before the next click.
    ASSERT_TRUE(
        spinUntil([&] { return !window->find(QStringLiteral("preparingLayer"))->isVisible(); }));
    click(window->window(), window->find(QStringLiteral("favoritesButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("favoritesPage")); }));
    ASSERT_TRUE(spinUntil([&] { return cardNames(*window, "libraryCard").size() == 2; }));
    QString ourName;
    // `ours` is a hero title, so its name can be looked up in the hero list by id.
    for (const Vod &vod : heroes)
        ourName = vod.id() == ours ? vod.name() : ourName;
    EXPECT_EQ(cardNames(*window, "libraryCard"), (QStringList { ourName, theirs.name() }));
    spinFor(500ms);
    window->screenshot(QStringLiteral("library-favorites-of-two-processes"));
}

// A data directory whose store is damaged: the start says why the user looks logged out, and a
// heart says why it changes nothing (nothing is sent either).
TEST_F(ShellLibrary, UnusableStoreIsSaidAtStartAndOnAHeart)
{
    QTemporaryDir damaged;
    ASSERT_TRUE(damaged.isValid());
    QFile file(damaged.path() + QStringLiteral("/preferences.sqlite3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' lack the header that an SQLite file starts with, so the file exists but
    // cannot be read as a database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    // A copy that differs in the data directory alone, so the store of the fixture is left
    // untouched.
    PreferencesStore::Options broken = options;
    broken.dataDir = damaged.path();
    // Replaces the state that SetUp() made. This has to happen before a window is opened, because
    // the window is given a pointer to it.
    pc = std::make_unique<PcState>(PcApi(server.baseUrl()));
    pc->setStoreOptions(broken);
    // restore() reports the damage twice: it throws, and it keeps the text in restoreError(),
    // which the shell shows later.
    EXPECT_THROW(runTask(pc->restore()), StoreError);
    ASSERT_FALSE(pc->restoreError().isEmpty());
    // The server part still works without a store, so the state becomes ready and the window can
    // open.
    runTask(pc->bootstrap());
    ASSERT_TRUE(pc->ready());

    auto window = openPages();
    ASSERT_TRUE(spinUntil([&] { return shell->messageShown(); }));
    EXPECT_TRUE(shell->messageError());
    EXPECT_EQ(shell->messageText(), pc->restoreError());
    EXPECT_TRUE(window->find(QStringLiteral("messageBar"))->isVisible());
    spinFor(400ms);
    window->screenshot(QStringLiteral("store-unusable-at-start"));

    // The start message may still be showing, so messageShown() could not tell a new one from it.
    // A higher serial number can.
    const int serial = shell->messageSerial();
    server.clearRequests();
    click(window->window(), window->find(QStringLiteral("heroLove")));
    ASSERT_TRUE(spinUntil([&] { return shell->messageSerial() > serial; }));
    EXPECT_TRUE(shell->messageError());
    EXPECT_FALSE(shell->messageText().isEmpty());
    EXPECT_TRUE(pc->lovedIds().isEmpty());
    spinFor(300ms);
    // The pause before this check gives a request time to arrive. None may come, or the server
    // would hold a favorite that this device could not store.
    EXPECT_TRUE(server.requestBodies(QStringLiteral("/api/v1/vod/lovevod")).empty());
    window->screenshot(QStringLiteral("store-unusable-heart"));
}

} // namespace
