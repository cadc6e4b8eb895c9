#include "shell/category_browser_state.h"

#include "backend/json_variant.h"
#include "core/detach.h"
#include "shell/immersive_pc_shell_state.h"
#include "shell/shell_texts.h"

#include <QPointer>

#include <exception>
#include <map>

namespace {

// Filters compared as sets of entries: removing a key and choosing it again changes the order
// of the map, not the choice.
std::map<std::string, QString> entries(const Json &filters)
{
    std::map<std::string, QString> out;
    if (filters.is_object()) {
        for (auto it = filters.begin(); it != filters.end(); ++it)
            out.emplace(it.key(), json::text(it.value()));
    }
    return out;
}

bool sameChoices(
    const Json &filtersA, const QString &sortA, const Json &filtersB, const QString &sortB)
{
    return sortA == sortB && entries(filtersA) == entries(filtersB);
}

QString categoryKey(const Json &category)
{
    return json::text(json::either(category, "id", "type_id"));
}

} // namespace

ImmCategoryBrowserState::ImmCategoryBrowserState(QObject *parent)
    : QObject(parent), m_cells(new ImmCategoryCells(this))
{
}

ImmCategoryBrowserState::~ImmCategoryBrowserState() = default;

void ImmCategoryBrowserState::setPcState(PcState *state)
{
    if (state == m_pc)
        return;
    disconnect(m_pcConnection);
    m_pc = state;
    m_synced = false;
    m_cells->setSource(state ? state->categoryVodsModel() : nullptr);
    if (state)
        m_pcConnection = connect(state, &PcState::changed, this, &ImmCategoryBrowserState::sync);
    sync();
    emit changed();
}

void ImmCategoryBrowserState::setShell(ImmersivePcShellState *shell)
{
    if (shell == m_shell)
        return;
    disconnect(m_shellConnection);
    m_shell = shell;
    if (shell)
        m_shellConnection
            = connect(shell, &ImmersivePcShellState::changed, this, &ImmCategoryBrowserState::sync);
    sync();
    emit changed();
}

void ImmCategoryBrowserState::adoptStateChoices()
{
    m_filters = m_pc->categoryFilters().is_object() ? m_pc->categoryFilters() : Json::object();
    m_sort = m_pc->categorySort().isEmpty() ? imm::category::kDefaultSort : m_pc->categorySort();
    m_knownFilters = m_filters;
    m_knownSort = m_sort;
    m_filledList.clear();
}

void ImmCategoryBrowserState::sync()
{
    if (m_pc) {
        const Json &category = m_pc->selectedCategory();
        const QString key = categoryKey(category);
        const bool newCategory = !m_synced || key != m_categoryKey;
        // A load this page did not send (the rail, the picker, the same category chosen again)
        // put its own choices in place; the page shows those rather than stale highlights.
        const bool otherLoad = !m_applying
            && !sameChoices(
                m_pc->categoryFilters(), m_pc->categorySort(), m_knownFilters, m_knownSort);
        if (newCategory || otherLoad)
            adoptStateChoices();
        m_category = category.is_object() ? category : Json::object();
        m_categoryKey = key;
        m_synced = true;
    }
    m_cells->setSpinner(loadingMore());
    const QByteArray now = signature();
    if (now != m_shown) {
        m_shown = now;
        emit changed();
    }
}

QByteArray ImmCategoryBrowserState::signature() const
{
    Json s = Json::array({ m_category, m_filters, m_sort.toStdString(), m_filtersExpanded,
        m_applying, busy(), loadedCount(), hasMore(), loadingMore(), m_pc && m_pc->ready() });
    return json::dumpUtf8(s);
}

QList<imm::category::FilterRow> ImmCategoryBrowserState::filterRows() const
{
    QList<imm::category::FilterRow> rows;
    for (const Json &item : imm::category::filterItems(m_category))
        rows.append(imm::category::filterRow(item, m_filters));
    return rows;
}

bool ImmCategoryBrowserState::showNoFilterNote() const
{
    return m_pc && m_pc->ready() && imm::category::filterItems(m_category).isEmpty();
}

bool ImmCategoryBrowserState::busy() const
{
    return m_applying || (m_shell && m_shell->categoryLoading());
}

int ImmCategoryBrowserState::loadedCount() const
{
    return m_pc ? int(m_pc->categoryVods().size()) : 0;
}

QString ImmCategoryBrowserState::countText() const
{
    return QString::number(loadedCount()) + imm::texts::kTitleCountSuffix;
}

void ImmCategoryBrowserState::chooseFilter(const QString &key, const QString &value)
{
    if (!m_filters.is_object())
        m_filters = Json::object();
    if (value.isEmpty())
        m_filters.erase(key.toStdString());
    else
        m_filters[key.toStdString()] = value.toStdString();
    sync();
    core::detach(apply());
}

void ImmCategoryBrowserState::chooseSort(const QString &value)
{
    m_sort = value;
    sync();
    core::detach(apply());
}

void ImmCategoryBrowserState::toggleFilters()
{
    m_filtersExpanded = !m_filtersExpanded;
    sync();
}

QCoro::Task<> ImmCategoryBrowserState::apply()
{
    if (m_applying || !m_pc)
        co_return;
    QPointer guard(this);
    const Json filters = m_filters;
    const QString sort = m_sort;
    const QString key = m_categoryKey;
    m_applying = true;
    // A new first page: a grid it does not fill asks for the next one again.
    m_filledList.clear();
    QCoro::Task<> load = m_applyAction
        ? m_applyAction(filters, sort)
        : m_pc->loadCategory(m_pc->selectedCategory(), filters, sort);
    // The state holds these choices now (or once the action loads); its notifications are
    // those of this page's own load.
    m_knownFilters = filters;
    m_knownSort = sort;
    sync();

    std::exception_ptr failure;
    try {
        co_await load;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    m_applying = false;
    sync();
    // Choices made while the load ran were shown but not sent; the titles must not stay those
    // of an older choice under a newer highlight.
    if (m_categoryKey == key && !sameChoices(m_filters, m_sort, filters, sort))
        co_await apply();
    if (failure)
        std::rethrow_exception(failure);
}

void ImmCategoryBrowserState::scrolled(qreal extentBelow)
{
    if (imm::category::wantsMore(extentBelow, hasMore(), loadingMore()))
        loadMore();
}

void ImmCategoryBrowserState::contentResized(qreal contentHeight, qreal viewHeight)
{
    if (!(viewHeight > 0) || loadedCount() == 0 || contentHeight > viewHeight)
        return;
    if (!imm::category::wantsMore(contentHeight - viewHeight, hasMore(), loadingMore()))
        return;
    // Once per list: a page that failed leaves the list as it was and the next page still
    // promised, and asking again at once would repeat the failing request without end. The
    // user's scrolling, another choice or a grown list asks again.
    const QByteArray list = json::dumpUtf8(Json::array(
        { m_categoryKey.toStdString(), m_filters, m_sort.toStdString(), loadedCount() }));
    if (list == m_filledList)
        return;
    m_filledList = list;
    loadMore();
}

void ImmCategoryBrowserState::loadMore()
{
    if (m_pc)
        core::detach(m_pc->loadMoreCategory());
}

QVariantMap ImmCategoryBrowserState::qmlCategory() const
{
    return json::toVariant(m_category).toMap();
}

QVariantList ImmCategoryBrowserState::qmlFilterRows() const
{
    QVariantList rows;
    for (const auto &row : filterRows()) {
        QVariantMap map;
        map.insert(QStringLiteral("key"), row.key);
        map.insert(QStringLiteral("label"), row.label);
        map.insert(QStringLiteral("values"), row.values);
        map.insert(QStringLiteral("selected"), row.selected);
        rows.append(map);
    }
    return rows;
}

QVariantMap ImmCategoryBrowserState::qmlFilters() const
{
    return json::toVariant(m_filters).toMap();
}

QVariantList ImmCategoryBrowserState::qmlSortChoices() const
{
    QVariantList choices;
    for (const auto &choice : imm::category::sortChoices()) {
        QVariantMap map;
        map.insert(QStringLiteral("label"), choice.label);
        map.insert(QStringLiteral("value"), choice.value);
        choices.append(map);
    }
    return choices;
}
