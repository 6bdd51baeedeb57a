#pragma once

#include "pages/reports/report_filters.h"
#include "pages/reports/report_history.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace tessaly {

class FlowLayout;
class HistoryTableModel;
class MetricCard;
class SaleCorrections;
class ShellActions;
class Workspace;
enum class HistoryAction;

// Page 7: the sales summary of the filtered transaction history, the report filters, four metric cards and the
// paged history (a table from 700 pixels, cards below) with its row actions. The filters and the page survive
// visits to other pages and the language switch. The history is merged and filtered on the thread pool, only
// while the page is shown; the result (references to the held rows) is kept until the filters or a list it reads
// change. F5 reloads the workspace.
class ReportsPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowsPerPage = 25;
    static constexpr int kTableBreakpoint = 700;

    ReportsPage(Workspace& workspace, ShellActions& actions, std::unique_ptr<SaleCorrections> corrections,
                QWidget* parent = nullptr);
    ~ReportsPage() override;

    const ReportFilters& appliedFilters() const { return m_applied; }
    int storedHistoryPage() const { return m_historyPage; }
    // The rows that pass the applied filters; nothing while they are being worked out.
    const ReportResult* result() const { return m_result ? &*m_result : nullptr; }
    bool showsTable() const { return m_tableMode; }

Q_SIGNALS:
    // A worked-out result is on screen.
    void resultShown();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    std::unique_ptr<SaleCorrections> m_corrections;

    // Applied and chosen filters (the chosen query is the search field's text).
    ReportFilters m_applied;
    ReportFilters m_chosen;
    int m_historyPage = 0;

    // What the merged history was made of, so that it is made again only when one of them is replaced.
    QList<SaleHistoryRow> m_mergedLocal;
    QList<Json> m_mergedCentral;
    bool m_mergedIncludeCentral = false;
    // What the lookups were made of.
    QHash<QString, SaleItemColumns> m_lookupColumns;
    QList<Branch> m_lookupBranches;
    QList<Cashier> m_lookupUsers;
    std::shared_ptr<const MergedHistory> m_merged;
    std::shared_ptr<const ReportLookups> m_lookups;
    std::optional<ReportResult> m_result;
    // The result shown before the one being worked out, which that one is corrected from.
    std::optional<ReportResult> m_earlierResult;
    quint64 m_generation = 0;
    bool m_stale = true;
    bool m_tableMode = true;

    QLabel* m_title;
    QLabel* m_source;
    QLabel* m_filterTitle;
    QLabel* m_searchCaption;
    QWidget* m_searchBlock;
    QLineEdit* m_search;
    QComboBox* m_cashier;
    QComboBox* m_branch;
    QComboBox* m_status;
    QPushButton* m_range;
    QPushButton* m_apply;
    QPushButton* m_reset;
    QLabel* m_count;
    QList<MetricCard*> m_metrics;
    QLabel* m_historyHeading;
    QPushButton* m_pendingRefunds;
    QStackedWidget* m_historyStack;
    QLabel* m_placeholder;
    QLabel* m_empty;
    QTableView* m_table;
    HistoryTableModel* m_model;
    QLabel* m_hint;
    QWidget* m_cards;
    QVBoxLayout* m_cardsLayout;
    QWidget* m_pager;
    QLabel* m_pagerRange;
    QLabel* m_pagerPage;
    QToolButton* m_previous;
    QToolButton* m_next;

    QWidget* buildFilterCard();
    QWidget* buildHistoryCard();

    // Works the result out anew when shown, else on the next show.
    void invalidate();
    QCoro::Task<> recompute();
    bool mergedIsCurrent() const;
    bool lookupsAreCurrent() const;

    void applyFilters();
    void resetFilters();
    QCoro::Task<> chooseRange();
    void stepPage(int delta);
    int shownPage() const;
    int pageCount() const;

    void fillSelectors();
    void updateResetButton();
    void showSummary();
    void showHistoryPage();
    void showTablePage(const QList<HistoryEntry>& rows);
    void showCardsPage(const QList<HistoryEntry>& rows);
    void clearCards();
    void fitCards();
    void arrangeFor(int width);
    void retranslate();

    void runRowAction(const HistoryEntry& entry, HistoryAction action);
    QCoro::Task<> showDetails(Json row, Json centralTwin, QString cashierName);
};

}  // namespace tessaly
