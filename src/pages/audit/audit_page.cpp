/*
 * Builds the audit trail page and keeps it in step with the workspace's audit state. Filter, page
 * and tick actions change no widgets themselves; they write filters, page index or ticked ids into
 * the workspace, and Workspace::changed runs scheduleRead. scheduleRead starts readTrail, which
 * repeats readOnce while new requests arrive. readOnce asks the audit store only for what the
 * cached page cannot answer, and showTrail then pushes the cached page into the tool bar, table
 * model, header tick box and pager. Reads happen only while the page is visible, so showEvent
 * starts one on every show.
 */
#include "pages/audit/audit_page.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/local_database.h"
#include "pages/audit/audit_details.h"
#include "pages/audit/audit_export.h"
#include "pages/audit/audit_refresh.h"
#include "pages/audit/audit_review.h"
#include "pages/audit/audit_table.h"
#include "pages/audit/audit_texts.h"
#include "pages/settings/busy_icon.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace tessaly {

namespace {

// Fixed row height, chosen for the two-line cells the table model produces.
constexpr int kAuditRowHeight = 56;
// Both filter boxes get this fixed width, so their width does not follow their longest label.
constexpr int kAuditFilterWidth = 220;

// The widths of the table's columns, in the model's order; together wider than the table's minimum.
constexpr int kAuditColumnWidths[] = {48, 170, 160, 150, 200, 260, 200, 200, 180, 80};

using FilterChoices = QList<std::pair<QString, QString>>;

// Builds the user filter's (label, value) pairs: "All users" first, then each actor of the shown
// page under its cashier name, then "System" with the value SYSTEM last.
FilterChoices userChoices(const QStringList& actors, const QString& chosen, const Workspace& workspace)
{
    FilterChoices choices{{tx(QStringLiteral("Semua pengguna"), QStringLiteral("All users")), QString()}};
    for (const QString& actor : actors)
        choices.append({workspace.cashierName(actor), actor});
    // Keeps the current filter selectable when the page's actor list lacks it, so fillFilterBox
    // can still select it; SYSTEM is skipped because it is always added below. Example: filter u7
    // with actors {u1, u2} gives All, u1, u2, u7, System.
    if (!chosen.isEmpty() && chosen != QLatin1String("SYSTEM") && !actors.contains(chosen))
        choices.append({workspace.cashierName(chosen), chosen});
    choices.append({tx(QStringLiteral("Sistem"), QStringLiteral("System")), QStringLiteral("SYSTEM")});
    return choices;
}

// Same shape for activities: "All activities" first, then each action of the page under its audit
// label.
FilterChoices activityChoices(const QStringList& actions, const QString& chosen)
{
    FilterChoices choices{{tx(QStringLiteral("Semua aktivitas"), QStringLiteral("All activities")), QString()}};
    for (const QString& action : actions)
        choices.append({auditLabel(action), action});
    // As for users, an active activity filter missing from the page's list is appended so it still
    // shows as chosen.
    if (!chosen.isEmpty() && !actions.contains(chosen))
        choices.append({auditLabel(chosen), chosen});
    return choices;
}

// Fills the box with the choices (only when they differ from what it holds) and selects the chosen value.
void fillFilterBox(QComboBox* box, const FilterChoices& choices, const QString& chosen)
{
    // Signals stay blocked while items are rebuilt and the index is set, so these programmatic
    // changes reach no listener.
    const QSignalBlocker blocker(box);
    // Compares label and value item by item; rebuilding only on a difference avoids clearing the
    // box on every read.
    bool same = box->count() == choices.size();
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == choices.at(i).first && box->itemData(i).toString() == choices.at(i).second;
    if (!same) {
        box->clear();
        for (const auto& [label, value] : choices)
            box->addItem(label, value);
    }
    // findData gives -1 for a value the box does not hold; clamping to 0 falls back to the first,
    // "All" entry.
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
}

// Muted caption; its text is set later by retranslate.
QLabel* filterCaption()
{
    auto* caption = new QLabel;
    theme::setRole(caption, "muted");
    return caption;
}

// Stacks a caption above its field with no margins and 2 px between them, giving the flow layout
// one widget.
QWidget* captioned(QLabel* caption, QWidget* field)
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(caption);
    layout->addWidget(field);
    return block;
}

// Page count, rounded up and never below 1. Example: 250 entries at 100 per page give (250 + 99) /
// 100 = 3; 0 entries give 0, raised to 1 so the last index, pages - 1, is never negative for
// stepPage's clamp.
qint64 auditPageCount(qint64 filtered)
{
    return std::max<qint64>(1, (filtered + AuditPage::kEntriesPerPage - 1) / AuditPage::kEntriesPerPage);
}

}  // namespace

// Builds banner, tool bar, table stack and footer from top to bottom; setTabOrder and retranslate
// use the child widgets, so they come last.
AuditPage::AuditPage(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_actions(actions)
{
    setObjectName(QStringLiteral("auditPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kGrid * 3, theme::kGrid * 3, theme::kGrid * 3, theme::kGrid * 2);
    layout->setSpacing(theme::kGrid * 2);

    // Banner for refused entries, hidden until showTrail sees a positive rejectedCount; its border
    // and icon use theme::kWaiting.
    m_banner = new QFrame;
    m_banner->setObjectName(QStringLiteral("auditRejectedBanner"));
    m_banner->setStyleSheet(QStringLiteral("#auditRejectedBanner { background: #FFF4E5; border: 1px solid %1; "
                                           "border-radius: 8px; }")
                                .arg(theme::kWaiting.name()));
    auto* bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(theme::kGrid * 2, theme::kGrid, theme::kGrid, theme::kGrid);
    bannerLayout->addWidget(iconLabel(QStringLiteral("warning"), theme::kWaiting, 24));
    m_bannerText = new QLabel;
    m_bannerText->setObjectName(QStringLiteral("auditRejectedText"));
    m_bannerText->setWordWrap(true);
    bannerLayout->addWidget(m_bannerText, 1);
    m_showRejected = new QPushButton;
    m_showRejected->setObjectName(QStringLiteral("auditShowRejected"));
    theme::setRole(m_showRejected, "text");
    bannerLayout->addWidget(m_showRejected);
    m_banner->hide();
    layout->addWidget(m_banner);
    // The refused entries are read from the store when the button is clicked, not taken from the
    // cached page.
    connect(m_showRejected, &QPushButton::clicked, this, [this] {
        runAction(QStringLiteral("show the refused audit entries"),
                  showRejectedAudits(m_workspace, m_actions, window()));
    });

    layout->addWidget(buildToolBar());

    // The body stacks the table and the empty-state label; showTrail switches between them.
    m_body = new QStackedWidget;
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("auditTable"));
    m_model = new AuditTableModel(this);
    // The custom header draws a page-wide tick box over the Tick column and reports clicks on it
    // as tickAllRequested.
    m_header = new AuditTableHeader(m_table);
    m_header->setObjectName(QStringLiteral("auditTableHeader"));
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height; the vertical header is hidden but still sizes them.
    m_table->verticalHeader()->setDefaultSectionSize(kAuditRowHeight);
    m_header->setStretchLastSection(false);
    // Indexes kAuditColumnWidths by column, so the array must hold one width for each of the
    // model's ColumnCount columns.
    for (int column = 0; column < AuditTableModel::ColumnCount; ++column)
        m_table->setColumnWidth(column, kAuditColumnWidths[column]);
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets eventFilter take the table's Space, Enter and Page Up/Down keys.
    m_table->installEventFilter(this);
    m_body->addWidget(m_table);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("auditEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    theme::setRole(m_empty, "muted");
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);
    // Tick clicks do not change the model: model and header only request a change, and tick and
    // tickPage write it into the workspace.
    connect(m_model, &AuditTableModel::tickRequested, this, &AuditPage::tick);
    connect(m_header, &AuditTableHeader::tickAllRequested, this, &AuditPage::tickPage);
    // Only a click in the Details column opens the entry; clicks elsewhere just select the row.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == AuditTableModel::Details)
            openDetails(index.row());
    });

    layout->addWidget(buildFooter());

    // Keyboard focus runs through the filters, export, clear, refresh, the table, then the pager
    // buttons.
    setTabOrder(m_userFilter, m_activityFilter);
    setTabOrder(m_activityFilter, m_export);
    setTabOrder(m_export, m_clearSelection);
    setTabOrder(m_clearSelection, m_refresh);
    setTabOrder(m_refresh, m_table);
    setTabOrder(m_table, m_previous);
    setTabOrder(m_previous, m_next);

    // Every workspace change asks for a read; scheduleRead ignores it while the page is hidden,
    // and showEvent catches up.
    connect(&m_workspace, &Workspace::changed, this, &AuditPage::scheduleRead);
    // retranslate sets all texts and runs showTrail once; no page is cached yet, so only the
    // refresh button and the filter boxes get content.
    retranslate();
}

AuditPage::~AuditPage() = default;

// Creates and stores the tool bar's widgets; setTabOrder and showTrail use these members, so the
// constructor calls this first.
QWidget* AuditPage::buildToolBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("auditToolBar"));
    auto* flow = new FlowLayout(theme::kGrid * 2, bar);
    flow->setContentsMargins(0, 0, 0, 0);

    auto* titles = new QWidget;
    auto* titleLayout = new QVBoxLayout(titles);
    titleLayout->setContentsMargins(0, 0, theme::kGrid * 2, 0);
    titleLayout->setSpacing(2);
    m_title = new QLabel(QStringLiteral("Audit Trail"));
    theme::setRole(m_title, "headline");
    m_countLine = new QLabel;
    m_countLine->setObjectName(QStringLiteral("auditCountLine"));
    theme::setRole(m_countLine, "muted");
    titleLayout->addWidget(m_title);
    titleLayout->addWidget(m_countLine);
    flow->addWidget(titles);

    m_userCaption = filterCaption();
    m_userFilter = new QComboBox;
    m_userFilter->setObjectName(QStringLiteral("auditUserFilter"));
    m_userFilter->setFixedWidth(kAuditFilterWidth);
    flow->addWidget(captioned(m_userCaption, m_userFilter));
    m_activityCaption = filterCaption();
    m_activityFilter = new QComboBox;
    m_activityFilter->setObjectName(QStringLiteral("auditActivityFilter"));
    m_activityFilter->setFixedWidth(kAuditFilterWidth);
    flow->addWidget(captioned(m_activityCaption, m_activityFilter));
    // activated fires only on a user's choice, not on fillFilterBox's programmatic changes; the
    // item's data, not its label, goes to the workspace.
    connect(m_userFilter, &QComboBox::activated, this,
            [this](int index) { chooseFilter(true, m_userFilter->itemData(index).toString()); });
    connect(m_activityFilter, &QComboBox::activated, this,
            [this](int index) { chooseFilter(false, m_activityFilter->itemData(index).toString()); });

    m_export = new QPushButton;
    m_export->setObjectName(QStringLiteral("auditExport"));
    m_export->setIcon(iconNamed(QStringLiteral("file_download"), Qt::white));
    theme::setRole(m_export, "primary");
    flow->addWidget(m_export);
    // Exports the ticked ids held in the workspace, which may span several pages; showTrail shows
    // the button only while the selected count is positive.
    connect(m_export, &QPushButton::clicked, this, [this] {
        runAction(QStringLiteral("export the audit selection"), exportSelectedAudit(m_workspace, m_actions));
    });
    m_clearSelection = new QPushButton;
    m_clearSelection->setObjectName(QStringLiteral("auditClearSelection"));
    theme::setRole(m_clearSelection, "text");
    flow->addWidget(m_clearSelection);
    connect(m_clearSelection, &QPushButton::clicked, this, &AuditPage::clearSelection);

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("auditRefresh"));
    m_refresh->setToolTip(QStringLiteral("Sinkronkan dan muat ulang Audit"));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setFixedSize(theme::kButtonHeight, theme::kButtonHeight);
    flow->addWidget(m_refresh);
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { runAction(QStringLiteral("refresh the audit trail"), refreshAudit(m_workspace, m_actions)); });
    return bar;
}

// Footer with the page line and the previous and next buttons, hidden until showTrail finds a
// non-empty result.
QWidget* AuditPage::buildFooter()
{
    m_footer = new QWidget;
    m_footer->setObjectName(QStringLiteral("auditFooter"));
    auto* layout = new QHBoxLayout(m_footer);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pageLine = new QLabel;
    m_pageLine->setObjectName(QStringLiteral("auditPageLine"));
    layout->addWidget(m_pageLine, 1);
    m_previous = new QToolButton;
    m_previous->setObjectName(QStringLiteral("auditPrevious"));
    m_previous->setIcon(iconNamed(QStringLiteral("chevron_left"), theme::kPrimary));
    m_previous->setToolTip(QStringLiteral("Halaman sebelumnya"));
    m_previous->setFixedSize(theme::kButtonHeight, theme::kButtonHeight);
    m_next = new QToolButton;
    m_next->setObjectName(QStringLiteral("auditNext"));
    m_next->setIcon(iconNamed(QStringLiteral("chevron_right"), theme::kPrimary));
    m_next->setToolTip(QStringLiteral("Halaman berikutnya"));
    m_next->setFixedSize(theme::kButtonHeight, theme::kButtonHeight);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    // Each button steps one page; stepPage clamps to the valid range.
    connect(m_previous, &QToolButton::clicked, this, [this] { stepPage(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { stepPage(1); });
    m_footer->hide();
    return m_footer;
}

// Reads again on every show, because scheduleRead ignored the changes that arrived while the page
// was hidden.
void AuditPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleRead();
}

void AuditPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Texts set in code follow a language change through retranslate.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Handles only key presses on the table. Each handled key returns true so the view does not also
// act on it; Page Up, for example, would otherwise scroll the rows instead of changing the page.
bool AuditPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // row is -1 without a current index, which turns off Space and Enter but not paging.
        const int row = m_table->currentIndex().isValid() ? m_table->currentIndex().row() : -1;
        if (key == Qt::Key_Space && row >= 0) {
            const qint64 id = m_model->entries().at(row).entry.id;
            // Space flips the id's membership in the workspace's selection, which the model only
            // mirrors.
            tick(id, !m_workspace.data().audit.selectedIds.contains(id));
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
            openDetails(row);
            return true;
        }
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            stepPage(key == Qt::Key_PageUp ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Merges requests: while a read runs, a new request only sets m_readAgain, and readTrail makes one
// more pass when the current one ends, so a burst of changes causes at most one further read.
void AuditPage::scheduleRead()
{
    if (!isVisible())
        return;
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    runAction(QStringLiteral("read the audit trail"), readTrail());
}

// Runs readOnce until a pass ends with no new request or fails; m_reading stays true meanwhile, so
// scheduleRead never starts a second reader.
QCoro::Task<> AuditPage::readTrail()
{
    const QPointer<AuditPage> self(this);
    m_reading = true;
    std::optional<QString> failure;
    do {
        // Cleared before each pass so that only requests made during this pass cause another.
        m_readAgain = false;
        try {
            auto reading = readOnce();
            co_await std::move(reading);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        // The page may have been destroyed while suspended; the QPointer detects that, and no
        // member is touched afterwards.
        if (!self)
            co_return;
    } while (m_readAgain && !failure);
    m_reading = false;
    if (failure)
        qWarning().noquote() << "Failed to load the audit trail:" << *failure;
}

// Reads only what is stale. The cached page is kept when filter and page index match and the
// trail's change mark is unchanged. The selected count is redone when the page was read again or
// the ticked ids differ from those last counted.
QCoro::Task<> AuditPage::readOnce()
{
    const QPointer<AuditPage> self(this);
    // A copy, not a reference, so filter, index and selection stay fixed across the awaits below;
    // a workspace change meanwhile sets m_readAgain and is read in the next pass.
    const AuditPageState state = m_workspace.data().audit;
    const AuditFilter filter{state.userFilter, state.activityFilter};
    AuditStore store = m_workspace.database().audit();
    // Compares the index this page was asked for, kept in m_pageRequested, rather than the
    // returned page's own pageIndex.
    bool pageCurrent = m_page && m_page->filter == filter && m_pageRequested == state.pageIndex;
    if (pageCurrent) {
        // The mark is compared with the one stored on the cached page; a different mark means the
        // trail changed, and the page is read again.
        auto marking = store.auditTrailMark();
        const ChangeMark mark = co_await std::move(marking);
        if (!self)
            co_return;
        pageCurrent = mark == m_page->mark;
    }
    if (!pageCurrent) {
        auto reading = store.auditTrailPage(filter, state.pageIndex, kEntriesPerPage);
        AuditTrailPage page = co_await std::move(reading);
        if (!self)
            co_return;
        m_page = std::move(page);
        m_pageRequested = state.pageIndex;
    }
    // m_countedSelection starts as nullopt, which differs from any set, so the first pass always
    // counts.
    if (!pageCurrent || m_countedSelection != state.selectedIds) {
        qint64 selected = 0;
        // An empty selection needs no query: its count is 0.
        if (!state.selectedIds.isEmpty()) {
            auto counting = store.selectedAuditCount(filter, state.selectedIds.values());
            selected = co_await std::move(counting);
            if (!self)
                co_return;
        }
        m_selectedCount = selected;
        m_countedSelection = state.selectedIds;
    }
    // Runs after every completed pass, even when nothing was read, so the busy state and tick
    // changes still reach the screen.
    showTrail();
}

// Pushes the cached page and selected count into every widget; before the first read, only the
// refresh button is updated.
void AuditPage::showTrail()
{
    const WorkspaceData& data = m_workspace.data();
    const bool busy = data.busy;
    // While the workspace is busy, refresh is disabled and shows the busy icon, matching
    // refreshAudit, which does nothing then.
    m_refresh->setEnabled(!busy);
    m_refresh->setIcon(busy ? busyIcon() : iconNamed(QStringLiteral("refresh"), theme::kPrimary));
    if (!m_page)
        return;
    const AuditTrailPage& page = *m_page;

    m_banner->setVisible(page.rejectedCount > 0);
    m_bannerText->setText(QString::number(page.rejectedCount) +
                          QStringLiteral(" aktivitas audit perlu ditinjau; catatan tetap tersimpan lokal dan "
                                         "aktivitas lain tetap disinkronkan."));

    // Example: 250 filtered and 3 selected give "250 aktivitas · 3 dipilih"; with none selected,
    // the hint text follows instead.
    QString countLine = QString::number(page.filteredCount) + QStringLiteral(" aktivitas");
    countLine += m_selectedCount > 0
                     ? QStringLiteral(" · ") + QString::number(m_selectedCount) + QStringLiteral(" dipilih")
                     : QStringLiteral(" · pilih kotak untuk memilih, lalu ekspor atau buka rincian");
    m_countLine->setText(countLine);
    m_export->setText(QStringLiteral("Ekspor ") + QString::number(m_selectedCount) + QStringLiteral(" dipilih"));
    m_export->setVisible(m_selectedCount > 0);
    m_clearSelection->setVisible(m_selectedCount > 0);
    fillFilters();

    const bool empty = page.filteredCount == 0;
    m_body->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_table);
    // Resets the model only when the entries differ; otherwise setSelected updates just the tick
    // column, so a tick keeps the view's current index and scroll position.
    if (m_model->entries() != page.entries)
        m_model->setPage(page.entries, AuditDirectory(data.userList, data.branchList), data.audit.selectedIds);
    else
        m_model->setSelected(data.audit.selectedIds);
    // The header's tick box mirrors how many of this page's rows are ticked.
    m_header->setTickState(m_model->pageTickState());

    m_footer->setVisible(!empty);
    // Example: pageIndex 2 with 250 filtered gives "Halaman 3 dari 3 · 250 aktivitas", with
    // Previous enabled and Next disabled.
    const qint64 pages = auditPageCount(page.filteredCount);
    m_pageLine->setText(QStringLiteral("Halaman ") + QString::number(page.pageIndex + 1) + QStringLiteral(" dari ") +
                        QString::number(pages) + QStringLiteral(" · ") + QString::number(page.filteredCount) +
                        QStringLiteral(" aktivitas"));
    m_previous->setEnabled(page.pageIndex > 0);
    m_next->setEnabled(page.pageIndex < pages - 1);
    // Emitted on every call that passes the early return for a missing page.
    Q_EMIT trailShown();
}

// Takes the actor and action lists from the cached page, or empty lists before the first read,
// when the boxes hold only the fixed entries.
void AuditPage::fillFilters()
{
    const AuditPageState& state = m_workspace.data().audit;
    const QStringList actors = m_page ? m_page->actors : QStringList();
    const QStringList actions = m_page ? m_page->actions : QStringList();
    fillFilterBox(m_userFilter, userChoices(actors, state.userFilter, m_workspace), state.userFilter);
    fillFilterBox(m_activityFilter, activityChoices(actions, state.activityFilter), state.activityFilter);
}

void AuditPage::retranslate()
{
    // Sets the texts that do not come from the page; page-dependent texts are rebuilt by the
    // fillFilters and showTrail calls below.
    m_showRejected->setText(QStringLiteral("Lihat catatan"));
    m_userCaption->setText(QStringLiteral("Kasir / pengguna"));
    m_activityCaption->setText(QStringLiteral("Jenis aktivitas"));
    m_clearSelection->setText(tx(QStringLiteral("Batal pilih"), QStringLiteral("Clear selection")));
    m_empty->setText(
        tx(QStringLiteral("Belum ada aktivitas yang sesuai filter"), QStringLiteral("No matching activity")));
    fillFilters();
    // The model's headers and the directory's names follow the language on the next read.
    m_model->setPage(m_model->entries(), AuditDirectory(m_workspace.data().userList, m_workspace.data().branchList),
                     m_workspace.data().audit.selectedIds);
    showTrail();
}

// Writes one filter, chosen by user, resets the page index to 0 and clears the ticked ids, since
// both referred to the previous filter's result.
void AuditPage::chooseFilter(bool user, const QString& value)
{
    m_workspace.update([user, value](WorkspaceData& data) {
        (user ? data.audit.userFilter : data.audit.activityFilter) = value;
        data.audit.pageIndex = 0;
        data.audit.selectedIds.clear();
    });
}

// Example: on page index 2 of 3 pages, delta +1 clamps to 2, equal to the current index, so
// nothing is written.
void AuditPage::stepPage(int delta)
{
    if (!m_page)
        return;
    const qint64 pages = auditPageCount(m_page->filteredCount);
    const int target = int(std::clamp<qint64>(m_page->pageIndex + delta, 0, pages - 1));
    if (target == m_page->pageIndex)
        return;
    // Nothing is read here; the read that follows Workspace::changed fetches the new page.
    m_workspace.update([target](WorkspaceData& data) { data.audit.pageIndex = target; });
}

// Adds or removes one id; inserting an id already present or removing an absent one leaves the set
// unchanged.
void AuditPage::tick(qint64 id, bool ticked)
{
    m_workspace.update([id, ticked](WorkspaceData& data) {
        if (ticked)
            data.audit.selectedIds.insert(id);
        else
            data.audit.selectedIds.remove(id);
    });
}

// Applies only to the entries on the current page; ticks on other pages are kept.
void AuditPage::tickPage(bool ticked)
{
    const QList<AuditListEntry> entries = m_model->entries();
    m_workspace.update([&entries, ticked](WorkspaceData& data) {
        for (const AuditListEntry& listed : entries) {
            if (ticked)
                data.audit.selectedIds.insert(listed.entry.id);
            else
                data.audit.selectedIds.remove(listed.entry.id);
        }
    });
}

// Clears ticks on every page, not just the shown one.
void AuditPage::clearSelection()
{
    m_workspace.update([](WorkspaceData& data) { data.audit.selectedIds.clear(); });
}

// Ignores rows outside the model's entries.
void AuditPage::openDetails(int row)
{
    if (row < 0 || row >= m_model->entries().size())
        return;
    runAction(QStringLiteral("show the audit details"),
              showAuditDetails(m_workspace, window(), m_model->entries().at(row)));
}

}  // namespace tessaly

#include "moc_audit_page.cpp"
