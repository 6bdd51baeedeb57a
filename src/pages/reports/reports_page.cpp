/*
 * Shows the sales reports: four summary metrics, a filter bar, the transaction history paged as a
 * table or as cards depending on width, and history exports. Each Workspace change calls
 * invalidate, which calls recompute when the page is visible. recompute merges the local and
 * central rows on the pool, reusing the previous merge when only the local rows changed, then
 * builds the name lookups and runs filterHistory with the previous result so unchanged entries
 * need not be filtered again. A generation counter drops any run that a newer run has overtaken.
 * The three exports share m_export: while it is set, no other export starts, and its cancelled
 * flag and done counter pass between the UI and the worker.
 */
#include "pages/reports/reports_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "pages/reports/central_report_card.h"
#include "pages/reports/date_range_dialog.h"
#include "pages/reports/history_card.h"
#include "pages/reports/history_export.h"
#include "pages/reports/history_report_pdf.h"
#include "pages/reports/history_row_view.h"
#include "pages/reports/history_table_model.h"
#include "pages/reports/metric_card.h"
#include "pages/reports/open_balances_panel.h"
#include "pages/reports/report_export_picker.h"
#include "pages/reports/transaction_details.h"
#include "platform/file_selector.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/sale_corrections.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"
#include "workspace/workspace_support.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <utility>

namespace tessaly {

namespace {

// Search block widths: 440 at page widths of 600 and up; below that, the page width minus 32, but
// never under 220 (e.g. 500 gives 468, 200 gives 220).
constexpr int kSearchWideWidth = 440;
constexpr int kSearchBreakpoint = 600;
constexpr int kMinimumSearchWidth = 220;

// Local calendar day of an instant, found by formatting it as local ISO text and reading the day
// back; an invalid QDate when that text yields no day.
QDate localDateOf(Timestamp instant)
{
    return localDayOfStamp(toIsoLocal(instant)).value_or(QDate());
}

// Primary buttons get a white icon to contrast with their filled background; every other role gets
// the primary colour.
QPushButton* filterButton(const char* objectName, const char* role, const QString& icon)
{
    auto* button = new QPushButton;
    button->setObjectName(QString::fromLatin1(objectName));
    theme::setRole(button, role);
    button->setIcon(
        iconNamed(icon, QString::fromLatin1(role) == QLatin1String("primary") ? QColor(Qt::white) : theme::kPrimary));
    button->setMinimumHeight(theme::kButtonHeight);
    return button;
}

// Each selector is at least 180 pixels wide and grows to fit its longest item.
QComboBox* selector(const char* objectName)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(objectName));
    combo->setMinimumHeight(theme::kButtonHeight);
    combo->setMinimumWidth(180);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// Fills the selector with "all" (empty value), the given items and, when the chosen value is none of them, one
// item of its own; keeps the chosen value selected.
void fillSelector(QComboBox* combo, const QString& allText, const QList<std::pair<QString, QString>>& items,
                  const QString& chosen, const QString& unknownText)
{
    // Without the blocker, clear() and the first addItem would fire currentIndexChanged, and the
    // remember handlers would overwrite m_chosen with a value that is not the chosen one.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(allText, QString());
    // An empty chosen value is already covered by the "all" item, whose data is an empty string.
    bool known = chosen.isEmpty();
    for (const auto& [text, value] : items) {
        combo->addItem(text, value);
        known = known || value == chosen;
    }
    if (!known)
        combo->addItem(unknownText, chosen);
    // findData gives -1 when nothing matches; std::max turns that into index 0, the "all" item.
    combo->setCurrentIndex(std::max(0, combo->findData(chosen)));
}

// The history CSV written on the pool; the path, or nothing when cancelled.
QCoro::Task<std::optional<QString>> writtenHistoryCsv(HistoryExportRows rows, QString path,
                                                      std::shared_ptr<ExportProgress> progress, bool english)
{
    // The progress object is shared with the worker, which counts written rows into it and reads
    // its cancelled flag; a false return is what turns into nullopt below.
    auto writing = runOffThread(
        [rows = std::move(rows), path, progress, english] { return writeHistoryCsv(path, rows, english, *progress); });
    const bool written = co_await std::move(writing);
    co_return written ? std::optional<QString>(path) : std::nullopt;
}

// The history PDF built on the pool and saved where the user chooses; the path, or nothing when cancelled.
QCoro::Task<std::optional<QString>> savedHistoryPdf(HistoryExportRows rows, HistoryReportHeading heading,
                                                    FileSelector& files, QString suggestedName)
{
    // The PDF is built before the save dialog opens; saveFile writes the bytes and its result, the
    // path or nothing, is passed straight back.
    auto building = runOffThread([rows = std::move(rows), heading] { return historyReportPdf(rows, heading); });
    const QByteArray pdf = co_await std::move(building);
    auto saving = files.saveFile(QStringLiteral("Simpan laporan"), suggestedName, pdf, {QStringLiteral("PDF (*.pdf)")});
    co_return co_await std::move(saving);
}

}  // namespace

// Builds the whole page once. The metric cards are appended in a fixed order that showSummary
// relies on: 0 today's revenue, 1 revenue, 2 transaction count, 3 items sold.
ReportsPage::ReportsPage(Workspace& workspace, ShellActions& actions, std::unique_ptr<SaleCorrections> corrections,
                         QWidget* parent)
    : QWidget(parent),
      m_workspace(workspace),
      m_actions(actions),
      m_corrections(std::move(corrections)),
      m_title(new QLabel),
      m_source(new QLabel),
      m_historyHeading(new QLabel),
      m_model(new HistoryTableModel(this))
{
    setObjectName(QStringLiteral("reportsPage"));
    theme::setRole(this, "page");

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("reportsContent"));
    theme::setRole(content, "page");
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    m_title->setObjectName(QStringLiteral("reportsTitle"));
    theme::setRole(m_title, "headline");
    m_source->setObjectName(QStringLiteral("reportsSource"));
    theme::setRole(m_source, "muted");
    m_source->setWordWrap(true);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(m_title);
    titles->addWidget(m_source);
    layout->addLayout(titles);

    layout->addWidget(buildFilterCard());

    auto* metrics = new QWidget;
    auto* metricFlow = new FlowLayout(12, metrics);
    const QList<std::pair<const char*, const char*>> metricIcons{{"Penjualan Hari Ini", "today"},
                                                                 {"Omzet lokal", "payments"},
                                                                 {"Transaksi", "receipt_long"},
                                                                 {"Item Terjual", "inventory_2"}};
    for (const auto& [label, icon] : metricIcons) {
        auto* card = new MetricCard(QString::fromUtf8(label), QStringLiteral("-"), QString::fromLatin1(icon));
        metricFlow->addWidget(card);
        m_metrics.append(card);
    }
    layout->addWidget(metrics);
    m_centralCard = new CentralReportCard(m_workspace);
    layout->addWidget(m_centralCard);
    layout->addWidget(buildExportRow());

    m_historyHeading->setObjectName(QStringLiteral("historyHeading"));
    theme::setRole(m_historyHeading, "title");
    m_historyHeading->setText(QStringLiteral("Riwayat Transaksi"));
    // Shown only to users who may approve returns (see showSummary); a click opens the correction
    // flow for provider refunds still awaiting confirmation.
    m_pendingRefunds = new QPushButton(QStringLiteral("Pengembalian dana QRIS/kartu menunggu konfirmasi"));
    m_pendingRefunds->setObjectName(QStringLiteral("pendingRefunds"));
    theme::setRole(m_pendingRefunds, "text");
    connect(m_pendingRefunds, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("open the pending refunds"), m_corrections->pendingProviderRefunds()); });
    auto* heading = new FlowLayout(8);
    heading->addWidget(m_historyHeading);
    heading->addWidget(m_pendingRefunds);
    layout->addLayout(heading);
    layout->addWidget(buildHistoryCard());
    m_balances = new OpenBalancesPanel(m_workspace, m_actions);
    layout->addWidget(m_balances);
    layout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reportsScroll"));
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // WidgetWithChildrenShortcut keeps F5 to this page: it fires only while focus is inside it.
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this,
            [this] { runAction(QStringLiteral("reload the reports"), m_actions.reload()); });

    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Escape only raises the cancel flag of a running export; the export ends when its own flow
    // notices.
    connect(cancel, &QShortcut::activated, this, &ReportsPage::cancelExport);

    connect(&m_workspace, &Workspace::changed, this, &ReportsPage::invalidate);
    // Order matters: retranslate fills the texts and selectors, arrangeFor picks table or card
    // mode for the initial width, and only then does invalidate decide whether to compute.
    retranslate();
    arrangeFor(width());
    invalidate();
}

// Raising cancelled lets a worker that is still writing stop early. The results are handed to
// releaseOffThread, as recompute does whenever it replaces one, rather than being dropped here.
ReportsPage::~ReportsPage()
{
    if (m_export)
        m_export->cancelled = true;
    releaseOffThread(std::move(m_result));
    releaseOffThread(std::move(m_earlierResult));
    releaseOffThread(std::move(m_merged));
}

// Selector and search edits only change m_chosen and the search text; they take effect in
// m_applied when Apply or Return calls applyFilters.
QWidget* ReportsPage::buildFilterCard()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("reportFilters"));
    theme::setRole(card, "card");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_filterTitle = new QLabel;
    theme::setRole(m_filterTitle, "title");
    layout->addWidget(m_filterTitle);

    m_searchBlock = new QWidget;
    auto* searchLayout = new QVBoxLayout(m_searchBlock);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(4);
    m_searchCaption = new QLabel;
    m_searchCaption->setWordWrap(true);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("reportSearch"));
    m_search->setMinimumHeight(theme::kButtonHeight);
    m_search->addAction(iconNamed(QStringLiteral("search"), theme::kMutedText), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    searchLayout->addWidget(m_searchCaption);
    searchLayout->addWidget(m_search);
    // Typing only updates the reset button's visibility; the search runs on Return or Apply.
    connect(m_search, &QLineEdit::textChanged, this, &ReportsPage::updateResetButton);
    connect(m_search, &QLineEdit::returnPressed, this, &ReportsPage::applyFilters);

    m_cashier = selector("reportCashier");
    m_branch = selector("reportBranch");
    m_status = selector("reportStatus");
    // One handler for all three selectors: the pointer-to-member picks which ReportFilters field
    // of m_chosen receives the selected item's data value.
    const auto remember = [this](QComboBox* combo, QString ReportFilters::*field) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field] {
            m_chosen.*field = combo->currentData().toString();
            updateResetButton();
        });
    };
    remember(m_cashier, &ReportFilters::cashier);
    remember(m_branch, &ReportFilters::branch);
    remember(m_status, &ReportFilters::status);

    m_range = filterButton("reportRange", "outlined", QStringLiteral("calendar_month"));
    m_range->setMinimumWidth(180);
    // chooseRange only changes m_chosen.range and the button text; the history follows on Apply.
    connect(m_range, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("choose a report range"), chooseRange()); });
    m_apply = filterButton("reportApply", "primary", QStringLiteral("filter_alt"));
    m_apply->setMinimumWidth(120);
    connect(m_apply, &QPushButton::clicked, this, &ReportsPage::applyFilters);
    m_reset = filterButton("reportReset", "text", QStringLiteral("clear"));
    connect(m_reset, &QPushButton::clicked, this, &ReportsPage::resetFilters);

    auto* bar = new FlowLayout(10);
    for (QWidget* control : QList<QWidget*>{m_searchBlock, m_cashier, m_branch, m_status, m_range, m_apply, m_reset})
        bar->addWidget(control);
    layout->addLayout(bar);

    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("reportCount"));
    m_count->setWordWrap(true);
    theme::setRole(m_count, "muted");
    layout->addWidget(m_count);
    return card;
}

// The stack's page order is relied on: placeholder, empty message, table (index 2, set by
// showTablePage), cards (index 3, set by showCardsPage).
QWidget* ReportsPage::buildHistoryCard()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("historyCardFrame"));
    theme::setRole(card, "card");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    m_historyStack = new QStackedWidget;
    m_placeholder = new QLabel;
    m_placeholder->setObjectName(QStringLiteral("historyPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setMinimumHeight(160);
    theme::setRole(m_placeholder, "muted");
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMinimumHeight(160);

    auto* tableBox = new QWidget;
    auto* tableLayout = new QVBoxLayout(tableBox);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The table never scrolls vertically: showTablePage gives it a fixed height for all its rows,
    // so the outer scroll area scrolls the page as a whole.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setWordWrap(false);
    // Rows are 48 pixels high; the height computed in showTablePage uses the same figure.
    m_table->verticalHeader()->setDefaultSectionSize(48);
    // The horizontal bar is 10 pixels high; showTablePage adds those 10 pixels to the table
    // height.
    m_table->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal { height: 10px; background: #E4E7EC; border-radius: 5px; margin: 0; }"
                       "QScrollBar::handle:horizontal { background: #98A2B3; border-radius: 5px; min-width: 40px; }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"));
    m_hint = new QLabel(QStringLiteral("Geser scrollbar abu-abu ke kiri/kanan untuk melihat kolom lainnya"));
    m_hint->setObjectName(QStringLiteral("historyHint"));
    theme::setRole(m_hint, "note");
    tableLayout->addWidget(m_table);
    tableLayout->addWidget(m_hint);

    m_cards = new QWidget;
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(12);

    m_historyStack->addWidget(m_placeholder);
    m_historyStack->addWidget(m_empty);
    m_historyStack->addWidget(tableBox);
    m_historyStack->addWidget(m_cards);
    layout->addWidget(m_historyStack);

    m_pager = new QWidget;
    m_pager->setObjectName(QStringLiteral("historyPager"));
    auto* pager = new QHBoxLayout(m_pager);
    pager->setContentsMargins(0, 0, 0, 0);
    pager->addStretch(1);
    m_pagerRange = new QLabel;
    m_pagerRange->setObjectName(QStringLiteral("pagerRange"));
    m_pagerPage = new QLabel;
    m_pagerPage->setObjectName(QStringLiteral("pagerPage"));
    m_previous = new QToolButton;
    m_previous->setObjectName(QStringLiteral("pagerPrevious"));
    m_previous->setIcon(iconNamed(QStringLiteral("chevron_left"), theme::kPrimary));
    m_previous->setToolTip(QStringLiteral("Halaman sebelumnya"));
    m_next = new QToolButton;
    m_next->setObjectName(QStringLiteral("pagerNext"));
    m_next->setIcon(iconNamed(QStringLiteral("chevron_right"), theme::kPrimary));
    m_next->setToolTip(QStringLiteral("Halaman berikutnya"));
    for (QToolButton* button : {m_previous, m_next}) {
        button->setMinimumSize(40, 40);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    // stepPage clamps, so these buttons cannot move past the first or last page even before their
    // enabled state is refreshed.
    connect(m_previous, &QToolButton::clicked, this, [this] { stepPage(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { stepPage(1); });
    pager->addWidget(m_pagerRange);
    pager->addWidget(m_previous);
    pager->addWidget(m_pagerPage);
    pager->addWidget(m_next);
    layout->addWidget(m_pager);
    return card;
}

QWidget* ReportsPage::buildExportRow()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("reportExportRow"));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* buttons = new FlowLayout(10);
    m_exportReport = filterButton("exportReport", "primary", QStringLiteral("summarize"));
    connect(m_exportReport, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("export a central report"), exportCentralReport()); });
    m_exportCsv = filterButton("exportHistoryCsv", "outlined", QStringLiteral("description"));
    connect(m_exportCsv, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("export the history CSV"), exportReportCsv()); });
    m_exportPdf = filterButton("exportHistoryPdf", "outlined", QStringLiteral("picture_as_pdf"));
    connect(m_exportPdf, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("export the history PDF"), exportReportPdf()); });
    for (QPushButton* button : {m_exportReport, m_exportCsv, m_exportPdf})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    m_exportProgress = new QWidget;
    m_exportProgress->setObjectName(QStringLiteral("exportProgress"));
    auto* progress = new QHBoxLayout(m_exportProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(10);
    m_progressBar = new QProgressBar;
    m_progressBar->setObjectName(QStringLiteral("exportProgressBar"));
    m_progressBar->setTextVisible(false);
    m_progressText = new QLabel;
    m_progressText->setObjectName(QStringLiteral("exportProgressText"));
    m_cancelExport = new QPushButton;
    m_cancelExport->setObjectName(QStringLiteral("exportCancel"));
    theme::setRole(m_cancelExport, "text");
    m_cancelExport->setMinimumHeight(theme::kButtonHeight);
    connect(m_cancelExport, &QPushButton::clicked, this, &ReportsPage::cancelExport);
    progress->addWidget(m_progressBar, 1);
    progress->addWidget(m_progressText);
    progress->addWidget(m_cancelExport);
    m_exportProgress->hide();
    layout->addWidget(m_exportProgress);

    // While an export shows its progress, the bar and text are refreshed every 100 ms from the
    // shared counter, not by signals from the worker.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &ReportsPage::updateExportProgress);
    return row;
}

// ---- exports ----

QCoro::Task<std::optional<HistoryExportRows>> ReportsPage::rowsForExport()
{
    // Where the user may view central reports, the central sales are refreshed first. If that
    // fails, the failure is logged and the user is told the export falls back to device data.
    QPointer<ReportsPage> self(this);
    if (m_workspace.canViewCentralReports()) {
        bool refreshed = true;
        try {
            auto refreshing = m_workspace.refreshCentralSales();
            co_await std::move(refreshing);
        } catch (const std::exception& error) {
            logLoadFailure(QStringLiteral("the central sales for an export"), errorText(error));
            refreshed = false;
        }
        // The page may have been destroyed while the refresh ran; after every await, nothing of it
        // is touched once self is null.
        if (!self)
            co_return std::nullopt;
        if (!refreshed)
            m_actions.notify(QStringLiteral("Laporan server belum tersedia; mengekspor data perangkat."));
    }
    // The filters applied to the state as it is now; a change while they run makes them run again.
    for (int attempt = 0; attempt < 3 && (!m_result || m_stale || !mergedIsCurrent() || !lookupsAreCurrent());
         ++attempt) {
        auto computing = recompute();
        co_await std::move(computing);
        if (!self)
            co_return std::nullopt;
    }
    // recompute leaves no result while the sales history list is still loading. The placeholder
    // text is then shown as the notice.
    if (!m_result) {
        m_actions.notify(m_placeholder->text());
        co_return std::nullopt;
    }
    // The rows refer into the merge; the shared merged pointer keeps those rows alive even if a
    // later recompute replaces m_result during the export.
    co_return HistoryExportRows{m_result->merged, m_result->rows, m_result->lookups, m_result->filters};
}

QCoro::Task<> ReportsPage::exportReportCsv()
{
    // Only one export at a time: m_export is set before the first await, so a second click during
    // the save dialog returns here.
    if (m_export)
        co_return;
    QPointer<ReportsPage> self(this);
    const bool english = AppLocale::instance().isEnglish();
    auto progress = std::make_shared<ExportProgress>();
    m_export = progress;
    auto asking = m_workspace.plugins().fileSelector->savePath(
        QStringLiteral("Simpan laporan"),
        historyExportFileName(QStringLiteral("csv"), m_workspace.clock().now(), english),
        {QStringLiteral("CSV (*.csv)")});
    std::optional<QString> path;
    try {
        // A save dialog that throws must still clear m_export; otherwise every later export would
        // return at the guard above. The exception is then passed on.
        path = co_await std::move(asking);
    } catch (...) {
        if (self)
            endExport();
        throw;
    }
    if (!self)
        co_return;
    std::optional<HistoryExportRows> rows;
    if (path) {
        auto collecting = rowsForExport();
        rows = co_await std::move(collecting);
        if (!self)
            co_return;
    }
    // No path means the dialog was dismissed. Cancelled means Escape was pressed while the rows
    // were being gathered. Either way the export ends silently.
    if (!path || !rows || progress->cancelled) {
        endExport();
        co_return;
    }

    // The row count makes the bar determinate and shows the Cancel button, which only the CSV
    // writer honours.
    showExportProgress(rows->rows.size(), progress);
    auto finishing = finishExport(writtenHistoryCsv(std::move(*rows), *path, progress, english),
                                  QStringLiteral("Ekspor CSV gagal. Pilih folder yang dapat ditulis."));
    co_await std::move(finishing);
}

QCoro::Task<> ReportsPage::exportReportPdf()
{
    if (m_export)
        co_return;
    QPointer<ReportsPage> self(this);
    const bool english = AppLocale::instance().isEnglish();
    m_export = std::make_shared<ExportProgress>();
    // Unlike the CSV export, the rows are gathered before any dialog; the save dialog opens inside
    // savedHistoryPdf once the PDF is built.
    auto collecting = rowsForExport();
    std::optional<HistoryExportRows> rows = co_await std::move(collecting);
    if (!self)
        co_return;
    if (!rows) {
        endExport();
        co_return;
    }
    const WorkspaceData& data = m_workspace.data();
    // The heading describes the rows as filtered: company, filter label, range and export time, in
    // the chosen language.
    HistoryReportHeading heading{data.company, reportFilterLabel(rows->filters, rows->lookups->directory),
                                 rows->filters.range, m_workspace.clock().now(), english};
    // A zero total shows a busy bar with "building the PDF" text and no Cancel button.
    showExportProgress(0, m_export);
    auto finishing =
        finishExport(savedHistoryPdf(std::move(*rows), heading, *m_workspace.plugins().fileSelector,
                                     historyExportFileName(QStringLiteral("pdf"), m_workspace.clock().now(), english)),
                     QStringLiteral("Ekspor PDF gagal. Pilih folder yang dapat ditulis."));
    co_await std::move(finishing);
}

QCoro::Task<> ReportsPage::exportCentralReport()
{
    if (m_export)
        co_return;
    QPointer<ReportsPage> self(this);
    m_export = std::make_shared<ExportProgress>();
    // The picker reports when a download starts and stops. The callback holds only a QPointer
    // because it may run after the page is gone; it toggles the busy bar and the download text
    // shown by updateExportProgress.
    auto picking = openReportExportPicker(m_workspace, m_actions, this, m_applied.range, [self](bool downloading) {
        if (!self)
            return;
        self->m_downloadingReport = downloading;
        if (downloading)
            self->showExportProgress(0, self->m_export);
        else
            self->m_exportProgress->hide();
    });
    co_await std::move(picking);
    if (!self)
        co_return;
    // The picker has finished, whether it downloaded or not; the download text is cleared and the
    // slot freed for the next export.
    m_downloadingReport = false;
    endExport();
}

// Common tail of the CSV and PDF exports. Any exception becomes a logged failure plus the given
// notice. A path brings a "saved" notice, and nothing (a cancel) ends without one. endExport runs
// in every case, so m_export is always freed.
QCoro::Task<> ReportsPage::finishExport(QCoro::Task<std::optional<QString>> writing, QString failureNotice)
{
    QPointer<ReportsPage> self(this);
    std::optional<QString> path;
    QString failure;
    try {
        path = co_await std::move(writing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    endExport();
    if (!failure.isEmpty()) {
        logLoadFailure(QStringLiteral("a history export"), failure);
        m_actions.notify(failureNotice);
    } else if (path) {
        m_actions.notify(QStringLiteral("Laporan tersimpan: ") + *path);
    }
}

// With a row count, the bar runs from 0 to 1000, per mille of rows written. With zero,
// QProgressBar's range of 0..0 shows a busy indicator instead.
void ReportsPage::showExportProgress(qint64 total, std::shared_ptr<ExportProgress> progress)
{
    m_export = std::move(progress);
    m_exportTotal = total;
    m_progressBar->setRange(0, total > 0 ? 1000 : 0);
    m_cancelExport->setVisible(total > 0);
    updateExportProgress();
    m_exportProgress->show();
    m_progressTimer->start();
}

void ReportsPage::updateExportProgress()
{
    if (!m_export)
        return;
    if (m_exportTotal <= 0) {
        m_progressText->setText(
            m_downloadingReport
                ? reportText(QStringLiteral("Mengunduh laporan…"), QStringLiteral("Downloading the report…"))
                : reportText(QStringLiteral("Menyusun PDF…"), QStringLiteral("Building the PDF…")));
        return;
    }
    const qint64 done = m_export->done.load();
    // Per-mille progress, e.g. 3 of 7 rows gives 3 * 1000 / 7 = 428. The multiplication is done in
    // qint64, so large row counts do not overflow int before the division.
    m_progressBar->setValue(int(done * 1000 / m_exportTotal));
    m_progressText->setText(QString::number(done) + QStringLiteral(" dari ") + QString::number(m_exportTotal));
}

// Frees the export slot, stops polling and hides the progress row. exportEnded tells listeners
// that any kind of export has finished.
void ReportsPage::endExport()
{
    m_export.reset();
    m_progressTimer->stop();
    m_exportProgress->hide();
    Q_EMIT exportEnded();
}

// Cancelling only sets the flag; the running flow sees it and ends itself via endExport.
void ReportsPage::cancelExport()
{
    if (m_export)
        m_export->cancelled = true;
}

// ---- the result ----

void ReportsPage::invalidate()
{
    // The central card, balances and selectors are refreshed on every change. The history is
    // recomputed only when what it was built from has changed.
    m_centralCard->setVisible(m_workspace.canViewCentralReports());
    m_centralCard->refresh();
    m_balances->refresh();
    fillSelectors();
    // Nothing the history depends on changed, so only the summary texts, such as the source line
    // and permissions, are redrawn.
    if (!m_stale && mergedIsCurrent() && lookupsAreCurrent()) {
        showSummary();
        return;
    }
    m_stale = true;
    // A hidden page only stays stale; showEvent computes when it appears, so changes while hidden
    // cost nothing.
    if (isVisible())
        runAction(QStringLiteral("work out the reports"), recompute());
}

// isSharedWith compares Qt's implicit-sharing data, not contents. The merge counts as current only
// while the workspace still holds the very lists copied for it; a replaced list reads as changed
// even with equal content. The check costs O(1), not a deep compare.
bool ReportsPage::mergedIsCurrent() const
{
    const WorkspaceData& data = m_workspace.data();
    const QList<Json> central = m_workspace.serverHistory();
    return m_merged && m_mergedIncludeCentral == m_workspace.canViewCentralReports() &&
           m_mergedLocal.isSharedWith(data.historyRows) && m_mergedCentral.isSharedWith(central);
}

// The lookups are current under the same shared-data test, applied to the branch and user lists.
bool ReportsPage::lookupsAreCurrent() const
{
    const WorkspaceData& data = m_workspace.data();
    return m_lookups && m_lookupBranches.isSharedWith(data.branchList) && m_lookupUsers.isSharedWith(data.userList);
}

QCoro::Task<> ReportsPage::recompute()
{
    // Each run takes a new generation; after every await, a run whose number is no longer the
    // latest drops its result so an older run never overwrites a newer one.
    const quint64 generation = ++m_generation;
    m_stale = false;
    QPointer<ReportsPage> self(this);
    // The rows shown refer into the result being replaced, which the next result is worked out from.
    if (m_result) {
        // The current result becomes m_earlierResult, for filterHistory to reuse, and the one it
        // displaces is released. The moved-from optional is still engaged, hence the explicit
        // reset.
        releaseOffThread(std::exchange(m_earlierResult, std::move(m_result)));
        m_result.reset();
    }
    // The model and cards are emptied before anything awaits, since they refer into results that
    // may be released; the placeholder and "…" metrics show until the new result arrives.
    m_model->setRows({}, m_lookups);
    clearCards();
    m_historyStack->setCurrentWidget(m_placeholder);
    m_pager->hide();
    showSummary();

    const WorkspaceData& data = m_workspace.data();
    // While the sales history is still loading, there is nothing to compute yet. The page stays
    // stale so a later invalidate or show computes it.
    if (data.listsLoading.contains(kSalesHistoryList)) {
        // Worked out once the window has read the history.
        m_stale = true;
        co_return;
    }
    if (!mergedIsCurrent()) {
        // What the merge is made of counts as merged only once it is done: a change meanwhile must not find the
        // earlier merge current.
        QList<SaleHistoryRow> local = data.historyRows;
        QList<Json> central = m_workspace.serverHistory();
        const bool includeCentral = m_workspace.canViewCentralReports();
        // After a reload of the local rows alone only the sales it replaced are merged again.
        std::shared_ptr<const MergedHistory> earlier;
        // A remerge needs the same central list and the same central-visibility flag; only the
        // local rows may differ. remergeHistory may still decline, and then the lambda merges
        // anew.
        if (m_merged && m_mergedIncludeCentral == includeCentral && m_mergedCentral.isSharedWith(central))
            earlier = m_merged;
        auto merging = runOffThread([local, central, includeCentral, earlier] {
            std::shared_ptr<const MergedHistory> merged = earlier ? remergeHistory(earlier, local) : nullptr;
            return merged ? merged : mergeHistory(local, central, includeCentral);
        });
        auto merged = co_await std::move(merging);
        if (!self || generation != m_generation)
            co_return;
        m_mergedLocal = std::move(local);
        m_mergedCentral = std::move(central);
        m_mergedIncludeCentral = includeCentral;
        // The merge it replaces may still be held by m_earlierResult or an export;
        // releaseOffThread takes this page's reference.
        releaseOffThread(std::move(m_merged));
        m_merged = std::move(merged);
    }
    if (!lookupsAreCurrent()) {
        m_lookupBranches = data.branchList;
        m_lookupUsers = data.userList;
        // The lookups are rebuilt on the UI thread from the current branch and user lists, and
        // shared read-only with the filters.
        auto lookups = std::make_shared<ReportLookups>();
        lookups->directory = ReportDirectory(data.branchList, data.userList);
        m_lookups = std::move(lookups);
    }
    auto filtering =
        filterHistory(m_merged, m_applied, m_lookups, localDateOf(m_workspace.clock().now()), m_earlierResult);
    ReportResult result = co_await std::move(filtering);
    if (!self || generation != m_generation)
        co_return;
    m_result = std::move(result);
    showSummary();
    showHistoryPage();
    Q_EMIT resultShown();
}

// ---- filters ----

void ReportsPage::applyFilters()
{
    // The filters take effect here: the chosen selectors and range, plus the trimmed search text.
    // Paging restarts at the first page because the row set changes.
    m_applied = m_chosen;
    m_applied.query = m_search->text().trimmed();
    m_historyPage = 0;
    m_stale = true;
    runAction(QStringLiteral("work out the reports"), recompute());
}

// Clears both chosen and applied filters. fillSelectors returns the selectors to "all" without
// firing their handlers, and retranslate resets the range button's text.
void ReportsPage::resetFilters()
{
    m_applied = {};
    m_chosen = {};
    m_search->clear();
    m_historyPage = 0;
    fillSelectors();
    retranslate();
    runAction(QStringLiteral("work out the reports"), recompute());
}

QCoro::Task<> ReportsPage::chooseRange()
{
    QPointer<ReportsPage> self(this);
    const Timestamp now = m_workspace.clock().now();
    // Ranges may run from 1 January 2020 to the local day 86,400 seconds from now, i.e. tomorrow.
    auto picking =
        pickDateRange(window(), QDate(2020, 1, 1), localDateOf(now + std::chrono::seconds(86'400)), m_chosen.range);
    const std::optional<ReportPeriod> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    // Only the chosen range changes; the history follows on Apply. retranslate shows the new range
    // on the button.
    m_chosen.range = picked;
    retranslate();
}

void ReportsPage::updateResetButton()
{
    // The reset button stays visible while anything is chosen or typed, and also while the applied
    // filters still have a label, e.g. after selectors were set back to "all" without applying.
    const bool anyChosen =
        m_chosen.range || !m_chosen.branch.isEmpty() || !m_chosen.status.isEmpty() || !m_chosen.cashier.isEmpty() ||
        !m_search->text().isEmpty() ||
        !reportFilterLabel(m_applied, ReportDirectory(m_workspace.data().branchList, m_workspace.data().userList))
             .isEmpty();
    m_reset->setVisible(anyChosen);
}

void ReportsPage::fillSelectors()
{
    const WorkspaceData& data = m_workspace.data();
    QList<std::pair<QString, QString>> users;
    for (const Cashier& user : data.userList)
        users.append({user.name, user.id});
    // A chosen cashier missing from the user list still shows, under the name cashierName gives
    // for the id.
    fillSelector(m_cashier, tx(QStringLiteral("Semua kasir"), QStringLiteral("All cashiers")), users, m_chosen.cashier,
                 m_workspace.cashierName(m_chosen.cashier));
    QList<std::pair<QString, QString>> branches;
    for (const Branch& branch : data.branchList)
        branches.append({branch.name, branch.id});
    // A chosen branch missing from the list shows its raw id as its text.
    fillSelector(m_branch, tx(QStringLiteral("Semua cabang"), QStringLiteral("All branches")), branches,
                 m_chosen.branch, m_chosen.branch);
    fillSelector(m_status, tx(QStringLiteral("Semua status"), QStringLiteral("All statuses")),
                 {{tx(QStringLiteral("Selesai"), QStringLiteral("Completed")), QStringLiteral("COMPLETED")},
                  {tx(QStringLiteral("Dibatalkan"), QStringLiteral("Voided")), QStringLiteral("VOIDED")}},
                 m_chosen.status, m_chosen.status);
    updateResetButton();
}

// ---- paging ----

int ReportsPage::pageCount() const
{
    // Pages round up and there is always at least one, e.g. 45 rows at 20 per page gives (45 + 19)
    // / 20 = 3.
    const qsizetype rows = m_result ? m_result->rows.size() : 0;
    return rows == 0 ? 1 : int((rows + kRowsPerPage - 1) / kRowsPerPage);
}

int ReportsPage::shownPage() const
{
    // m_historyPage may point past the end after the result shrinks; the clamp shows the last page
    // without changing the stored page.
    return std::clamp(m_historyPage, 0, pageCount() - 1);
}

void ReportsPage::stepPage(int delta)
{
    // The step starts from the page actually shown, so after a clamp one press moves back exactly
    // one page.
    m_historyPage = std::clamp(shownPage() + delta, 0, pageCount() - 1);
    showHistoryPage();
}

// ---- drawing ----

void ReportsPage::showSummary()
{
    const WorkspaceData& data = m_workspace.data();
    const bool central = m_workspace.canViewCentralReports();
    // The central server is named as a source only for users who may see it, when it returned rows
    // and no central error is recorded.
    m_source->setText(central && !m_workspace.serverHistory().isEmpty() && data.centralReportError.isEmpty()
                          ? QStringLiteral("Sumber: server pusat dan transaksi lokal perangkat ini")
                          : QStringLiteral("Sumber: perangkat ini · data cabang lain memerlukan sinkronisasi"));
    m_metrics.at(1)->setLabel(central ? QStringLiteral("Omzet server + lokal") : QStringLiteral("Omzet lokal"));
    m_pendingRefunds->setVisible(m_workspace.canApproveReturns());
    const QString label = reportFilterLabel(m_applied, ReportDirectory(data.branchList, data.userList));
    // Without a result, every metric and the count show "…" until recompute finishes.
    if (!m_result) {
        for (MetricCard* card : m_metrics)
            card->setValue(QStringLiteral("…"));
        m_count->setText(QStringLiteral("…"));
        return;
    }
    const SalesSummary& summary = m_result->summary;
    m_metrics.at(0)->setValue(formatRupiah(summary.todayRevenue));
    m_metrics.at(1)->setValue(formatRupiah(summary.revenue));
    m_metrics.at(2)->setValue(QString::number(summary.transactions));
    m_metrics.at(3)->setValue(QString::number(summary.itemsSold));
    // E.g. "12 transaksi sesuai filter · " followed by the applied filter label, when there is
    // one.
    m_count->setText(QString::number(m_result->rows.size()) + QStringLiteral(" transaksi sesuai filter") +
                     (label.isEmpty() ? QString() : QStringLiteral(" · ") + label));
    updateResetButton();
}

void ReportsPage::showHistoryPage()
{
    if (!m_result)
        return;
    const QList<HistoryEntry>& rows = m_result->rows;
    if (rows.isEmpty()) {
        // Different messages for a device with no recorded sales and for filters that match
        // nothing.
        m_empty->setText(m_workspace.data().historyRows.isEmpty()
                             ? QStringLiteral("Belum ada transaksi yang tercatat pada perangkat ini.")
                             : QStringLiteral("Tidak ada transaksi yang cocok dengan filter. Ubah atau reset filter."));
        m_historyStack->setCurrentWidget(m_empty);
        m_pager->hide();
        return;
    }
    const int page = shownPage();
    const qsizetype first = qsizetype(page) * kRowsPerPage;
    const QList<HistoryEntry> shown = rows.mid(first, kRowsPerPage);
    if (m_tableMode)
        showTablePage(shown);
    else
        showCardsPage(shown);
    // E.g. the second page (index 1) of 45 rows at 20 per page starts at 20 and shows 20 rows:
    // "21–40 dari 45 transaksi".
    m_pagerRange->setText(QString::number(first + 1) + QStringLiteral("–") + QString::number(first + shown.size()) +
                          QStringLiteral(" dari ") + QString::number(rows.size()) + QStringLiteral(" transaksi"));
    m_pagerPage->setText(QStringLiteral("Halaman ") + QString::number(page + 1) + QStringLiteral(" dari ") +
                         QString::number(pageCount()));
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page < pageCount() - 1);
    m_pager->show();
}

// Each row's actions live in an index widget in the Actions column, one button per action
// historyActions allows for the entry and the user's rights.
void ReportsPage::showTablePage(const QList<HistoryEntry>& rows)
{
    m_model->setRows(rows, m_lookups);
    const bool approves = m_workspace.canApproveReturns();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto* cell = new QWidget;
        auto* buttons = new QHBoxLayout(cell);
        buttons->setContentsMargins(4, 0, 4, 0);
        buttons->setSpacing(2);
        const HistoryEntry entry = m_model->entryAt(row);
        for (HistoryAction action : historyActions(entry, approves)) {
            QAbstractButton* button = historyActionButton(action, false, cell);
            // The lambda holds its own copy of the entry, so a click still has the row after the
            // model is refilled.
            connect(button, &QAbstractButton::clicked, this, [this, entry, action] { runRowAction(entry, action); });
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        m_table->setIndexWidget(m_model->index(row, HistoryTableModel::Actions), cell);
    }
    m_table->resizeColumnsToContents();
    m_table->setColumnWidth(HistoryTableModel::PaymentDetail, 240);
    m_table->setColumnWidth(HistoryTableModel::ItemNames, 220);
    // Room for four 44-pixel buttons plus the cell's 4-pixel side margins.
    m_table->setColumnWidth(HistoryTableModel::Actions, 4 * 44 + 8);
    // Header, 48 pixels per row, the 10-pixel horizontal bar, both frames and a small margin. This
    // fixed height shows every row without a vertical scrollbar.
    const int height =
        m_table->horizontalHeader()->height() + m_model->rowCount() * 48 + 10 + 2 * m_table->frameWidth() + 4;
    m_table->setFixedHeight(height);
    m_historyStack->setCurrentIndex(2);
}

void ReportsPage::clearCards()
{
    // takeAt removes each item from the layout; its widget and the item itself are then deleted.
    while (QLayoutItem* item = m_cardsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void ReportsPage::showCardsPage(const QList<HistoryEntry>& rows)
{
    clearCards();
    const bool approves = m_workspace.canApproveReturns();
    for (const HistoryEntry& entry : rows) {
        auto* card = new HistoryCard(entry, visibleItemColumns(entry), m_lookups->directory, approves);
        connect(card, &HistoryCard::actionRequested, this,
                [this, entry](HistoryAction action) { runRowAction(entry, action); });
        m_cardsLayout->addWidget(card);
    }
    m_historyStack->setCurrentIndex(3);
    // Cards wrap their tag lines, so their height depends on the width now available.
    fitCards();
}

void ReportsPage::fitCards()
{
    // The scroll area sizes the content by its minimum height, which does not follow the cards' wrapping tag
    // lines: each card is given the height its width needs.
    const int width = m_historyStack->width();
    for (int i = 0; i < m_cardsLayout->count(); ++i) {
        if (QWidget* card = m_cardsLayout->itemAt(i)->widget())
            card->setMinimumHeight(card->heightForWidth(width));
    }
}

void ReportsPage::runRowAction(const HistoryEntry& entry, HistoryAction action)
{
    // The entry refers into the result; the row is copied before anything awaits.
    const Json row = entry.toJson();
    switch (action) {
        case HistoryAction::Details: {
            // The merged central row of the same sale, when there is one, so the details can show
            // both sides.
            const Json* twin = m_result ? m_result->merged->centralRow(entry.id()) : nullptr;
            runAction(
                QStringLiteral("show the transaction details"),
                showDetails(row, twin ? *twin : Json(), m_workspace.cashierName(entry.text(HistoryKey::CashierId))));
            break;
        }
        case HistoryAction::Return:
            runAction(QStringLiteral("return a sale"), m_corrections->returnSale(row));
            break;
        case HistoryAction::Void:
        // Finishing an interrupted void goes through the same void flow.
        case HistoryAction::FinishVoid:
            runAction(QStringLiteral("void a sale"), m_corrections->voidSale(row));
            break;
    }
}

QCoro::Task<> ReportsPage::showDetails(Json row, Json centralTwin, QString cashierName)
{
    QPointer<ReportsPage> self(this);
    // The sale's items are loaded from the database, with the central twin passed along (an empty
    // Json when there is none), before the dialog opens.
    auto loading = saleDetailItems(m_workspace.database(), row, centralTwin);
    const Json items = co_await std::move(loading);
    if (!self)
        co_return;
    auto* dialog = new TransactionDetailsDialog(window(), row, items, cashierName);
    // open() shows the dialog window-modal without blocking. Awaiting finished keeps the dialog
    // alive until it closes, and deleteLater then frees it.
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    co_await std::move(finished);
    dialog->deleteLater();
}

void ReportsPage::arrangeFor(int width)
{
    // E.g. a page 500 wide gets a 468-pixel search block; 700 wide gets 440.
    m_searchBlock->setFixedWidth(width >= kSearchBreakpoint ? kSearchWideWidth
                                                            : std::max(width - 32, kMinimumSearchWidth));
    const bool table = width >= kTableBreakpoint;
    // The history is redrawn only when the mode flips between table and cards; otherwise only the
    // search width changes.
    if (table == m_tableMode)
        return;
    m_tableMode = table;
    if (m_result)
        showHistoryPage();
}

void ReportsPage::retranslate()
{
    // Texts use tx or reportText with an Indonesian and an English variant; fillSelectors and the
    // model refresh their own texts.
    m_title->setText(tx(QStringLiteral("Ringkasan penjualan"), QStringLiteral("Sales Summary")));
    m_filterTitle->setText(tx(QStringLiteral("Filter laporan"), QStringLiteral("Report Filters")));
    m_searchCaption->setText(tx(QStringLiteral("Cari nomor transaksi, cabang, kasir, atau nama barang"),
                                QStringLiteral("Search transaction number, branch, cashier, or product name")));
    m_search->setPlaceholderText(tx(QStringLiteral("Ketik kata kunci"), QStringLiteral("Enter a keyword")));
    m_range->setText(m_chosen.range ? reportRangeText(*m_chosen.range)
                                    : tx(QStringLiteral("Semua tanggal"), QStringLiteral("All dates")));
    m_apply->setText(tx(QStringLiteral("Terapkan"), QStringLiteral("Apply")));
    m_exportReport->setText(reportText(QStringLiteral("Ekspor laporan"), QStringLiteral("Export report")));
    m_exportCsv->setText(reportText(QStringLiteral("Riwayat CSV"), QStringLiteral("History CSV")));
    m_exportPdf->setText(reportText(QStringLiteral("Riwayat PDF"), QStringLiteral("History PDF")));
    m_exportPdf->setToolTip(reportText(QStringLiteral("Hingga 500 transaksi dari riwayat"),
                                       QStringLiteral("Up to 500 transactions from history")));
    m_cancelExport->setText(reportText(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    m_reset->setText(tx(QStringLiteral("Reset filter"), QStringLiteral("Reset filters")));
    m_placeholder->setText(
        tx(QStringLiteral("Menyiapkan riwayat transaksi…"), QStringLiteral("Preparing the transaction history…")));
    fillSelectors();
    m_model->retranslate();
    showSummary();
    // In table mode the model has already been retranslated; cards hold their texts and are
    // rebuilt.
    if (m_result && !m_tableMode)
        showHistoryPage();
}

void ReportsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up on changes that invalidate skipped while the page was hidden.
    if (m_stale)
        runAction(QStringLiteral("work out the reports"), recompute());
}

void ReportsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeFor(width());
    // Card heights follow the width, so they are refitted on every resize in card mode.
    if (!m_tableMode)
        fitCards();
}

void ReportsPage::changeEvent(QEvent* event)
{
    // A language change redraws every text before Qt handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

}  // namespace tessaly

#include "moc_reports_page.cpp"
