/*
 * A tab widget that shows either receivables or payables: a heading with export and new-bill
 * actions, four summary figures, a search field and an expandable list of party groups and their
 * bills. refresh is the central path. It runs on the page's stateChanged and on workspace changes,
 * copies the stored search text into the field, retranslates, and regroups only when the rows, the
 * party list or the day have changed. showGroups then filters those groups through searchLedger
 * into LedgerListModel. Real buttons for pay, detail and summary float over the current list item
 * on the viewport, so the keyboard can reach what the delegate paints. Both those buttons and the
 * delegate's clicks end in pay or exportParty, which start page tasks holding a QPointer to the
 * page.
 */
#include "pages/financial/ledger_tab.h"

#include "core/clock.h"
#include "core/timestamp.h"
#include "domain/json_reading.h"
#include "pages/financial/central_server_need.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "pages/financial/ledger_actions.h"
#include "pages/financial/ledger_list.h"
#include "ui/icons/icon.h"
#include "ui/lists/list_search_field.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Below this width the summary's four figures stand in two rows.
constexpr int kLedgerSummaryWideWidth = 560;

// The party list's names of the parties the rows name: a shop with many customers and few bills hashes only those.
QHash<QString, QString> ledgerPartyNames(const FinancialManagementPage& page, const LedgerKind& kind,
                                         const QList<Json>& rows)
{
    // Ids are collected first with empty names, so only parties that appear in the rows get
    // hashed.
    QHash<QString, QString> names;
    for (const Json& row : rows)
        names.insert(ledgerPartyId(row, kind), QString());
    if (names.isEmpty())
        return names;
    const auto name = [&names](const QString& id, const QString& partyName) {
        // Only ids already present are filled; parties outside the rows are ignored. If a list
        // holds the same id twice, the later entry wins.
        const auto found = names.find(id);
        if (found != names.end())
            *found = partyName;
    };
    if (kind.receivable) {
        for (const Customer& customer : page.workspace().data().customerList)
            name(customer.id, customer.name);
    } else {
        for (const Supplier& supplier : page.workspace().data().supplierList)
            name(supplier.id, supplier.name);
    }
    return names;
}

const QList<Json>& ledgerRowsOf(const FinancialManagementPage& page, const LedgerKind& kind)
{
    // Returns a reference into the page's state. refresh compares its data pointer with
    // m_groupedRows to detect a new list.
    return kind.receivable ? page.state().customerInvoices : page.state().supplierBills;
}

}  // namespace

LedgerTab::LedgerTab(FinancialManagementPage& page, const LedgerKind& kind, QWidget* extra, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_kind(kind),
      m_export(new QPushButton),
      m_newBill(new QPushButton),
      m_summary(new QFrame),
      m_summaryGrid(new QGridLayout(m_summary)),
      m_search(new ListSearchField(QString())),
      m_empty(new FinanceEmpty(QString())),
      m_view(new QListView),
      m_model(new LedgerListModel(this)),
      m_delegate(new LedgerDelegate(this)),
      m_scroll(new QScrollArea),
      m_pay(new QToolButton),
      m_detail(new QPushButton),
      m_partySummary(new QPushButton)
{
    // The object name and the search field's name differ by ledger, so both tabs can exist side by
    // side.
    setObjectName(kind.receivable ? QStringLiteral("receivablesTab") : QStringLiteral("payablesTab"));
    m_export->setObjectName(QStringLiteral("ledgerExport"));
    m_export->setIcon(iconNamed(QStringLiteral("download"), theme::kPrimary));
    m_export->setMinimumHeight(theme::kButtonHeight);
    theme::setRole(m_export, "text");
    m_newBill->setObjectName(QStringLiteral("ledgerNewBill"));
    m_newBill->setIcon(iconNamed(QStringLiteral("add"), Qt::white));
    m_newBill->setMinimumHeight(theme::kButtonHeight);
    theme::setRole(m_newBill, "primary");
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(theme::kGrid);
    actionRow->addWidget(m_export);
    actionRow->addWidget(m_newBill);
    // The heading takes the action row as its trailing widget. Its texts stay empty until
    // retranslate fills them.
    m_heading = new FinanceHeading(QString(), QString(), kind.icon, actions);

    m_summary->setObjectName(QStringLiteral("ledgerSummary"));
    m_summary->setStyleSheet(
        QStringLiteral("#ledgerSummary { background: white; border: 1px solid #D5DBE5; "
                       "border-radius: 12px; }"));
    m_summaryGrid->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    m_summaryGrid->setHorizontalSpacing(2 * theme::kGrid);
    m_summaryGrid->setVerticalSpacing(2 * theme::kGrid);
    // The order here, billed, paid, remaining and party count, is the index order that
    // showSummary, retranslate and arrangeSummary also use.
    const char* const figureNames[] = {"ledgerTotalBilled", "ledgerTotalPaid", "ledgerTotalRemaining",
                                       "ledgerPartyCount"};
    // Labels and values are only created here. arrangeSummary places them in the grid.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel;
        theme::setRole(label, "muted");
        auto* value = new QLabel;
        value->setObjectName(QString::fromLatin1(figureNames[i]));
        value->setFont(financeAmountFont(20));
        // Index 2 is the remaining figure, which is coloured apart.
        if (i == 2)
            value->setStyleSheet(QStringLiteral("color: #35589A;"));
        m_summaryLabels.append(label);
        m_summaryValues.append(value);
    }

    m_search->setObjectName(QStringLiteral("search-") + kind.ledgerKey);
    m_search->setMinimumHeight(theme::kButtonHeight);

    m_view->setObjectName(QStringLiteral("ledgerList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setFrameShape(QFrame::NoFrame);
    // The list has no scroll bars of its own. fitList sizes it to its content, and the outer
    // scroll area does the scrolling.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setMouseTracking(true);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    // The filter lets Enter on the list activate the current item.
    m_view->installEventFilter(this);

    // As children of the viewport, these buttons share the coordinates of visualRect, which
    // placeEntryButtons uses to place them.
    m_pay->setParent(m_view->viewport());
    m_pay->setObjectName(QStringLiteral("ledgerPay"));
    // It lies over the painted button of the current bill and shows only its focus ring over it.
    m_pay->setStyleSheet(
        QStringLiteral("#ledgerPay { background: transparent; border: none; }"
                       "#ledgerPay:focus { border: 2px solid #35589A; border-radius: 20px; }"));
    m_pay->setFocusPolicy(Qt::StrongFocus);
    for (QPushButton* button : {m_detail, m_partySummary}) {
        button->setParent(m_view->viewport());
        theme::setRole(button, "text");
        button->setFocusPolicy(Qt::StrongFocus);
    }
    m_detail->setObjectName(QStringLiteral("ledgerPartyDetail"));
    m_partySummary->setObjectName(QStringLiteral("ledgerPartySummary"));
    // Hidden until placeEntryButtons finds a current item that calls for them.
    m_pay->hide();
    m_detail->hide();
    m_partySummary->hide();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ledgerContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    column->setSpacing(2 * theme::kGrid);
    column->addWidget(m_heading);
    column->addWidget(m_summary);
    column->addWidget(m_search);
    column->addWidget(m_empty);
    column->addWidget(m_view);
    // The optional extra widget sits below the list, above the stretch.
    if (extra)
        column->addWidget(extra);
    column->addStretch();
    m_scroll->setObjectName(QStringLiteral("ledgerScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // Keyboard order runs from the search field to the list, then to the floating buttons.
    setTabOrder(m_search, m_view);
    setTabOrder(m_view, m_pay);
    setTabOrder(m_pay, m_detail);
    setTabOrder(m_detail, m_partySummary);

    // Tasks can outlive the page. The QPointer becomes null once the page is destroyed.
    const QPointer<FinancialManagementPage> alive(&page);
    // Copied out, so the new-bill lambda does not capture this.
    const bool receivable = kind.receivable;
    connect(m_export, &QPushButton::clicked, this, [alive, this] {
        if (alive)
            startFinanceTask(alive, QStringLiteral("export a ledger"), alive->chooseReportExport(m_kind.ledgerKey));
    });
    connect(m_newBill, &QPushButton::clicked, this, [alive, receivable] {
        startFinanceTask(alive, QStringLiteral("create a bill"), createLedgerBill(alive, receivable));
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The search is stored in the page's state under the ledger key. showGroups only filters
        // the existing groups and does not regroup.
        m_page.setLedgerSearch(m_kind.ledgerKey, text);
        showGroups();
    });
    connect(m_delegate, &LedgerDelegate::toggleClicked, this, [this](int item) { m_model->toggle(item); });
    connect(m_delegate, &LedgerDelegate::payClicked, this, &LedgerTab::pay);
    connect(m_delegate, &LedgerDelegate::exportClicked, this,
            [this](int item, const QString& report) { exportParty(item, report == QLatin1String("summary")); });
    // These act on the current row. pay and exportParty check the range themselves, so an invalid
    // index (row -1) does nothing.
    connect(m_pay, &QToolButton::clicked, this, [this] { pay(m_view->currentIndex().row()); });
    connect(m_detail, &QPushButton::clicked, this, [this] { exportParty(m_view->currentIndex().row(), false); });
    connect(m_partySummary, &QPushButton::clicked, this, [this] { exportParty(m_view->currentIndex().row(), true); });
    // The list's height follows every reset, insert and removal in the model.
    connect(m_model, &QAbstractItemModel::modelReset, this, &LedgerTab::fitList);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &LedgerTab::fitList);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LedgerTab::fitList);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        placeEntryButtons();
        if (!current.isValid())
            return;
        const QRect rect = m_view->visualRect(current);
        // Mapped through the viewport into the scroll content, because only the outer area
        // scrolls. The margin is half the item's height plus one grid step.
        const QPoint centre = m_view->viewport()->mapTo(m_scroll->widget(), rect.center());
        m_scroll->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + theme::kGrid);
    });
    connect(&page, &FinancialManagementPage::stateChanged, this, &LedgerTab::refresh);
    connect(&page.workspace(), &Workspace::changed, this, [this] {
        // A workspace change forces regrouping only when the party list or the day changed. The OR
        // keeps a regroup already pending.
        m_regroup = m_regroup || groupInputsChanged();
        refresh();
    });
    // First fill, before any signal has fired.
    refresh();
}

LedgerTab::~LedgerTab()
{
    // The model and the view go before this tab's own connections do; none of them may reach a half-gone list.
    QObject::disconnect(m_view->selectionModel(), nullptr, this, nullptr);
    QObject::disconnect(m_model, nullptr, this, nullptr);
    m_view->removeEventFilter(this);
}

bool LedgerTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // Only Return or Enter with a current item are consumed. Every other key reaches the view
        // as usual.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_view->currentIndex().isValid()) {
            activate(m_view->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LedgerTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Widget texts first, then the model's language for the painted rows.
        retranslate();
        m_model->setLanguageCode(m_page.languageCode());
    }
    QWidget::changeEvent(event);
}

void LedgerTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The search field takes focus each time the tab is shown.
    m_search->setFocus(Qt::OtherFocusReason);
}

void LedgerTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can change the column count and move items, so the floating buttons follow.
    arrangeSummary();
    placeEntryButtons();
}

void LedgerTab::refresh()
{
    const QList<Json>& rows = ledgerRowsOf(m_page, m_kind);
    // m_groupedRows shares data with the page's list. A replaced list, or one changed in place
    // (which detaches it), has a different data pointer or size, and that forces a regroup.
    if (rows.constData() != m_groupedRows.constData() || rows.size() != m_groupedRows.size())
        m_regroup = true;
    const QString search = m_page.state().ledgerSearch.value(m_kind.ledgerKey);
    if (search != m_search->text()) {
        // textChanged is blocked so that copying the stored text neither writes back to the state
        // nor filters again.
        const QSignalBlocker quiet(m_search);
        m_search->setText(search);
    }
    retranslate();
    // Nothing that grouping depends on changed, so only the figures are rewritten.
    if (!m_regroup) {
        showSummary();
        return;
    }
    m_regroup = false;
    // These copies share data with the sources. refresh and groupInputsChanged later compare
    // identity against them.
    m_groupedRows = rows;
    m_namedCustomers = m_page.workspace().data().customerList;
    m_namedSuppliers = m_page.workspace().data().supplierList;
    // The day is kept so overdue counts are regrouped when the date rolls over.
    m_groupedDay = financeToday(m_page);
    m_groups = groupLedger(rows, m_kind, ledgerPartyNames(m_page, m_kind, rows), m_groupedDay);
    m_totals = ledgerTotals(rows);
    showSummary();
    showGroups();
}

void LedgerTab::showSummary()
{
    // Without the server's data the figures are unknown, not zero.
    if (!m_page.state().hasServerData) {
        const QString unknown = m_page.languageCode() == QLatin1String("en") ? QStringLiteral("Needs the server")
                                                                             : QStringLiteral("Perlu server pusat");
        for (QLabel* value : std::as_const(m_summaryValues))
            value->setText(unknown);
        return;
    }
    // Totals cover all rows, not only the search matches. The party count includes the group of
    // rows without a party.
    m_summaryValues.at(0)->setText(money(Json(m_totals.billed)));
    m_summaryValues.at(1)->setText(money(Json(m_totals.paid)));
    m_summaryValues.at(2)->setText(money(Json(m_totals.remaining)));
    m_summaryValues.at(3)->setText(QString::number(m_groups.size()));
}

bool LedgerTab::groupInputsChanged() const
{
    const WorkspaceData& data = m_page.workspace().data();
    // isSharedWith compares identity, not contents, so an equal but separately built list still
    // counts as a change.
    const bool partiesKept = m_kind.receivable ? data.customerList.isSharedWith(m_namedCustomers)
                                               : data.supplierList.isSharedWith(m_namedSuppliers);
    return !partiesKept || financeToday(m_page) != m_groupedDay;
}

void LedgerTab::showGroups()
{
    const QList<int> shown = searchLedger(m_groups, m_search->text());
    m_model->show(m_groupedRows, m_groups, shown, m_page.languageCode());
    m_empty->setMessage(emptyMessage());
    // The empty message and the list are shown alternately.
    m_empty->setVisible(shown.isEmpty());
    m_view->setVisible(!shown.isEmpty());
}

void LedgerTab::retranslate()
{
    const bool english = m_page.languageCode() == QLatin1String("en");
    m_heading->setTexts(m_page.label(m_kind.title), m_page.label(m_kind.subtitle));
    m_export->setText(m_page.label(QStringLiteral("Ekspor rekap")));
    m_newBill->setText(m_page.label(QStringLiteral("Tagihan baru")));
    enableWithCentralServer(*m_newBill, m_page, QStringLiteral("Tagihan baru"), QStringLiteral("A new bill"));
    m_summaryLabels.at(0)->setText(m_page.label(QStringLiteral("Total tagihan")));
    m_summaryLabels.at(1)->setText(m_page.label(QStringLiteral("Sudah dibayar")));
    m_summaryLabels.at(2)->setText(m_page.label(QStringLiteral("Sisa saldo")));
    // The party-count label and the search hint come straight from the kind rather than through
    // page.label.
    m_summaryLabels.at(3)->setText(english ? m_kind.partyCountLabelEnglish : m_kind.partyCountLabel);
    m_search->setPlaceholderText(english ? m_kind.searchHintEnglish : m_kind.searchHint);
    const QString payText = english ? QStringLiteral("Record payment") : QStringLiteral("Catat pembayaran");
    m_pay->setToolTip(payText);
    m_pay->setAccessibleName(payText);
    m_detail->setText(english ? QStringLiteral("Details") : QStringLiteral("Detail"));
    m_partySummary->setText(english ? QStringLiteral("Summary") : QStringLiteral("Rekap"));
    m_empty->setMessage(emptyMessage());
    // A language change can come before any resize, so the summary is arranged here too. The call
    // returns early when the column count is unchanged.
    arrangeSummary();
}

QString LedgerTab::emptyMessage() const
{
    const bool english = m_page.languageCode() == QLatin1String("en");
    // Bills are the server's alone: without its data an empty list says nothing about what is owed.
    if (const std::optional<QString> need =
            centralServerNeed(m_page, m_kind.title, financeLabel(m_kind.title, QStringLiteral("en"))))
        return *need;
    // No rows at all gives the ledger's own empty text. Rows that exist but match no search give
    // the "no matching" text.
    if (m_groupedRows.isEmpty())
        return english ? m_kind.emptyTextEnglish : m_kind.emptyText;
    return english ? QStringLiteral("No matching bills.") : QStringLiteral("Tagihan tidak ditemukan.");
}

void LedgerTab::arrangeSummary()
{
    // For example, width 600 gives four columns in one label-and-value row pair. Width 400 gives
    // two columns: figures 0 and 1 in grid rows 0–1, figures 2 and 3 in rows 2–3.
    const int columns = width() >= kLedgerSummaryWideWidth ? 4 : 2;
    if (columns == m_summaryColumns)
        return;
    m_summaryColumns = columns;
    // Every widget is taken out first, so none is left in two cells.
    for (int i = 0; i < 4; ++i) {
        m_summaryGrid->removeWidget(m_summaryLabels.at(i));
        m_summaryGrid->removeWidget(m_summaryValues.at(i));
    }
    for (int i = 0; i < 4; ++i) {
        // Each figure takes two grid rows, its label above its value.
        const int row = (i / columns) * 2;
        m_summaryGrid->addWidget(m_summaryLabels.at(i), row, i % columns);
        m_summaryGrid->addWidget(m_summaryValues.at(i), row + 1, i % columns);
    }
}

void LedgerTab::fitList()
{
    // A fixed height of the content plus 2 pixels shows the whole list inside the outer scroll
    // area. The layout is redone before the buttons are placed on the new item rects.
    m_view->setFixedHeight(m_model->contentHeight() + 2);
    m_view->doItemsLayout();
    placeEntryButtons();
}

void LedgerTab::placeEntryButtons()
{
    const QModelIndex current = m_view->currentIndex();
    bool payShown = false;
    bool exportShown = false;
    // The rowCount check guards against a current index left stale by a model change.
    if (current.isValid() && current.row() < m_model->rowCount()) {
        const QRect rect = m_view->visualRect(current);
        const LedgerListModel::Item& item = m_model->itemAt(current.row());
        if (item.entry == LedgerListModel::Entry::Bill) {
            const Json& row = m_model->rows().at(item.row);
            // Pay shows only while paidAmount is below amount, the same raw test that pay repeats.
            payShown = numValue(jsonMember(row, "paidAmount")) < numValue(jsonMember(row, "amount"));
            m_pay->setGeometry(LedgerDelegate::billButtonRect(rect));
        } else if (item.entry == LedgerListModel::Entry::Figures) {
            // The figures item of a group without a party id offers no export, in line with
            // exportParty's refusal.
            exportShown = !m_model->groupOf(current.row()).partyId.isEmpty();
            m_detail->setGeometry(LedgerDelegate::exportButtonRect(rect, false));
            m_partySummary->setGeometry(LedgerDelegate::exportButtonRect(rect, true));
        }
    }
    m_pay->setVisible(payShown);
    m_detail->setVisible(exportShown);
    m_partySummary->setVisible(exportShown);
}

void LedgerTab::activate(int item)
{
    if (item < 0 || item >= m_model->rowCount())
        return;
    const LedgerListModel::Item& entry = m_model->itemAt(item);
    // A group header toggles open or closed and stays current. A bill starts a payment. Other
    // entries do nothing.
    if (entry.entry == LedgerListModel::Entry::Group) {
        m_model->toggle(item);
        m_view->setCurrentIndex(m_model->index(item));
    } else if (entry.entry == LedgerListModel::Entry::Bill) {
        pay(item);
    }
}

void LedgerTab::pay(int item)
{
    if (item < 0 || item >= m_model->rowCount() || m_model->itemAt(item).entry != LedgerListModel::Entry::Bill)
        return;
    // The row is copied, so the task keeps its bill even if the model is refilled meanwhile.
    const Json row = m_model->rows().at(m_model->itemAt(item).row);
    // Fully paid or overpaid bills are ignored.
    if (numValue(jsonMember(row, "paidAmount")) >= numValue(jsonMember(row, "amount")))
        return;
    const QPointer<FinancialManagementPage> alive(&m_page);
    startFinanceTask(alive, QStringLiteral("record a payment"), recordLedgerPayment(alive, m_kind.receivable, row));
}

void LedgerTab::exportParty(int item, bool summary)
{
    if (item < 0 || item >= m_model->rowCount())
        return;
    // groupOf gives the group of any item inside it, so any of the group's items can start the
    // export.
    const QString party = m_model->groupOf(item).partyId;
    if (party.isEmpty())
        return;
    const QPointer<FinancialManagementPage> alive(&m_page);
    // The kind picks the summary or detail report, and the group's rows go with the export.
    startFinanceTask(alive, QStringLiteral("export a party's ledger"),
                     exportLedgerForParty(alive, summary ? m_kind.summaryReport : m_kind.detailReport, party,
                                          m_model->groupRows(item)));
}

}  // namespace tessaly

#include "moc_ledger_tab.cpp"
