// The category page and the category picker in a window of this process, over a PcState that
// talks to the reference backend: what the page shows, what its choices send, and paging.

#include "shell_fixture.h"

#include "backend/json_variant.h"
#include "shell/category_browser_state.h"
#include "shell/category_rules.h"
#include "shell/immersive_pc_shell_state.h"
#include "shell/rail_channels.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

using shelltest::click;
using shelltest::ShellBackend;
using testsupport::spinFor;
using testsupport::spinUntil;

const QString kLibrary = QStringLiteral("/api/v1/vod/library");

class ShellCategory : public ShellBackend {
protected:
    // Opens the window and the category of the rail entry `name`; waits for its first page.
    std::unique_ptr<shelltest::ShellWindow> openCategory(
        const QString &name, QSize size = QSize(1440, 900))
    {
        auto window = open(size);
        shell = shellState(*window);
        dismissStartupDialogs(shell);
        const int index = int(shell->railChannels().indexOf(name));
        EXPECT_GT(index, 0) << name.toStdString();
        server.clearRequests();
        click(
            window->window(), window->find(QStringLiteral("railEntry_") + QString::number(index)));
        EXPECT_TRUE(spinUntil([&] {
            return window->find(QStringLiteral("categoryPage")) && !shell->categoryLoading()
                && imm::categoryName(pc->selectedCategory()) == name;
        }));
        browser = window->find<ImmCategoryBrowserState>(QStringLiteral("categoryState"));
        EXPECT_TRUE(browser);
        grid = window->find(QStringLiteral("categoryGrid"));
        EXPECT_TRUE(grid);
        return window;
    }

    QList<QQuickItem *> visibleNamed(const shelltest::ShellWindow &window, const QString &name)
    {
        QList<QQuickItem *> out;
        for (QQuickItem *item : window.findAll(name)) {
            if (item->isVisible())
                out.append(item);
        }
        return out;
    }

    QStringList chipTexts(QQuickItem *row)
    {
        QStringList texts;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            const QString name = item->objectName();
            if (name == u"filterAll" || name == u"filterValue")
                texts.append(item->property("text").toString());
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(row);
        return texts;
    }

    QQuickItem *chip(QQuickItem *row, const QString &text)
    {
        const std::function<QQuickItem *(QQuickItem *)> walk
            = [&](QQuickItem *item) -> QQuickItem * {
            const QString name = item->objectName();
            if ((name == u"filterAll" || name == u"filterValue")
                && item->property("text").toString() == text)
                return item;
            for (QQuickItem *child : item->childItems()) {
                if (QQuickItem *hit = walk(child))
                    return hit;
            }
            return nullptr;
        };
        return walk(row);
    }

    // The cards the grid holds, by title id, in grid order.
    QList<qint64> cardIds(const shelltest::ShellWindow &window)
    {
        QList<std::pair<qreal, qint64>> cards;
        for (QQuickItem *card : window.findAll(QStringLiteral("categoryCard"))) {
            if (!card->isVisible() || !card->parentItem())
                continue;
            const Vod vod = card->property("vod").value<Vod>();
            const QPointF at = card->mapToItem(grid, QPointF(0, 0));
            cards.append({ at.y() * 10000 + at.x(), vod.id() });
        }
        std::sort(cards.begin(), cards.end());
        QList<qint64> ids;
        for (const auto &card : cards)
            ids.append(card.second);
        return ids;
    }

    // The category page's requests (the home shelves ask the same path for fewer titles).
    Json categoryBodies()
    {
        Json out = Json::array();
        for (const Json &body : server.requestBodies(kLibrary)) {
            if (json::integer(json::at(body, "limit")) == 18)
                out.push_back(body);
        }
        return out;
    }

    static QList<qint64> ids(const QList<Vod> &vods)
    {
        QList<qint64> out;
        for (const Vod &vod : vods)
            out.append(vod.id());
        return out;
    }

    // Waits until the page sent `count` library requests and shows what the last one loaded.
    Json awaitLibraryRequests(const shelltest::ShellWindow &window, int count)
    {
        EXPECT_TRUE(
            spinUntil([&] { return int(categoryBodies().size()) >= count && !browser->busy(); }));
        spinFor(100ms);
        const Json bodies = categoryBodies();
        EXPECT_EQ(int(bodies.size()), count);
        EXPECT_TRUE(spinUntil([&] { return cardIds(window) == ids(pc->categoryVods()); }))
            << "the grid shows what the state holds";
        return bodies.empty() ? Json::object() : bodies.back();
    }

    void wheel(QQuickWindow *window, QQuickItem *over, int steps)
    {
        const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
        for (int i = 0; i < steps; ++i) {
            QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Flickable reads the wheel's speed from the time between notches.
            m_wheelTime += 40;
            event.setTimestamp(m_wheelTime);
            QGuiApplication::sendEvent(window, &event);
            spinFor(40ms);
        }
    }

    quint64 m_wheelTime = 1000;
    ImmersivePcShellState *shell = nullptr;
    ImmCategoryBrowserState *browser = nullptr;
    QQuickItem *grid = nullptr;
};

TEST_F(ShellCategory, RailCategoryShowsItsTitlesAndFilterRows)
{
    auto window = openCategory(QStringLiteral("电影"));
    ASSERT_TRUE(browser && grid);
    EXPECT_EQ(window->find(QStringLiteral("pageTitle"))->property("text").toString(), "电影");
    EXPECT_FALSE(pc->categoryVods().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return cardIds(*window) == ids(pc->categoryVods()); }));
    EXPECT_EQ(window->find(QStringLiteral("titleCount"))->property("text").toString(),
        QString::number(pc->categoryVods().size()) + QStringLiteral(" 部"));

    // The rows come from the server's filter fields; the one holding only separators is left out.
    struct Row {
        const char *key;
        const char *label;
        QStringList chips;
    };
    const Row rows[] = {
        { "class", "类型", { "全部", "剧情", "喜剧", "动作", "悬疑", "科幻", "爱情", "战争" } },
        { "area", "地区", { "全部", "大陆", "香港", "台湾", "美国", "韩国", "日本" } },
        { "year", "年份", { "全部", "2025", "2024", "2023", "2022", "2021" } },
        { "lang", "语言", { "全部", "国语", "粤语", "英语", "韩语" } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        QQuickItem *item = window->find(QStringLiteral("filterRow_") + row.key);
        ASSERT_TRUE(item);
        EXPECT_EQ(chipTexts(item), row.chips);
        QQuickItem *label = nullptr;
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == u"filterLabel")
                label = child;
        }
        ASSERT_TRUE(label);
        EXPECT_EQ(label->property("text").toString(), QString::fromUtf8(row.label));
        EXPECT_TRUE(chip(item, QStringLiteral("全部"))->property("selected").toBool());
    }
    EXPECT_FALSE(window->find(QStringLiteral("filterRow_version")));
    EXPECT_FALSE(window->find(QStringLiteral("noFilterNote"))->isVisible());
    spinFor(600ms);
    window->screenshot(QStringLiteral("category-movies-1440x900"));

    // Collapsing hides the rows and keeps the titles.
    click(window->window(), window->find(QStringLiteral("filterToggle")));
    EXPECT_TRUE(spinUntil([&] { return !window->find(QStringLiteral("filterRow_area")); }));
    spinFor(400ms);
    window->screenshot(QStringLiteral("category-movies-collapsed"));
    click(window->window(), window->find(QStringLiteral("filterToggle")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("filterRow_area")); }));

    // A category the backend does not know (a rail name without a match) has no filter fields:
    // the note says so while the backend is there, and the recommended titles show.
    testsupport::runTask(pc->loadCategory(Json { { "id", 0 }, { "name", "片单" } }));
    EXPECT_TRUE(spinUntil([&] { return !window->find(QStringLiteral("filterRow_area")); }));
    EXPECT_EQ(window->find(QStringLiteral("pageTitle"))->property("text").toString(), "片单");
    EXPECT_TRUE(window->find(QStringLiteral("noFilterNote"))->isVisible());
    EXPECT_EQ(window->find(QStringLiteral("noFilterNote"))->property("text").toString(),
        "当前 CMS 分类没有配置筛选字段");
    EXPECT_EQ(ids(pc->categoryVods()), ids(pc->recommendVods()));
}

TEST_F(ShellCategory, AGridShorterThanItsViewAsksForTheNextPageItself)
{
    // Two rows of ten fill less than a 1920 x 1080 window: nothing could be scrolled, so the
    // grid fetches on until it fills its view or no page is left.
    auto window = openCategory(QStringLiteral("短剧"), QSize(1920, 1080));
    ASSERT_TRUE(browser && grid);
    EXPECT_EQ(grid->property("columns").toInt(), 10);
    ASSERT_TRUE(spinUntil([&] { return pc->categoryPage() == 2 && !pc->categoryLoadingMore(); }));
    EXPECT_EQ(pc->categoryVods().size(), 22);
    EXPECT_TRUE(spinUntil([&] { return grid->property("count").toInt() == 22; }));
    spinFor(300ms);
    int secondPage = 0;
    for (const Json &body : categoryBodies())
        secondPage += json::integer(body["page"]) == 2;
    EXPECT_EQ(secondPage, 1);
    window->screenshot(QStringLiteral("category-short-1920x1080"));
}

TEST_F(ShellCategory, AShortGridAsksOnceForAPageThatFails)
{
    auto window = openCategory(QStringLiteral("短剧"), QSize(1080, 680));
    ASSERT_TRUE(browser && grid);
    ASSERT_EQ(pc->categoryVods().size(), 18);
    const auto secondPages = [&] {
        int count = 0;
        for (const Json &body : categoryBodies())
            count += json::integer(body["page"]) == 2;
        return count;
    };
    // The window grows until the first page fits; the backend fails the second.
    server.injectFailure(kLibrary, testsupport::DevServer::Failure::Http500);
    window->window()->resize(1920, 1080);
    ASSERT_TRUE(spinUntil([&] { return secondPages() == 1; }));
    spinFor(1500ms);
    EXPECT_EQ(secondPages(), 1);
    EXPECT_EQ(pc->categoryPage(), 1);
    EXPECT_TRUE(pc->categoryHasMore());
    EXPECT_EQ(grid->property("count").toInt(), 18);

    // A choice starts the list again, and the grid asks again.
    server.clearFaults();
    click(window->window(), window->find(QStringLiteral("sort_hot")));
    ASSERT_TRUE(spinUntil([&] { return pc->categoryPage() == 2 && !pc->categoryLoadingMore(); }));
    EXPECT_EQ(secondPages(), 2);
    EXPECT_EQ(pc->categoryVods().size(), 22);
}

TEST_F(ShellCategory, FilterAndSortChoicesAreSentAndShown)
{
    // The smallest window the shell allows.
    auto window = openCategory(QStringLiteral("电影"), QSize(1080, 680));
    ASSERT_TRUE(browser && grid);
    ASSERT_EQ(categoryBodies().size(), 1u);
    const auto area = [&] { return window->find(QStringLiteral("filterRow_area")); };
    const auto year = [&] { return window->find(QStringLiteral("filterRow_year")); };
    spinFor(400ms);
    window->screenshot(QStringLiteral("category-movies-1080x680"));

    // While the filtered load runs the bar under the grid moves.
    server.injectLatency(kLibrary, 700);
    QPointer<QQuickItem> tapped = chip(area(), QStringLiteral("美国"));
    click(window->window(), tapped);
    ASSERT_TRUE(spinUntil([&] { return browser->applying(); }));
    EXPECT_TRUE(window->find(QStringLiteral("applyProgress"))->isVisible());
    spinFor(300ms);
    window->screenshot(QStringLiteral("category-applying"));
    Json body = awaitLibraryRequests(*window, 2);
    server.clearFaults();
    EXPECT_FALSE(window->find(QStringLiteral("applyProgress"))->isVisible());
    EXPECT_EQ(body["filter"], (Json { { "area", "美国" } }));
    EXPECT_EQ(body["sort"], "hot");
    EXPECT_EQ(body["page"], 1);
    ASSERT_FALSE(pc->categoryVods().isEmpty());
    for (const Vod &vod : pc->categoryVods())
        EXPECT_EQ(json::text(json::at(vod.map(), "vod_area")), "美国") << vod.name().toStdString();
    EXPECT_TRUE(chip(area(), QStringLiteral("美国"))->property("selected").toBool());
    EXPECT_FALSE(chip(area(), QStringLiteral("全部"))->property("selected").toBool());
    // The chip under the pointer is the one that was tapped, still lit by the hover. The suite's
    // windows share one display, and other tests' windows open over this one and take the
    // pointer away now and then: the pointer then comes back to the chip (a pixel off and back,
    // since a move to the very spot it is at is dropped) until it stays.
    EXPECT_EQ(chip(area(), QStringLiteral("美国")), tapped.data());
    const auto lit = [&] { return tapped && tapped->property("hovered").toBool(); };
    EXPECT_TRUE(spinUntil(
        [&] {
            if (lit() || !tapped)
                return lit();
            const QPoint centre
                = tapped->mapToScene(QPointF(tapped->width() / 2, tapped->height() / 2)).toPoint();
            QTest::mouseMove(window->window(), centre + QPoint(1, 0));
            QTest::mouseMove(window->window(), centre);
            return lit();
        },
        3s));

    click(window->window(), window->find(QStringLiteral("sort_latest")));
    body = awaitLibraryRequests(*window, 3);
    EXPECT_EQ(body["filter"], (Json { { "area", "美国" } }));
    EXPECT_EQ(body["sort"], "latest");
    EXPECT_TRUE(window->find(QStringLiteral("sort_latest"))->property("selected").toBool());
    EXPECT_FALSE(window->find(QStringLiteral("sort_hot"))->property("selected").toBool());
    spinFor(500ms);
    window->screenshot(QStringLiteral("category-filtered"));

    // No title of that region from that year: the empty text.
    click(window->window(), chip(year(), QStringLiteral("2024")));
    body = awaitLibraryRequests(*window, 4);
    EXPECT_EQ(body["filter"], (Json { { "area", "美国" }, { "year", "2024" } }));
    EXPECT_TRUE(pc->categoryVods().isEmpty());
    EXPECT_TRUE(window->find(QStringLiteral("emptyText"))->isVisible());
    EXPECT_EQ(
        window->find(QStringLiteral("emptyText"))->property("text").toString(), "该条件下暂无内容");
    spinFor(300ms);
    window->screenshot(QStringLiteral("category-empty"));

    // "全部" takes the key out of the request.
    click(window->window(), chip(year(), QStringLiteral("全部")));
    body = awaitLibraryRequests(*window, 5);
    EXPECT_EQ(body["filter"], (Json { { "area", "美国" } }));
    EXPECT_FALSE(window->find(QStringLiteral("emptyText"))->isVisible());

    // Another rail category starts again from "全部" and "最热".
    const int series = int(shell->railChannels().indexOf(QStringLiteral("电视剧")));
    click(window->window(), window->find(QStringLiteral("railEntry_") + QString::number(series)));
    body = awaitLibraryRequests(*window, 6);
    EXPECT_EQ(body["filter"], Json::object());
    EXPECT_EQ(body["sort"], "hot");
    EXPECT_TRUE(window->find(QStringLiteral("sort_hot"))->property("selected").toBool());
    EXPECT_EQ(window->find(QStringLiteral("pageTitle"))->property("text").toString(), "电视剧");
    EXPECT_TRUE(chip(area(), QStringLiteral("全部"))->property("selected").toBool());
}

TEST_F(ShellCategory, ScrollingToTheEndLoadsTheNextPageInPlace)
{
    auto window = openCategory(QStringLiteral("短剧"), QSize(1080, 680));
    ASSERT_TRUE(browser && grid);
    ASSERT_EQ(pc->categoryVods().size(), 18);
    ASSERT_TRUE(pc->categoryHasMore());
    spinFor(500ms);
    window->screenshot(QStringLiteral("category-short-1080x680"));

    // The next page takes a while: the spinner cell ends the grid meanwhile.
    server.injectLatency(kLibrary, 900);
    const QList<qint64> firstPage = ids(pc->categoryVods());
    for (int i = 0; i < 40 && !pc->categoryLoadingMore() && pc->categoryPage() == 1; ++i)
        wheel(window->window(), grid, 1);
    ASSERT_TRUE(pc->categoryLoadingMore())
        << "page " << pc->categoryPage() << " contentY " << grid->property("contentY").toReal();
    const qreal scrolledTo = grid->property("contentY").toReal();
    EXPECT_GT(scrolledTo, 50);
    for (int i = 0; i < 6; ++i)
        wheel(window->window(), grid, 1);
    ASSERT_TRUE(spinUntil([&] { return !visibleNamed(*window, "loadMoreSpinner").isEmpty(); }));
    EXPECT_EQ(grid->property("count").toInt(), 19);
    window->screenshot(QStringLiteral("category-loading-more"));

    ASSERT_TRUE(spinUntil([&] { return pc->categoryPage() == 2 && !pc->categoryLoadingMore(); }));
    server.clearFaults();
    spinFor(200ms);
    // One request for the second page, however many wheel steps asked; the grid stayed where
    // it was and shows the new titles after the first ones.
    const Json bodies = categoryBodies();
    int secondPage = 0;
    for (const Json &body : bodies)
        secondPage += json::integer(body["page"]) == 2;
    EXPECT_EQ(secondPage, 1);
    EXPECT_EQ(pc->categoryVods().size(), 22);
    EXPECT_EQ(ids(pc->categoryVods()).mid(0, 18), firstPage);
    EXPECT_EQ(grid->property("count").toInt(), 22);
    EXPECT_TRUE(visibleNamed(*window, "loadMoreSpinner").isEmpty());
    EXPECT_GE(grid->property("contentY").toReal(), scrolledTo - 1);
    EXPECT_FALSE(pc->categoryHasMore());

    // At the end with no more pages nothing more is asked.
    wheel(window->window(), grid, 20);
    spinFor(300ms);
    EXPECT_EQ(categoryBodies().size(), bodies.size());
    window->screenshot(QStringLiteral("category-short-end"));

    // Another sort from down there: its first page starts at the top, and its second waits
    // until the user scrolls for it.
    click(window->window(), window->find(QStringLiteral("sort_latest")));
    ASSERT_TRUE(spinUntil([&] { return pc->categorySort() == u"latest" && !browser->busy(); }));
    spinFor(500ms);
    const Json last = categoryBodies();
    ASSERT_EQ(last.size(), bodies.size() + 1);
    EXPECT_EQ(last.back()["page"], 1);
    EXPECT_EQ(last.back()["sort"], "latest");
    EXPECT_EQ(pc->categoryVods().size(), 18);
    EXPECT_TRUE(pc->categoryHasMore());
    EXPECT_LT(grid->property("contentY").toReal(), 1);
}

TEST_F(ShellCategory, PickerDialogPicksACategory)
{
    auto window = open();
    shell = shellState(*window);
    dismissStartupDialogs(shell);
    click(window->window(), window->find(QStringLiteral("filterButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("categoryChip_0")); }));
    const QList<Json> categories = pc->categories();
    ASSERT_GT(categories.size(), 3);
    for (int i = 0; i < categories.size(); ++i) {
        QQuickItem *chip = window->find(QStringLiteral("categoryChip_") + QString::number(i));
        ASSERT_TRUE(chip) << i;
        const QString name = imm::categoryName(categories[i]);
        EXPECT_EQ(
            chip->property("label").toString(), name.isEmpty() ? QStringLiteral("分类") : name);
    }
    EXPECT_EQ(window->find(QStringLiteral("dialogTitle"))->property("text").toString(), "选择分类");
    spinFor(400ms);
    window->screenshot(QStringLiteral("category-picker"));

    server.clearRequests();
    click(window->window(), window->find(QStringLiteral("categoryChip_2")));
    const QString name = imm::categoryName(categories[2]);
    ASSERT_TRUE(spinUntil([&] {
        return shell->page() == ImmPage::Category && !shell->categoryLoading()
            && window->find(QStringLiteral("categoryPage"));
    }));
    EXPECT_TRUE(spinUntil([&] { return shell->dialogs()->pending().empty(); }));
    EXPECT_EQ(shell->railChannels().at(shell->channelIndex()), name);
    EXPECT_EQ(window->find(QStringLiteral("pageTitle"))->property("text").toString(), name);
    const Json bodies = categoryBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["ptype"], categories[2]["type_id"]);

    // Opened again over the category page, the picker marks it; outside the dialog closes it.
    click(window->window(), window->find(QStringLiteral("filterButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("categoryChip_2")); }));
    EXPECT_TRUE(window->find(QStringLiteral("categoryChip_2"))->property("current").toBool());
    EXPECT_FALSE(window->find(QStringLiteral("categoryChip_1"))->property("current").toBool());
    QTest::mouseClick(window->window(), Qt::LeftButton, {}, QPoint(200, 860));
    EXPECT_TRUE(spinUntil([&] { return shell->dialogs()->pending().empty(); }));
    EXPECT_EQ(categoryBodies().size(), 1u);
}

// A category whose "name" is blank goes by its "type_name" in the rail, the picker and the
// heading alike, and the rail highlights the entry of whatever category the picker opened:
// none for a category without any name, never "首页" over a category page.
TEST_F(ShellCategory, PickerAndRailNameCategoriesAlikeAndTheHighlightFollows)
{
    server.setValues(QStringLiteral("home"),
        Json { { "categories",
            Json::array(
                { { { "type_id", 1 }, { "id", 1 }, { "name", "" }, { "type_name", "电影" } },
                    { { "type_id", 2 }, { "id", 2 }, { "name", "电视剧" } },
                    { { "type_id", 3 }, { "id", 3 }, { "name", "  " },
                        { "type_name", nullptr } } }) } });
    testsupport::runTask(pc->bootstrap());
    ASSERT_TRUE(pc->ready());
    auto window = open();
    shell = shellState(*window);
    dismissStartupDialogs(shell);
    EXPECT_EQ(shell->railChannels(), (QStringList { "首页", "电影", "电视剧", "会员中心" }));

    const auto pick = [&](int chip) {
        click(window->window(), window->find(QStringLiteral("filterButton")));
        EXPECT_TRUE(spinUntil([&] {
            // Laid out by its row, past the opening animation.
            QQuickItem *last = window->find(QStringLiteral("categoryChip_2"));
            return last && last->isVisible() && last->x() > 0
                && shell->dialogs()->newest(ImmDialog::Category);
        }));
        spinFor(250ms);
        QStringList labels;
        for (int i = 0; i < 3; ++i) {
            labels.append(window->find(QStringLiteral("categoryChip_") + QString::number(i))
                              ->property("label")
                              .toString());
        }
        EXPECT_EQ(labels, (QStringList { "电影", "电视剧", "分类" }));
        click(window->window(),
            window->find(QStringLiteral("categoryChip_") + QString::number(chip)));
        EXPECT_TRUE(spinUntil([&] {
            return shell->dialogs()->pending().empty() && shell->page() == ImmPage::Category
                && !shell->categoryLoading()
                && json::integer(json::at(pc->selectedCategory(), "id")) == chip + 1;
        }));
        // The dialog's chips are gone before the next one is looked for.
        EXPECT_TRUE(spinUntil([&] { return !window->find(QStringLiteral("categoryChip_0")); }));
        spinFor(300ms);
    };
    const auto highlighted = [&] {
        QList<int> current;
        for (int i = 0; i < 4; ++i) {
            QQuickItem *entry = window->find(QStringLiteral("railEntry_") + QString::number(i));
            if (entry && entry->property("current").toBool())
                current.append(i);
        }
        return current;
    };

    pick(0);
    EXPECT_EQ(shell->channelIndex(), 1);
    EXPECT_EQ(highlighted(), QList<int> { 1 });
    EXPECT_EQ(window->find(QStringLiteral("pageTitle"))->property("text").toString(), "电影");
    window->screenshot(QStringLiteral("category-blank-name"));

    pick(2);
    EXPECT_EQ(highlighted(), QList<int> {});
    EXPECT_EQ(window->find(QStringLiteral("pageTitle"))->property("text").toString(), "片库");
}

} // namespace
