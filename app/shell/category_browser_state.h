#pragma once

// The category page's own state: the user's pending filter and sort choices, whether the filter
// panel is open, and the filtered load that runs. Everything else (the category, its titles,
// the paging flags) it reads from the PcState, and it follows that state's filters and sort
// whenever a load the page did not send put others in place (another category, the same one
// chosen again). Tests drive it without a window.

#include "core/json.h"
#include "shell/category_cells.h"
#include "shell/category_rules.h"
#include "shell/immersive_pc_shell_state.h"
#include "state/pc_state.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>

class ImmCategoryBrowserState : public QObject {
    Q_OBJECT
    Q_PROPERTY(PcState *pcState READ pcState WRITE setPcState NOTIFY changed)
    // The shell's notifications tell of a category load it started before PcState notifies.
    Q_PROPERTY(ImmersivePcShellState *shell READ shell WRITE setShell NOTIFY changed)
    Q_PROPERTY(QVariantMap category READ qmlCategory NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList filterRows READ qmlFilterRows NOTIFY changed)
    Q_PROPERTY(bool showNoFilterNote READ showNoFilterNote NOTIFY changed)
    Q_PROPERTY(QVariantMap filters READ qmlFilters NOTIFY changed)
    Q_PROPERTY(QString sort READ sort NOTIFY changed)
    Q_PROPERTY(QVariantList sortChoices READ qmlSortChoices CONSTANT)
    Q_PROPERTY(bool filtersExpanded READ filtersExpanded NOTIFY changed)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    // A filtered load or a category load of the shell runs.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(ImmCategoryCells *cells READ cells CONSTANT)

public:
    // Loads the current category with these filters and sort.
    using ApplyAction = std::function<QCoro::Task<>(Json filters, QString sort)>;

    explicit ImmCategoryBrowserState(QObject *parent = nullptr);
    ~ImmCategoryBrowserState() override;

    PcState *pcState() const { return m_pc; }
    // The page starts from the state's current filters and sort.
    void setPcState(PcState *state);
    ImmersivePcShellState *shell() const { return m_shell; }
    void setShell(ImmersivePcShellState *shell);
    // Replaces PcState::loadCategory of the current category (tests hold a load open).
    void setApplyAction(ApplyAction action) { m_applyAction = std::move(action); }

    const Json &category() const { return m_category; }
    QString title() const { return imm::category::title(m_category); }
    QList<imm::category::FilterRow> filterRows() const;
    bool showNoFilterNote() const;
    // Chosen value per filter key; a key without an entry means "全部".
    const Json &filters() const { return m_filters; }
    QString sort() const { return m_sort; }
    bool filtersExpanded() const { return m_filtersExpanded; }
    bool applying() const { return m_applying; }
    bool busy() const;
    int loadedCount() const;
    QString countText() const;
    bool hasMore() const { return m_pc && m_pc->categoryHasMore(); }
    bool loadingMore() const { return m_pc && m_pc->categoryLoadingMore(); }
    ImmCategoryCells *cells() const { return m_cells; }

    // A tap on a filter value ("" for "全部", which removes the key) or a sort choice: the
    // choice shows at once and is sent, also when it was already chosen. While a load runs,
    // the latest choices are sent once it ends.
    void chooseFilter(const QString &key, const QString &value);
    void chooseSort(const QString &value);
    QCoro::Task<> apply();
    Q_INVOKABLE void toggleFilters();

    // The grid scrolled (or overscrolled) with `extentBelow` pixels left below the visible
    // part: asks for the next page when it is near and one exists, and none is on its way.
    Q_INVOKABLE void scrolled(qreal extentBelow);
    // The grid's content changed size: a grid that does not fill its view cannot scroll, so it
    // asks for the next page by itself.
    Q_INVOKABLE void contentResized(qreal contentHeight, qreal viewHeight);
    Q_INVOKABLE int columns(qreal width) const { return imm::category::gridColumns(width); }
    Q_INVOKABLE qreal cellRatio() const { return imm::category::kCellRatio; }

    // --- QML entry points: never throw ---
    Q_INVOKABLE void startChooseFilter(const QString &key, const QString &value)
    {
        chooseFilter(key, value);
    }
    Q_INVOKABLE void startChooseSort(const QString &value) { chooseSort(value); }

signals:
    void changed();

private:
    // What the view shows, to notify only when it changes.
    QByteArray signature() const;
    // Re-reads the state and notifies when anything shown changed.
    void sync();
    void adoptStateChoices();
    void loadMore();
    QVariantMap qmlCategory() const;
    QVariantList qmlFilterRows() const;
    QVariantMap qmlFilters() const;
    QVariantList qmlSortChoices() const;

    QPointer<PcState> m_pc;
    QPointer<ImmersivePcShellState> m_shell;
    QMetaObject::Connection m_pcConnection;
    QMetaObject::Connection m_shellConnection;
    ImmCategoryCells *m_cells;
    ApplyAction m_applyAction;

    Json m_category = Json::object();
    QString m_categoryKey;
    Json m_filters = Json::object();
    QString m_sort = imm::category::kDefaultSort;
    // The state's filters and sort as last seen or sent by this page.
    Json m_knownFilters = Json::object();
    QString m_knownSort = imm::category::kDefaultSort;
    bool m_filtersExpanded = true;
    bool m_applying = false;
    bool m_synced = false;
    // What the view showed at the last notification.
    QByteArray m_shown;
    // The list for which a grid too short to scroll last asked for the next page.
    QByteArray m_filledList;
};
