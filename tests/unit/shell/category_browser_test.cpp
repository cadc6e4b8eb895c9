// The category page's rules and its own state, without a window. The state runs over a real
// PcState without a backend (its category loads filter the recommended titles locally); the
// filtered load it sends can be held open to show what happens meanwhile.

#include "shell/category_browser_state.h"
#include "shell/category_cells.h"
#include "shell/category_rules.h"
#include "state/pc_state.h"
#include "state/preferences_store.h"
#include "support/offline_state.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace imm::category;
using testsupport::runTask;
using testsupport::spinUntil;

Json item(const char *text)
{
    return Json::parse(text);
}

// Each row pairs one raw filter item with the exact list expected from it. Together they fix the
// lookup order "values", then "value", then "options", where null lets the search go on but an
// empty string ends it with no values.
TEST(CategoryRules, FilterValues)
{
    struct Case {
        const char *name;
        const char *item;
        QStringList values;
    };
    const Case cases[] = {
        { "one text, every separator in turn",
            R"({"name":"area","values":"大陆,香港，台湾|美国、韩国/日本"})",
            { "大陆", "香港", "台湾", "美国", "韩国", "日本" } },
        { "pieces trimmed, blanks between separators dropped",
            R"({"values":"  喜剧 / ,, 动作 |　悬疑　"})", { "喜剧", "动作", "悬疑" } },
        { "a list: numbers as text, blanks and nulls dropped",
            R"({"values":[" 2025 ",2024,""," ",null,2023,"2022"]})",
            { "2025", "2024", "2023", "2022" } },
        { "a list keeps its own separators", R"({"values":["美国/英国","日本"]})",
            { "美国/英国", "日本" } },
        { "a single number", R"({"values":2025})", { "2025" } },
        { "\"value\" when \"values\" is missing", R"({"value":"国语/粤语"})", { "国语", "粤语" } },
        { "\"options\" last", R"({"options":["连载","完结"]})", { "连载", "完结" } },
        { "a null \"values\" counts as missing", R"({"values":null,"value":"甲"})", { "甲" } },
        { "the first present one decides, even when empty", R"({"values":"","value":"甲"})", {} },
        { "only separators and blanks", R"({"values":" , |、/ ， "})", {} },
        { "nothing at all", R"({"name":"year"})", {} },
    };
    // Both sides are compared as whole ordered lists, so a value that is duplicated, reordered or
    // left untrimmed fails the row named by the trace.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filterValues(item(c.item)), c.values);
    }
}

TEST(CategoryRules, FilterItemsKeepOnlyMapsWithValues)
{
    // Of these eight entries only the first and the sixth survive. The others are not objects, or
    // are objects whose values come out empty, such as " , | ", which is nothing but separators
    // and blanks.
    const Json category = item(R"({"filterItems":[
        {"name":"class","values":"剧情,喜剧"},
        "area",
        42,
        {"name":"version","values":" , | "},
        {"name":"remarks","values":""},
        {"code":"lang","options":"国语/粤语"},
        {"name":"year"},
        [{"name":"nested","values":"x"}]
    ]})");
    const QList<Json> items = filterItems(category);
    // The size is asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(filterKey(items[0]), "class");
    EXPECT_EQ(filterKey(items[1]), "lang");

    // "filterItems" has to be an array. The last text holds an object that would be a good entry
    // inside a list, yet on its own it yields no rows.
    for (const char *text : { R"({})", R"({"filterItems":null})", R"({"filterItems":"class"})",
             R"({"filterItems":{"name":"class","values":"a"}})" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(filterItems(item(text)).isEmpty());
    }
}

TEST(CategoryRules, FilterLabels)
{
    // Keys match exactly, with or without the "vod_" prefix. A key outside the table, including
    // "Area" with its capital, is its own label, and only the empty key gets the generic one.
    const std::pair<const char *, const char *> cases[] = {
        { "class", "类型" },
        { "vod_class", "类型" },
        { "area", "地区" },
        { "vod_area", "地区" },
        { "lang", "语言" },
        { "vod_lang", "语言" },
        { "year", "年份" },
        { "vod_year", "年份" },
        { "state", "状态" },
        { "vod_state", "状态" },
        { "version", "版本" },
        { "vod_version", "版本" },
        { "charge", "资费" },
        { "remarks", "资费" },
        { "vod_remarks", "资费" },
        { "actor", "主演" },
        { "star", "主演" },
        { "vod_actor", "主演" },
        { "director", "导演" },
        { "vod_director", "导演" },
        { "mood", "mood" },
        { "Area", "Area" },
        { "", "筛选" },
    };
    for (const auto &[key, label] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(filterLabel(QString::fromUtf8(key)), QString::fromUtf8(label));
    }
}

TEST(CategoryRules, FilterRowReadsKeyLabelValuesAndChoice)
{
    // The current choices are keyed by filter key, so a row finds its selection only through the
    // key that filterRow settles on.
    const Json filters = item(R"({"area":"香港","lang":"粤语"})");
    struct Case {
        const char *item;
        QString key, label, selected;
        QStringList values;
    };
    // " area " has to be trimmed before the lookup, or 香港 would not be found. In the third row
    // "name" wins over "code": the key is year, which has no choice, so the 粤语 stored under lang
    // must not show up.
    const Case cases[] = {
        { R"({"name":" area ","values":"大陆/香港"})", "area", "地区", "香港", { "大陆", "香港" } },
        { R"({"code":"lang","options":"国语/粤语"})", "lang", "语言", "粤语", { "国语", "粤语" } },
        { R"({"name":"year","code":"lang","values":"2025"})", "year", "年份", "", { "2025" } },
        { R"({"name":"mood","values":"轻松"})", "mood", "mood", "", { "轻松" } },
        { R"({"values":"甲/乙"})", "", "筛选", "", { "甲", "乙" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const FilterRow row = filterRow(item(c.item), filters);
        EXPECT_EQ(row.key, c.key);
        EXPECT_EQ(row.label, c.label);
        EXPECT_EQ(row.values, c.values);
        EXPECT_EQ(row.selected, c.selected);
    }
}

TEST(CategoryRules, SortTitleColumnsAndPaging)
{
    // The order counts as well as the content: the first entry, "hot", is also the sort the
    // browser tests below expect after a plain category load.
    ASSERT_EQ(sortChoices().size(), 3);
    EXPECT_EQ(sortChoices()[0].label, "最热");
    EXPECT_EQ(sortChoices()[0].value, "hot");
    EXPECT_EQ(sortChoices()[1].label, "最新上架");
    EXPECT_EQ(sortChoices()[1].value, "latest");
    EXPECT_EQ(sortChoices()[2].label, "高好评");
    EXPECT_EQ(sortChoices()[2].value, "score");

    // The name is used first, then "type_name", then a fixed text. A name of only blanks counts as
    // absent, as the second case shows.
    EXPECT_EQ(title(item(R"({"name":"电影","type_name":"影片"})")), "电影");
    EXPECT_EQ(title(item(R"({"name":" ","type_name":"影片"})")), "影片");
    EXPECT_EQ(title(item(R"({"id":3})")), "片库");

    // The widths sit on both sides of the steps. They fit one column for each full 170 units and
    // never fewer than four: 849 still gives 4, 850 gives 5, 1230 gives 7, and a width of 0 gives
    // 4.
    for (const auto &[width, columns] : std::initializer_list<std::pair<double, int>> { { 0, 4 },
             { 300, 4 }, { 679, 4 }, { 849, 4 }, { 850, 5 }, { 1230, 7 }, { 1700, 10 } }) {
        SCOPED_TRACE(width);
        EXPECT_EQ(gridColumns(width), columns);
    }

    struct Paging {
        double below;
        bool hasMore, loadingMore, wants;
    };
    // The distance left below must be under 600, so 599 asks for more and 600 does not; a negative
    // distance also asks. Near the end, having nothing more to load or a load already running each
    // prevents it.
    for (const Paging &p : { Paging { 599, true, false, true }, Paging { -40, true, false, true },
             Paging { 600, true, false, false }, Paging { 100, false, false, false },
             Paging { 100, true, true, false } }) {
        SCOPED_TRACE(p.below);
        EXPECT_EQ(wantsMore(p.below, p.hasMore, p.loadingMore), p.wants);
    }
}

// A load the test lets finish when it wants.
struct Gate {
    // Stays true once released, so a later wait on the same gate goes straight through without
    // suspending.
    bool open = false;
    // Holds one handle and does not own it: a second coroutine waiting on the same closed gate
    // would replace the first, which would then never be resumed.
    std::coroutine_handle<> waiter;
    // The awaiter refers to the gate: an awaited object may be copied on its way.
    struct Awaiter {
        Gate *gate;
        bool await_ready() const noexcept { return gate->open; }
        // Returning void keeps the coroutine suspended and hands control back to whoever started
        // or resumed it, which lets a test look at the browser in the middle of a load.
        void await_suspend(std::coroutine_handle<> handle) noexcept { gate->waiter = handle; }
        void await_resume() const noexcept { }
    };
    Awaiter wait() { return Awaiter { this }; }
    void release()
    {
        // Opening comes before resuming, and the handle is cleared before it is used, so a second
        // release finds nothing to resume. The resumed coroutine runs inside this call, which is
        // why tests can check results on the next line.
        open = true;
        if (auto handle = std::exchange(waiter, nullptr))
            handle.resume();
    }
};

// One record per load the browser asked for, in order. The gate is shared with the suspended
// coroutine, so it keeps its address when the vector grows.
struct SentLoad {
    Json filters;
    QString sort;
    std::shared_ptr<Gate> gate;
};

class CategoryBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc = testsupport::offlineState(dir.path(), options);
        // The two titles differ in area, so filtering by 香港 leaves only 11, filtering by 大陆 leaves
        // only 12, and no filter leaves both.
        pc->applyHome(
            Json { { "recommend", Json::parse(R"([{"vod_id":11,"vod_name":"甲","vod_area":"香港"},
                                         {"vod_id":12,"vod_name":"乙","vod_area":"大陆"}])") },
                { "categories", Json::array({ movies, series }) } });
    }

    // Every apply is recorded and held open until the test releases it; then it loads.
    void holdLoads()
    {
        browser.setApplyAction([this](Json filters, QString sort) {
            return heldLoad(this, std::move(filters), std::move(sort));
        });
    }
    // A static function with parameters keeps the pointer, filters and sort in the coroutine's own
    // frame. A capturing lambda written as a coroutine would reach them through the closure
    // object, which would then have to outlive every suspension.
    static QCoro::Task<> heldLoad(CategoryBrowser *test, Json filters, QString sort)
    {
        auto gate = std::make_shared<Gate>();
        // Recorded before the first suspension, so a test sees the request as soon as the
        // browser's call returns. The arguments are copied because the load below still needs
        // them.
        test->sent.push_back({ filters, sort, gate });
        co_await gate->wait();
        // Read only after the gate opens and cleared at once, so exactly one load fails and the
        // following one goes through.
        if (test->failNext) {
            test->failNext = false;
            throw std::runtime_error("load failed");
        }
        // The category is read when the gate is released, not when the load was requested.
        co_await test->pc->loadCategory(test->pc->selectedCategory(), filters, sort);
    }

    const Json movies = Json::parse(R"({"id":1,"type_id":1,"name":"电影","filterItems":[
        {"name":"area","values":"大陆,香港"},{"name":"year","values":[2025,2024]}]})");
    // Has no "filterItems", so switching to it must empty the filter rows.
    const Json series = Json::parse(R"({"id":2,"type_id":2,"name":"电视剧"})");

    QTemporaryDir dir;
    PreferencesStore::Options options;
    std::unique_ptr<PcState> pc;
    // Declared after pc and therefore destroyed before it, so the state handed to setPcState
    // outlives the browser.
    ImmCategoryBrowserState browser;
    std::vector<SentLoad> sent;
    bool failNext = false;
};

TEST_F(CategoryBrowser, StartsFromTheStateAndFollowsAChangeOfCategory)
{
    // Loaded before the browser is attached, so the browser has to pick up filters, sort and
    // titles from the state as it stands, without a change signal to prompt it.
    runTask(pc->loadCategory(movies, Json { { "area", "香港" } }, QStringLiteral("score")));
    browser.setPcState(pc.get());
    EXPECT_EQ(browser.title(), "电影");
    EXPECT_EQ(browser.filters(), (Json { { "area", "香港" } }));
    EXPECT_EQ(browser.sort(), "score");
    ASSERT_EQ(browser.filterRows().size(), 2);
    EXPECT_EQ(browser.filterRows()[0].selected, "香港");
    EXPECT_EQ(browser.filterRows()[1].values, (QStringList { "2025", "2024" }));
    EXPECT_EQ(browser.countText(), "1 部");
    EXPECT_TRUE(browser.filtersExpanded());

    // The panel stays collapsed across categories; filters and sort go back to the defaults.
    browser.toggleFilters();
    runTask(pc->loadCategory(series));
    EXPECT_EQ(browser.title(), "电视剧");
    EXPECT_EQ(browser.filters(), Json::object());
    EXPECT_EQ(browser.sort(), "hot");
    EXPECT_FALSE(browser.filtersExpanded());
    EXPECT_TRUE(browser.filterRows().isEmpty());
    // Without a backend the note about missing filter fields stays away.
    EXPECT_FALSE(browser.showNoFilterNote());
    // The load carries no filters, so both recommended titles are counted, against one under 香港
    // above.
    EXPECT_EQ(browser.countText(), "2 部");
}

TEST_F(CategoryBrowser, TheSameCategoryLoadedAgainFromOutsideShowsItsChoices)
{
    runTask(pc->loadCategory(movies));
    browser.setPcState(pc.get());
    // No held action is installed here, so the browser's own load runs, and it has finished by the
    // time the next line reads the state.
    browser.chooseFilter(QStringLiteral("area"), QStringLiteral("香港"));
    ASSERT_EQ(pc->categoryFilters(), (Json { { "area", "香港" } }));
    // The rail or the picker loads the same category with the defaults.
    runTask(pc->loadCategory(movies));
    EXPECT_EQ(browser.filters(), Json::object());
    EXPECT_EQ(browser.sort(), "hot");
}

TEST_F(CategoryBrowser, ChoicesSendTheirFiltersAndSort)
{
    runTask(pc->loadCategory(movies));
    browser.setPcState(pc.get());
    holdLoads();
    struct Step {
        const char *tap;
        std::function<void()> run;
        Json filters;
        QString sort;
    };
    // The steps build on each other and must stay in this order: each expected set of filters is
    // the previous one with a single tap applied. The two repeats show that, with nothing running,
    // choosing the same thing again still sends a load.
    const Step steps[] = {
        { "a value", [&] { browser.chooseFilter("area", "香港"); }, Json { { "area", "香港" } },
            "hot" },
        { "a second row", [&] { browser.chooseFilter("year", "2024"); },
            Json { { "area", "香港" }, { "year", "2024" } }, "hot" },
        { "a sort", [&] { browser.chooseSort("latest"); },
            Json { { "area", "香港" }, { "year", "2024" } }, "latest" },
        { "the chosen sort again applies again", [&] { browser.chooseSort("latest"); },
            Json { { "area", "香港" }, { "year", "2024" } }, "latest" },
        { "全部 removes the key", [&] { browser.chooseFilter("area", ""); },
            Json { { "year", "2024" } }, "latest" },
        { "the chosen value again applies again", [&] { browser.chooseFilter("year", "2024"); },
            Json { { "year", "2024" } }, "latest" },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.tap);
        const size_t before = sent.size();
        step.run();
        // Exactly one load per tap; the assertion also guards the uses of sent.back() below.
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_TRUE(browser.applying());
        EXPECT_TRUE(browser.busy());
        EXPECT_EQ(sent.back().filters, step.filters);
        EXPECT_EQ(sent.back().sort, step.sort);
        sent.back().gate->release();
        EXPECT_FALSE(browser.applying());
        EXPECT_EQ(pc->categoryFilters(), step.filters);
        EXPECT_EQ(pc->categorySort(), step.sort);
        // The state's own notification of the load leaves the choices as they were.
        EXPECT_EQ(browser.filters(), step.filters);
    }
    EXPECT_EQ(browser.filters(), (Json { { "year", "2024" } }));
}

TEST_F(CategoryBrowser, ChoicesDuringALoadAreSentOnceItEnds)
{
    runTask(pc->loadCategory(movies));
    browser.setPcState(pc.get());
    holdLoads();
    browser.chooseFilter("area", "香港");
    ASSERT_EQ(sent.size(), 1u);
    // Two more taps while the first load runs: both show, neither is sent yet.
    browser.chooseFilter("area", "大陆");
    browser.chooseSort("score");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(browser.filters(), (Json { { "area", "大陆" } }));
    EXPECT_EQ(browser.sort(), "score");
    ASSERT_EQ(browser.filterRows()[0].selected, "大陆");

    // The first load's result does not take the newer highlight away; the latest choices follow.
    sent[0].gate->release();
    // The second load is sent from inside the release of the first. The two taps made meanwhile
    // are merged into one request carrying the latest filters and sort.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(browser.filters(), (Json { { "area", "大陆" } }));
    EXPECT_EQ(sent[1].filters, (Json { { "area", "大陆" } }));
    EXPECT_EQ(sent[1].sort, "score");
    EXPECT_TRUE(browser.applying());
    sent[1].gate->release();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_FALSE(browser.applying());
    EXPECT_EQ(pc->categoryFilters(), (Json { { "area", "大陆" } }));
    // The final list comes from the second load: 12 is the title whose area is 大陆, while the first
    // load would have left 11.
    ASSERT_EQ(pc->categoryVods().size(), 1);
    EXPECT_EQ(pc->categoryVods()[0].id(), 12);

    // Choosing back, meanwhile, what is on its way sends nothing more.
    browser.chooseFilter("area", "香港");
    browser.chooseFilter("area", "");
    browser.chooseFilter("area", "香港");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].filters, (Json { { "area", "香港" } }));
    // When this load ends, the wanted filters are again the ones it was sent with, so no fourth
    // load follows even though two taps came in between.
    sent[2].gate->release();
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_FALSE(browser.applying());
}

TEST_F(CategoryBrowser, AFailedLoadEndsApplyingAndReachesTheCaller)
{
    runTask(pc->loadCategory(movies));
    browser.setPcState(pc.get());
    holdLoads();
    failNext = true;
    // The task is kept because it carries the failure: the exception thrown inside the held load
    // surfaces only when the task is run to its end below.
    auto task = browser.apply();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(browser.applying());
    sent[0].gate->release();
    EXPECT_THROW(runTask(std::move(task)), std::runtime_error);
    EXPECT_FALSE(browser.applying());
    EXPECT_FALSE(browser.busy());
    // The next choice is sent as usual (and let through, so no load is left waiting at the end).
    browser.chooseSort("score");
    ASSERT_EQ(sent.size(), 2u);
    sent[1].gate->release();
    EXPECT_TRUE(spinUntil([&] { return !browser.busy(); }));
}

TEST_F(CategoryBrowser, NotifiesOnlyWhenWhatItShowsChanges)
{
    runTask(pc->loadCategory(movies));
    browser.setPcState(pc.get());
    // Created after the browser is attached, so signals from attaching are not counted.
    QSignalSpy changes(&browser, &ImmCategoryBrowserState::changed);
    runTask(pc->reloadLoved());
    // The state announces a change although nothing on the category page differs, and the browser
    // must not pass it on.
    emit pc->changed();
    EXPECT_EQ(changes.count(), 0);
    browser.toggleFilters();
    EXPECT_EQ(changes.count(), 1);
}

TEST(CategoryCells, TitlesAppendAsInsertedRowsAndTheSpinnerCellFollowsThem)
{
    VodListModel titles;
    ImmCategoryCells cells;
    cells.setSource(&titles);
    // The spies start after setSource, so whatever attaching the empty source emits stays out of
    // the counts.
    QSignalSpy resets(&cells, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&cells, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&cells, &QAbstractItemModel::rowsRemoved);
    // Builds titles with consecutive ids from the given first one, so an id tells which row it
    // should be in.
    const auto page = [](qint64 first, int count) {
        QList<Vod> vods;
        for (int i = 0; i < count; ++i)
            vods.append(Vod(Json { { "vod_id", first + i }, { "vod_name", "片" } }));
        return vods;
    };
    const auto spinnerAt = [&](int row) {
        return cells.data(cells.index(row), ImmCategoryCells::SpinnerRole).toBool();
    };

    // Replacing the whole list is the one step here that resets the model; the count is checked
    // again at the end.
    titles.replace(page(1, 3));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(cells.rowCount(), 3);

    cells.setSpinner(true);
    ASSERT_EQ(cells.rowCount(), 4);
    ASSERT_EQ(inserts.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. With three titles in rows
    // 0 to 2, the spinner cell arrives as row 3.
    EXPECT_EQ(inserts.last().at(1).toInt(), 3);
    EXPECT_TRUE(spinnerAt(3));
    EXPECT_FALSE(spinnerAt(2));

    // The next page comes in before the spinner goes: its rows sit before the spinner cell.
    titles.append(page(4, 2));
    ASSERT_EQ(inserts.count(), 2);
    // Titles 4 and 5 take rows 3 and 4, which pushes the spinner cell from row 3 to row 5. Row 4
    // therefore answers with id 5.
    EXPECT_EQ(inserts.last().at(1).toInt(), 3);
    EXPECT_EQ(inserts.last().at(2).toInt(), 4);
    EXPECT_EQ(cells.rowCount(), 6);
    EXPECT_EQ(cells.data(cells.index(4), VodListModel::IdRole).toLongLong(), 5);
    EXPECT_TRUE(spinnerAt(5));

    cells.setSpinner(false);
    ASSERT_EQ(removes.count(), 1);
    EXPECT_EQ(removes.last().at(1).toInt(), 5);
    EXPECT_EQ(cells.rowCount(), 5);
    // Still the single reset from the replace: appending titles and switching the spinner went
    // through row inserts and removals, so a view can keep its existing cells.
    EXPECT_EQ(resets.count(), 1);
    // Delegates reach roles by these names, so renaming one would break them without a compile
    // error.
    EXPECT_TRUE(cells.roleNames().values().contains("vod"));
    EXPECT_TRUE(cells.roleNames().values().contains("spinner"));
}

} // namespace
