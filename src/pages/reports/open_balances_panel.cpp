/*
 * Shows open customer receivables and supplier payables. The rows come either from the server
 * balances kept in the workspace or from a local database read. refresh() picks the source and
 * starts a local read at most once per workspace full load, only while visible, then draws.
 * readLocalBalances runs as a coroutine that stores the rows and calls refresh() again. draw()
 * rebuilds the two section widgets only when the rows, the source or finance access changed,
 * swapping them into the layout in place.
 */
#include "pages/reports/open_balances_panel.h"

#include "core/async.h"
#include "core/row_json.h"
#include "core/text_format.h"
#include "data/database/sales_store.h"
#include "domain/json_reading.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"
#include "workspace/workspace_support.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Any other party type, including a missing one, counts as a customer.
bool isSupplierBalance(const Json& row)
{
    return jsonMemberText(row, "party_type") == QLatin1String("SUPPLIER");
}

QTableWidgetItem* balanceAmountItem(qint64 amount)
{
    auto* item = new QTableWidgetItem(formatRupiah(amount));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

OpenBalancesPanel::OpenBalancesPanel(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QFrame(parent),
      m_workspace(workspace),
      m_actions(actions),
      m_source(new QLabel),
      m_loading(new QLabel(QStringLiteral("Memuat…"))),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("openBalancesPanel"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_source->setObjectName(QStringLiteral("openBalancesSource"));
    m_source->setWordWrap(true);
    theme::setRole(m_source, "muted");
    m_loading->setObjectName(QStringLiteral("openBalancesLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setMinimumHeight(80);
    theme::setRole(m_loading, "muted");
    m_layout->addWidget(m_source);
    m_layout->addWidget(m_loading);
}

void OpenBalancesPanel::showEvent(QShowEvent* event)
{
    // Every show refreshes; this is where a read that was skipped while hidden gets started.
    QFrame::showEvent(event);
    refresh();
}

void OpenBalancesPanel::refresh()
{
    const WorkspaceData& data = m_workspace.data();
    // Server rows are used only when the role may view central reports and the server balances
    // were loaded for the branch active now; after a branch switch the panel falls back to local
    // rows.
    const bool fromServer = m_workspace.canViewCentralReports() && data.serverBalancesBranchId &&
                            *data.serverBalancesBranchId == data.activeBranchId;
    // A read starts only in local mode, when no read has followed the current full load, when none
    // is running, and while the panel is visible. m_readAfterLoad is empty before the first read,
    // so the first visible refresh always reads. After load 3 has been read, fullLoads becoming 4
    // starts another read.
    if (!fromServer && m_readAfterLoad != data.fullLoads && !m_reading && isVisible())
        runAction(QStringLiteral("read the open balances"), readLocalBalances(data.fullLoads));

    m_source->setText(fromServer ? QStringLiteral("Saldo dari server · cabang aktif")
                                 : QStringLiteral("Saldo lokal · muat laporan pusat untuk saldo server terkini"));
    // Only until the first local read finishes is the loading label shown alone. Later reads leave
    // the earlier rows drawn.
    if (!fromServer && !m_localRows) {
        m_loading->show();
        return;
    }
    m_loading->hide();
    draw(fromServer ? m_workspace.serverOpenReceivables() : *m_localRows, fromServer);
}

QCoro::Task<> OpenBalancesPanel::readLocalBalances(qint64 load)
{
    // The panel may be destroyed while the read is awaited; the QPointer is checked after
    // resuming, before any member is touched.
    QPointer<OpenBalancesPanel> self(this);
    m_reading = true;
    SalesStore sales(m_workspace.database());
    auto reading = guardedRead(QStringLiteral("open receivables"), sales.openReceivables());
    const std::optional<QList<Row>> rows = co_await std::move(reading);
    if (!self)
        co_return;
    m_reading = false;
    QList<Json> balances;
    // A read that yields no value is stored as an empty list, so the sections show "no open bills"
    // instead of the loading label.
    for (const Row& row : rows.value_or(QList<Row>()))
        balances.append(rowToJson(row));
    m_localRows = std::move(balances);
    // The load recorded is the one current when the read began. If another load landed meanwhile,
    // refresh() below sees a mismatch and reads once more.
    m_readAfterLoad = load;
    refresh();
    // Emitted after the redraw, so listeners see the panel already drawn from the new rows.
    Q_EMIT localBalancesRead();
}

void OpenBalancesPanel::draw(const QList<Json>& rows, bool fromServer)
{
    const bool canOpenFinance = m_workspace.canAccessPage(kFinancePage);
    const std::pair<bool, bool> sourceAndAccess{fromServer, canOpenFinance};
    // The redraw is skipped when sections exist, source and finance access are unchanged, and the
    // rows share their list data with the last drawn list. An equal list built separately still
    // redraws.
    if (m_sections && m_drawnSourceAndAccess == sourceAndAccess && rows.isSharedWith(m_drawnRows))
        return;
    m_drawnRows = rows;
    m_drawnSourceAndAccess = sourceAndAccess;

    QList<Json> customers;
    QList<Json> suppliers;
    for (const Json& row : rows)
        (isSupplierBalance(row) ? suppliers : customers).append(row);

    auto* sections = new QWidget;
    auto* layout = new QVBoxLayout(sections);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(section(QStringLiteral("Piutang Pelanggan Terbuka"), customers, kReceivablesTab));
    layout->addWidget(section(QStringLiteral("Utang Pemasok Terbuka"), suppliers, kPayablesTab));
    if (m_sections) {
        // replaceWidget hands back the layout item that held the old sections; that item is
        // deleted now, while the old widget is deleted later through the event loop.
        delete m_layout->replaceWidget(m_sections, sections);
        m_sections->deleteLater();
    } else {
        m_layout->addWidget(sections);
    }
    m_sections = sections;
}

QWidget* OpenBalancesPanel::section(const QString& title, const QList<Json>& rows, int financeTab)
{
    auto* box = new QWidget;
    box->setObjectName(financeTab == kReceivablesTab ? QStringLiteral("openReceivablesSection")
                                                     : QStringLiteral("openPayablesSection"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QLabel(title);
    theme::setRole(heading, "title");
    layout->addWidget(heading);

    auto* card = new QFrame;
    theme::setRole(card, "card");
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(card);
    if (rows.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Tidak ada tagihan terbuka."));
        none->setObjectName(QStringLiteral("openBalancesNone"));
        theme::setRole(none, "muted");
        cardLayout->addWidget(none);
        return box;
    }

    // Buttons take finance access as it is at draw time; draw() redraws when that access changes.
    const bool canOpenFinance = m_workspace.canAccessPage(kFinancePage);
    auto* table = new QTableWidget(int(rows.size()), 5);
    table->setObjectName(QStringLiteral("openBalancesTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Pihak"), QStringLiteral("Total"), QStringLiteral("Dibayar"),
                                      QStringLiteral("Sisa"), QStringLiteral("Aksi")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setTabKeyNavigation(false);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are made taller than a button so the action column's buttons fit.
    table->verticalHeader()->setDefaultSectionSize(theme::kButtonHeight + 8);
    for (int index = 0; index < rows.size(); ++index) {
        const Json& row = rows.at(index);
        const qint64 amount = wholeNumberReading(jsonMember(row, "amount"));
        const qint64 paid = wholeNumberReading(jsonMember(row, "paid"));
        table->setItem(index, 0, new QTableWidgetItem(jsonMemberText(row, "party_name")));
        table->setItem(index, 1, balanceAmountItem(amount));
        table->setItem(index, 2, balanceAmountItem(paid));
        // The rest is amount minus paid: 500,000 with 200,000 paid shows 300,000.
        table->setItem(index, 3, balanceAmountItem(amount - paid));
        auto* open = new QPushButton(QStringLiteral("Buka di Keuangan"));
        open->setObjectName(QStringLiteral("openInFinance"));
        theme::setRole(open, "text");
        open->setEnabled(canOpenFinance);
        // The tab is captured by value, so each button opens the tab of its own section.
        connect(open, &QPushButton::clicked, this, [this, financeTab] { openFinance(financeTab); });
        table->setCellWidget(index, 4, open);
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // The height fits every row with scrolling off: the header, the rows times the row height,
    // both frame edges, plus 16 pixels.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                          int(rows.size()) * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth() +
                          16);
    cardLayout->addWidget(table);
    return box;
}

void OpenBalancesPanel::openFinance(int tab)
{
    // The tab is stored in the workspace before the page opens, so it is already set when the
    // finance page is shown.
    m_workspace.update([tab](WorkspaceData& data) { data.financeTab = tab; });
    m_actions.openPage(kFinancePage);
}

}  // namespace tessaly

#include "moc_open_balances_panel.cpp"
