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
class QProgressBar;
class QPushButton;
class QTimer;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace tessaly {

class CentralReportCard;
class FlowLayout;
class HistoryTableModel;
class OpenBalancesPanel;
struct ExportProgress;
struct HistoryExportRows;
class MetricCard;
class SaleCorrections;
class ShellActions;
class Workspace;
enum class HistoryAction;

// Page 7: the sales summary of the filtered transaction history, the report filters, four metric cards, the central
// sales report (roles that may view it), the export row, the paged history (a table from 700 pixels, cards below)
// with its row actions and the open balances. The filters and the page survive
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

    // The history CSV: asks where to save first, then writes every filtered row in blocks on the thread pool into
    // a save file (complete or nothing), with progress and "Batal" (or Esc), which leaves no file.
    QCoro::Task<> exportReportCsv();
    // The history PDF of the newest 500 filtered rows, built on the thread pool and saved where the user chooses.
    QCoro::Task<> exportReportPdf();
    // "Ekspor laporan": the central operations report chosen in the export dialog, downloaded with progress.
    QCoro::Task<> exportCentralReport();

Q_SIGNALS:
    // A worked-out result is on screen.
    void resultShown();
    // An export has ended: saved, cancelled or failed.
    void exportEnded();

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
    CentralReportCard* m_centralCard;
    OpenBalancesPanel* m_balances;
    QPushButton* m_exportReport;
    QPushButton* m_exportCsv;
    QPushButton* m_exportPdf;
    QWidget* m_exportProgress;
    QProgressBar* m_progressBar;
    QLabel* m_progressText;
    QPushButton* m_cancelExport;
    QTimer* m_progressTimer;
    // The export under way, if any: one at a time.
    std::shared_ptr<ExportProgress> m_export;
    qint64 m_exportTotal = 0;
    // The progress line tells of a central report download rather than of a PDF being built.
    bool m_downloadingReport = false;

    QWidget* buildFilterCard();
    QWidget* buildHistoryCard();
    QWidget* buildExportRow();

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

    // The filtered rows to export: for roles that may view central reports after the central sales were fetched
    // again (a failed fetch is a notice, and the rows held are exported); nothing when the page closed meanwhile.
    QCoro::Task<std::optional<HistoryExportRows>> rowsForExport();
    // Awaits the export's writing, then tells its outcome: "Laporan tersimpan: " and the path, nothing for a
    // cancel, the failure notice.
    QCoro::Task<> finishExport(QCoro::Task<std::optional<QString>> writing, QString failureNotice);
    void showExportProgress(qint64 total, std::shared_ptr<ExportProgress> progress);
    void updateExportProgress();
    void endExport();
    void cancelExport();

    void runRowAction(const HistoryEntry& entry, HistoryAction action);
    QCoro::Task<> showDetails(Json row, Json centralTwin, QString cashierName);
};

}  // namespace tessaly
