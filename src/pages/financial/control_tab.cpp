/*
 * The owner's control tab of the financial page. The constructor builds the heading, the metric
 * cards, the closing and report buttons and five card sections once. `refresh` then refills their
 * texts and rows from the page state, and it runs on every `stateChanged` of the page, every
 * `Workspace::changed` and every language change. Button clicks and row taps hand page coroutines
 * to `startFinanceTask` through a `QPointer` to the page. Product pictures are looked up in a copy
 * of the workspace's product list, indexed by id and name at the first look-up, and the seller
 * lists redraw when the photos report `ready`.
 */
#include "pages/financial/control_tab.h"

#include "domain/json_reading.h"
#include "pages/financial/central_server_need.h"
#include "pages/financial/finance_product_photos.h"
#include "pages/financial/finance_row_list.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "pages/financial/owner_control_rules.h"
#include "pages/financial/owner_tab_pieces.h"
#include "ui/confirm_dialog.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// One metric card: its shown label, the key its value is read from in the owner dashboard, its
// icon name, and whether the value is formatted as money.
struct ControlFigure {
    const char* label;
    const char* key;
    const char* icon;
    bool currency;
};

// Cards appear in this order. The labels are Indonesian in both languages, and only the
// voided-transaction count is not money.
const ControlFigure kControlFigures[] = {
    {"Omzet tersinkron", "revenue", "payments", true},
    {"Laba Kotor", "gross_profit", "trending_up", true},
    {"Biaya", "expenses", "receipt_long", true},
    {"MDR Kartu", "merchant_card_fees", "credit_card", true},
    {"Arus Kas Tunai", "cash_flow", "point_of_sale", true},
    {"Rata-rata Nota", "average_transaction", "receipt", true},
    {"Diskon", "discounts", "sell", true},
    {"Pajak", "taxes", "percent", true},
    {"Transaksi Batal", "voided_transactions", "block", false},
};

// Only the exact code "en" counts as English; every other code falls back to Indonesian.
bool controlInEnglish(const FinancialManagementPage& page)
{
    return page.languageCode() == QLatin1String("en");
}

QString controlText(const FinancialManagementPage& page, const char* indonesian, const char* english)
{
    return QString::fromUtf8(controlInEnglish(page) ? english : indonesian);
}

// The style is re-polished only when the role really changes, so the stylesheet rules keyed on the
// role take effect. `refresh` calls this each time, so equal roles skip the re-polish.
void setButtonRole(QPushButton* button, const char* role)
{
    if (button->property(theme::kRole).toString() == QLatin1String(role))
        return;
    theme::setRole(button, role);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

// Creates the button without text; `refresh` sets it in the page's language and recolours the
// icons of the two closing buttons.
QPushButton* controlButton(const QString& objectName, const QString& icon)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setMinimumHeight(theme::kButtonHeight);
    // Enter presses a focused button, as Space does.
    button->setAutoDefault(true);
    button->setIcon(iconNamed(icon, theme::kPrimary));
    return button;
}

// The dialog of an overdue receivable; "Buka Piutang" moves the page to its receivables tab.
QCoro::Task<> showOverdueReceivable(QPointer<FinancialManagementPage> page, Json alert)
{
    // The page is used before the first suspension without a check. Only after the dialog returns
    // can it be gone, which the `QPointer` test below covers.
    const OverdueReceivableText text = overdueReceivableText(alert, page->languageCode());
    const bool english = controlInEnglish(*page);
    ConfirmQuestion question{
        .name = QStringLiteral("overdueReceivable"),
        .title = text.title,
        .text = text.dialogLines.join(QLatin1Char('\n')),
        .cancelText = english ? QStringLiteral("Close") : QStringLiteral("Tutup"),
        .confirmText = english ? QStringLiteral("Open Receivables") : QStringLiteral("Buka Piutang"),
        .confirmIcon = {}};
    auto asking = askConfirmation(page->window(), std::move(question));
    const bool open = co_await std::move(asking);
    // Nothing happens if the page was destroyed or hidden while the dialog was open, or if it is
    // in cashier mode.
    if (open && page && page->isVisible() && !page->cashierMode())
        page->setCurrentTab(3);
}

}  // namespace

// Everything is created once here; later changes only go through `refresh`. The column holds, top
// to bottom: heading, metrics, the flowing row of buttons, then the sections in the order they are
// added.
ControlTab::ControlTab(FinancialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_photos(new FinanceProductPhotos(this)),
      m_metrics(financeMetricHolder(QStringLiteral("controlMetrics"))),
      m_period(financePeriodButton(page, QStringLiteral("controlPeriod"))),
      m_daily(controlButton(QStringLiteral("controlDailyClosing"), QStringLiteral("today"))),
      m_monthly(controlButton(QStringLiteral("controlMonthlyClosing"), QStringLiteral("calendar_month"))),
      m_reportReceipt(controlButton(QStringLiteral("controlReportReceipt"), QStringLiteral("print"))),
      m_export(controlButton(QStringLiteral("controlExport"), QStringLiteral("download"))),
      m_paymentNote(financeTextLine(QStringLiteral("controlPaymentNote"), "muted"))
{
    setObjectName(QStringLiteral("controlTab"));
    m_heading = new FinanceHeading(QString(), QString(), QStringLiteral("fact_check"));
    QVBoxLayout* column = financeScrollColumn(this);
    column->addWidget(m_heading);
    column->addWidget(m_metrics);
    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("controlButtons"));
    auto* flow = new FlowLayout(theme::kGrid, buttons);
    for (QPushButton* button : {m_period, m_daily, m_monthly, m_reportReceipt, m_export})
        flow->addWidget(button);
    column->addWidget(buttons);

    // Each lambda captures this guard rather than the page. Each click builds a new task of the
    // page and passes it to `startFinanceTask` with a text naming the action.
    const QPointer<FinancialManagementPage> alive(&page);
    connect(m_daily, &QPushButton::clicked, this, [alive] {
        startFinanceTask(alive, QStringLiteral("close the day's books"), alive->closeBooks(QStringLiteral("DAILY")));
    });
    connect(m_monthly, &QPushButton::clicked, this, [alive] {
        startFinanceTask(alive, QStringLiteral("close the month's books"),
                         alive->closeBooks(QStringLiteral("MONTHLY")));
    });
    connect(m_reportReceipt, &QPushButton::clicked, this, [alive] {
        startFinanceTask(alive, QStringLiteral("print the sales report receipt"), alive->printSalesReportReceipt());
    });
    connect(m_export, &QPushButton::clicked, this,
            [alive] { startFinanceTask(alive, QStringLiteral("export a report"), alive->chooseReportExport()); });

    // The note sits between this section's title and its rows. A card's subtitle reads, for
    // example, "3 transaksi" or "3 transactions", and its trailing text is the amount as money.
    m_payments = addSection(
        column, QStringLiteral("controlPayments"),
        [this](const Json& row) {
            CommercialCard card;
            card.icon = QStringLiteral("payments");
            card.title = jsonMemberText(row, "payment_method");
            card.subtitle = jsonMemberText(row, "transactions") + controlText(m_page, " transaksi", " transactions");
            card.trailing = money(jsonMember(row, "amount"));
            card.tappable = false;
            return card;
        },
        m_paymentNote);
    // Example subtitle: "Qty 12 · Average price Rp… · Gross profit Rp…", with the row's revenue on
    // the right. `refresh` limits the list to the first 10 rows.
    m_bestSellers = addSection(column, QStringLiteral("controlBestSellers"), [this](const Json& row) {
        CommercialCard card;
        card.icon = QStringLiteral("inventory_2");
        card.picture = productPicture(row);
        card.title = dashboardProductName(row);
        const bool english = controlInEnglish(m_page);
        card.subtitle = QStringLiteral("Qty ") + jsonMemberText(row, "quantity") +
                        (english ? QStringLiteral(" · Average price ") : QStringLiteral(" · Harga rata-rata ")) +
                        money(jsonMember(row, "average_price")) +
                        (english ? QStringLiteral(" · Gross profit ") : QStringLiteral(" · Laba kotor ")) +
                        money(jsonMember(row, "gross_profit"));
        card.trailing = money(jsonMember(row, "revenue"));
        card.tappable = false;
        return card;
    });
    // `refresh` limits this list to the first 5 rows of slow_products.
    m_slowSellers = addSection(column, QStringLiteral("controlSlowSellers"), [this](const Json& row) {
        CommercialCard card;
        card.icon = QStringLiteral("hourglass_empty");
        card.picture = productPicture(row);
        card.title = dashboardProductName(row);
        card.subtitle = controlText(m_page, "Qty periode: ", "Period quantity: ") + jsonMemberText(row, "quantity");
        card.trailing = money(jsonMember(row, "revenue"));
        card.tappable = false;
        return card;
    });
    // Overdue receivables get their own card in the page's language; every other event type gets
    // the generic operational card.
    m_alerts = addSection(column, QStringLiteral("controlAlerts"), [this](const Json& alert) {
        if (jsonMemberText(alert, "event_type") == QLatin1String("RECEIVABLE_OVERDUE"))
            return overdueReceivableCard(alert, m_page.languageCode());
        return operationalAlertCard(alert);
    });
    m_closings = addSection(column, QStringLiteral("controlClosings"), [this](const Json& closing) {
        // A till without a central server can never send its closings; one whose server is away is told so when
        // it tries, as the connection may be back by then.
        const std::optional<QString> noServer =
            m_page.workspace().data().deviceRecord.linked
                ? std::nullopt
                : centralServerNeed(m_page, QStringLiteral("Sinkronisasi tutup buku"),
                                    QStringLiteral("Sending a closing"));
        // `noServer` is empty when the device is linked; otherwise it is the text
        // `centralServerNeed` gives. The card also gets the page's `closingBusy` flag and
        // language.
        return closingRowCard(closing, m_page.state().closingBusy, m_page.languageCode(), noServer.value_or(QString()));
    });
    column->addStretch();

    // Both a tap and a card button reach `openOverdueReceivable`, which ignores every alert that
    // is not RECEIVABLE_OVERDUE.
    connect(m_alerts.rows, &FinanceRowList::tapped, this, &ControlTab::openOverdueReceivable);
    connect(m_alerts.rows, &FinanceRowList::buttonClicked, this,
            [this](const Json& alert, const QString&) { openOverdueReceivable(alert); });
    // Tapping a closing row behaves like its "closingOpen" button, which `runClosingButton`
    // handles by its fallback branch.
    connect(m_closings.rows, &FinanceRowList::tapped, this,
            [this](const Json& closing) { runClosingButton(closing, QStringLiteral("closingOpen")); });
    connect(m_closings.rows, &FinanceRowList::buttonClicked, this, &ControlTab::runClosingButton);
    // Thumbnails arrive after the cards are first drawn; redrawing lets the seller cards pick up
    // the pictures now ready.
    connect(m_photos, &FinanceProductPhotos::ready, this, [this] {
        m_bestSellers.rows->redraw();
        m_slowSellers.rows->redraw();
    });
    // The first `refresh` runs at the end of construction, so the tab shows the current state
    // before any signal arrives.
    connect(&m_page, &FinancialManagementPage::stateChanged, this, &ControlTab::refresh);
    connect(&m_page.workspace(), &Workspace::changed, this, &ControlTab::refresh);
    refresh();
}

// Derives object names from `name`: the title from name + "Title", the empty message name +
// "Empty". The empty widget sits below the rows, and `showSection` toggles it.
ControlTab::Section ControlTab::addSection(QVBoxLayout* column, const QString& name, CommercialCardSource cardOf,
                                           QWidget* note)
{
    Section section;
    section.title = financeSectionTitle(name + QStringLiteral("Title"));
    section.rows = new FinanceRowList(name, std::move(cardOf));
    section.empty = new FinanceEmpty(QString());
    section.empty->setObjectName(name + QStringLiteral("Empty"));
    column->addWidget(section.title);
    if (note)
        column->addWidget(note);
    column->addWidget(section.rows);
    column->addWidget(section.empty);
    return section;
}

// Re-running `refresh` on a language change updates every text that is chosen by the language
// code.
void ControlTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

// `m_products` shares data with the workspace list. Any change to that list detaches it from the
// copy and gives it a new data pointer, so an equal pointer and size mean the same list and the
// indexes stay valid.
void ControlTab::followProducts()
{
    const QList<Product>& products = m_page.workspace().data().productList;
    if (products.constData() == m_products.constData() && products.size() == m_products.size())
        return;
    m_products = products;
    // Made again when a card first asks for a picture: most refreshes draw none.
    m_productById.clear();
    m_productByName.clear();
}

// Only the first product with a given id or name is indexed, so duplicates resolve to the earliest
// position in the list.
void ControlTab::indexProducts()
{
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        if (!m_productById.contains(m_products.at(i).id))
            m_productById.insert(m_products.at(i).id, i);
        if (!m_productByName.contains(m_products.at(i).name))
            m_productByName.insert(m_products.at(i).name, i);
    }
}

// An empty id index means the indexes are not built yet. With an empty product list they are
// rebuilt, trivially, on every call.
QImage ControlTab::productPicture(const Json& row)
{
    if (m_productById.isEmpty())
        indexProducts();
    // A missing key yields `size()`, which matches no product. Taking the smaller position prefers
    // whichever match comes first: an id match at 4 and a name match at 2 give product 2; neither
    // match gives an empty image.
    const qsizetype none = m_products.size();
    const qsizetype byId = m_productById.value(dashboardProductId(row), none);
    const qsizetype byName = m_productByName.value(dashboardProductName(row), none);
    const qsizetype first = std::min(byId, byName);
    if (first == none)
        return {};
    return m_photos->thumbnail(m_products.at(first).imagePath);
}

// The empty message shows exactly when `rows` is empty. The rows are moved into the list widget
// afterwards.
void ControlTab::showSection(Section& section, const QString& title, QList<Json> rows, const QString& empty)
{
    section.title->setText(title);
    section.empty->setMessage(empty);
    section.empty->setVisible(rows.isEmpty());
    section.rows->setRows(std::move(rows));
}

void ControlTab::refresh()
{
    // Runs first, so the picture look-ups while the cards redraw below use the current product
    // list.
    followProducts();
    const FinancialPageState& state = m_page.state();
    const QString language = m_page.languageCode();
    const QString period = financePeriodText(m_page);
    // The heading's title and its "Data tersinkron di server." suffix stay Indonesian; only the
    // branch label and period text vary.
    m_heading->setTexts(QStringLiteral("Kontrol Pemilik"), m_page.branchLabel() + QStringLiteral(" · ") + period +
                                                               QStringLiteral(" · Data tersinkron di server."));
    const Json& dashboard = state.ownerDashboard;
    QList<MetricCardTexts> cards;
    for (const ControlFigure& figure : kControlFigures) {
        cards.append({QString::fromUtf8(figure.label),
                      financeMetricValue(jsonMember(dashboard, figure.key), figure.currency, language),
                      QString::fromLatin1(figure.icon)});
    }
    showMetricCards(m_metrics, cards);

    m_period->setText(period);
    m_daily->setText(m_page.label(QStringLiteral("Tutup Harian")));
    m_monthly->setText(m_page.label(QStringLiteral("Tutup Bulanan")));
    m_reportReceipt->setText(m_page.label(QStringLiteral("Cetak Struk Laporan")));
    m_export->setText(m_page.label(QStringLiteral("Ekspor Laporan")));
    // The chosen closing type's button gets the "primary" role with a white icon, and the other
    // button has no role and a primary-colour icon. While a closing is busy both are disabled.
    const bool monthly = state.closingType == QLatin1String("MONTHLY");
    setButtonRole(m_daily, monthly ? "" : "primary");
    setButtonRole(m_monthly, monthly ? "primary" : "");
    m_daily->setIcon(iconNamed(QStringLiteral("today"), monthly ? theme::kPrimary : QColor(Qt::white)));
    m_monthly->setIcon(iconNamed(QStringLiteral("calendar_month"), monthly ? QColor(Qt::white) : theme::kPrimary));
    m_daily->setEnabled(!state.closingBusy);
    m_monthly->setEnabled(!state.closingBusy);

    m_paymentNote->setText(QStringLiteral("Nilai nota setelah retur, dikelompokkan menurut metode pada nota."));
    // Payment rows are shown in full, best sellers capped at 10 and slow sellers at 5; the
    // closings below take the first 10 via `mid`, which returns the whole list when it is shorter.
    showSection(m_payments, m_page.label(QStringLiteral("Penjualan Bersih per Metode")),
                financeObjectRows(jsonMember(dashboard, "payment_summary")),
                controlText(m_page, "Belum ada pembayaran pada periode ini.", "No payments in this period."));
    showSection(m_bestSellers, m_page.label(QStringLiteral("Produk Terlaris")),
                financeObjectRows(jsonMember(dashboard, "product_summary"), 10),
                controlText(m_page, "Belum ada produk terjual pada periode ini.", "No products sold in this period."));
    showSection(
        m_slowSellers, m_page.label(QStringLiteral("Produk Lambat Terjual")),
        financeObjectRows(jsonMember(dashboard, "slow_products"), 5),
        controlText(m_page, "Belum ada data penjualan produk pada periode ini.", "No product sales in this period."));
    // Entries of `state.alerts` that are not JSON objects are dropped before display.
    QList<Json> alerts;
    for (const Json& alert : state.alerts) {
        if (alert.is_object())
            alerts.append(alert);
    }
    showSection(m_alerts, m_page.label(QStringLiteral("Peringatan Operasional")), std::move(alerts),
                controlText(m_page, "Tidak ada peringatan operasional.", "No operational alerts."));
    showSection(m_closings, m_page.label(QStringLiteral("Tutup Buku Terakhir")), state.closings.mid(0, 10),
                controlText(m_page, "Belum ada tutup buku.", "No closing records yet."));
}

// Only RECEIVABLE_OVERDUE alerts open the dialog; taps on other alerts do nothing.
void ControlTab::openOverdueReceivable(const Json& alert)
{
    if (jsonMemberText(alert, "event_type") != QLatin1String("RECEIVABLE_OVERDUE"))
        return;
    const QPointer<FinancialManagementPage> alive(&m_page);
    startFinanceTask(alive, QStringLiteral("show an overdue receivable"), showOverdueReceivable(alive, alert));
}

// "closingSync" and "closingPrint" act on the closing's id. Every other button name, including
// "closingOpen" from a row tap, opens the report with the whole closing row.
void ControlTab::runClosingButton(const Json& closing, const QString& button)
{
    const QPointer<FinancialManagementPage> alive(&m_page);
    const QString id = jsonMemberText(closing, "id");
    if (button == QLatin1String("closingSync"))
        startFinanceTask(alive, QStringLiteral("sync a closing"), alive->syncLocalClosing(id));
    else if (button == QLatin1String("closingPrint"))
        startFinanceTask(alive, QStringLiteral("print a closing receipt"), alive->printClosingReceipt(id));
    else
        startFinanceTask(alive, QStringLiteral("open a closing report"), alive->openClosingReport(closing));
}

}  // namespace tessaly

#include "moc_control_tab.cpp"
