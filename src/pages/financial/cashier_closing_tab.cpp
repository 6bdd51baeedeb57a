/*
 * Builds the cashier's closing tab: the report period with a button to change it, buttons for
 * daily closing, monthly closing and archive export, a note about documents kept on the device,
 * and a card list of past closings. Button and list actions are handed to the page's coroutines
 * through startFinanceTask, with a QPointer to the page; the tab itself only reads state back.
 * refresh runs once at construction and then on each stateChanged. It redraws the period, disables
 * closing while one is busy and replaces the list rows. The list's open and print buttons, taps,
 * activation and the Print key all map a row to that row's closing report.
 */
#include "pages/financial/cashier_closing_tab.h"

#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/financial/closing_report_dialog.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Button names placed on each card; the click handler compares against them to choose between
// printing and opening.
const QString kOpenClosing = QStringLiteral("open");
const QString kPrintClosing = QStringLiteral("print");

// Sets the object name, coloured icon, height and theme role in one place; the text comes later
// from retranslate.
QPushButton* cashierTabButton(const char* objectName, const char* role, const char* icon, const QColor& iconColour)
{
    auto* button = new QPushButton;
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(iconNamed(QString::fromLatin1(icon), iconColour));
    button->setMinimumHeight(theme::kButtonHeight);
    theme::setRole(button, role);
    return button;
}

// setLayout hands the layout to the card, which is then padded by two grid units on every side.
QFrame* cashierCard(QLayout* content)
{
    auto* card = new QFrame;
    theme::setRole(card, "card");
    card->setLayout(content);
    content->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    return card;
}

}  // namespace

// The title falls back from document_number to id and then to "-", so no card is untitled. With
// period_type MONTHLY, start A and end B, the subtitle reads "Bulanan · A s.d. B", followed on a
// second line by the status and any adjustment notice. Any type other than MONTHLY is labelled
// Harian.
CommercialCard cashierClosingCard(const Json& closing)
{
    CommercialCard card;
    card.icon = QStringLiteral("receipt_long");
    card.title = jsonMemberText(closing, "document_number");
    if (card.title.isEmpty())
        card.title = jsonMemberText(closing, "id");
    if (card.title.isEmpty())
        card.title = QStringLiteral("-");
    const bool monthly = jsonMemberText(closing, "period_type") == QLatin1String("MONTHLY");
    card.subtitle = (monthly ? QStringLiteral("Bulanan") : QStringLiteral("Harian")) + QStringLiteral(" · ") +
                    QStringLiteral("%1 s.d. %2")
                        .arg(jsonMemberText(closing, "period_start"), jsonMemberText(closing, "period_end")) +
                    QLatin1Char('\n') + FinancialManagementPage::closingStatus(closing) +
                    closingAdjustmentNotice(closing);
    // Two buttons per card, open first and print second, named by kOpenClosing and kPrintClosing.
    card.buttons = {{kOpenClosing, QStringLiteral("visibility"), QStringLiteral("Buka laporan tutup buku")},
                    {kPrintClosing, QStringLiteral("print"), QStringLiteral("Cetak laporan tutup buku")}};
    return card;
}

CashierClosingTab::CashierClosingTab(FinancialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_heading(new FinanceHeading(QString(), QString(), QStringLiteral("receipt_long"))),
      m_periodCaption(new QLabel),
      m_period(new QLabel),
      m_periodButton(cashierTabButton("cashierPeriodButton", "outlined", "date_range", theme::kPrimary)),
      m_daily(cashierTabButton("cashierDailyClosing", "primary", "today", Qt::white)),
      m_monthly(cashierTabButton("cashierMonthlyClosing", "tonal", "calendar_month", theme::kPrimary)),
      m_export(cashierTabButton("cashierExportArchive", "outlined", "download", theme::kPrimary)),
      m_deviceTitle(new QLabel),
      m_deviceText(new QLabel),
      m_archiveHeading(new QLabel),
      m_list(new CommercialCardList(QStringLiteral("cashierClosingList"), cashierClosingCard))
{
    setObjectName(QStringLiteral("cashierClosingTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 0);
    column->setSpacing(2 * theme::kGrid);
    column->addWidget(m_heading);

    auto* periodLine = new QHBoxLayout;
    auto* periodTexts = new QVBoxLayout;
    m_periodCaption->setObjectName(QStringLiteral("cashierPeriodCaption"));
    theme::setRole(m_periodCaption, "muted");
    m_period->setObjectName(QStringLiteral("cashierPeriod"));
    theme::setRole(m_period, "title");
    periodTexts->addWidget(m_periodCaption);
    periodTexts->addWidget(m_period);
    periodLine->addLayout(periodTexts, 1);
    periodLine->addWidget(m_periodButton);
    column->addWidget(cashierCard(periodLine));

    auto* actions = new QWidget;
    auto* flow = new FlowLayout(theme::kGrid, actions);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {m_daily, m_monthly, m_export})
        flow->addWidget(button);
    column->addWidget(actions);

    auto* device = new QVBoxLayout;
    m_deviceTitle->setObjectName(QStringLiteral("cashierDeviceTitle"));
    theme::setRole(m_deviceTitle, "title");
    m_deviceText->setObjectName(QStringLiteral("cashierDeviceText"));
    m_deviceText->setWordWrap(true);
    device->addWidget(m_deviceTitle);
    device->addWidget(m_deviceText);
    column->addWidget(cashierCard(device));

    m_archiveHeading->setObjectName(QStringLiteral("cashierArchiveHeading"));
    theme::setRole(m_archiveHeading, "title");
    column->addWidget(m_archiveHeading);
    m_list->delegate()->setCardHeight(96);
    column->addWidget(m_list, 1);

    // The lambdas capture only this QPointer, not the tab, so each task can see when the page is
    // gone.
    const QPointer<FinancialManagementPage> alive(&m_page);
    connect(m_periodButton, &QPushButton::clicked, this,
            [alive] { startFinanceTask(alive, QStringLiteral("choose the report period"), alive->choosePeriod()); });
    // The daily button asks closeBooks for DAILY directly; the monthly button goes through
    // closeMonthFromCashierTab instead.
    connect(m_daily, &QPushButton::clicked, this, [alive] {
        startFinanceTask(alive, QStringLiteral("close the day"), alive->closeBooks(QStringLiteral("DAILY")));
    });
    connect(m_monthly, &QPushButton::clicked, this,
            [alive] { startFinanceTask(alive, QStringLiteral("close the month"), alive->closeMonthFromCashierTab()); });
    // Export always starts with the closing-daily report kind.
    connect(m_export, &QPushButton::clicked, this, [alive] {
        startFinanceTask(alive, QStringLiteral("export the closing archive"),
                         alive->chooseReportExport(QStringLiteral("closing-daily")));
    });
    // Any button name other than print opens the report, so kOpenClosing and any unknown name both
    // open it.
    connect(m_list->delegate(), &CommercialCardDelegate::buttonClicked, this,
            [this](int row, const QString& name, const QPoint&) {
                if (name == kPrintClosing)
                    printReport(row);
                else
                    openReport(row);
            });
    connect(m_list->delegate(), &CommercialCardDelegate::tapped, this, &CashierClosingTab::openReport);
    connect(m_list->view(), &QListView::activated, this, [this](const QModelIndex& index) { openReport(index.row()); });
    // A widget shortcut on the list view fires only while the list has focus, and it prints the
    // current row. With no current row the index is invalid, its row is -1 and printReport ignores
    // it.
    auto* print = new QShortcut(QKeySequence::Print, m_list->view());
    print->setContext(Qt::WidgetShortcut);
    connect(print, &QShortcut::activated, this, [this] { printReport(m_list->view()->currentIndex().row()); });
    connect(&m_page, &FinancialManagementPage::stateChanged, this, &CashierClosingTab::refresh);
    refresh();
}

void CashierClosingTab::changeEvent(QEvent* event)
{
    // Only texts depend on the language here, so retranslate is enough; the period, the button
    // states and the rows stay as they are.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CashierClosingTab::refresh()
{
    retranslate();
    const FinancialPageState& state = m_page.state();
    m_period->setText(financeDay(state.periodStart) + QStringLiteral(" – ") + financeDay(state.periodEnd));
    // Both closing buttons are disabled while a closing runs; export and the period button stay
    // usable.
    m_daily->setEnabled(!state.closingBusy);
    m_monthly->setEnabled(!state.closingBusy);
    m_list->showRows(state.closings);
}

void CashierClosingTab::retranslate()
{
    // label sends a source text through the page's translation. The heading texts, the device note
    // and the empty message are passed as written.
    const auto label = [this](const char* text) { return m_page.label(QString::fromUtf8(text)); };
    m_heading->setTexts(QStringLiteral("Laporan Tutup Buku"),
                        QStringLiteral("Buka dan cetak laporan harian atau bulanan untuk diserahkan kepada pemilik."));
    m_periodCaption->setText(label("Periode laporan"));
    m_periodButton->setText(label("Pilih tanggal"));
    m_daily->setText(label("Tutup Harian"));
    m_monthly->setText(label("Tutup Bulanan"));
    m_export->setText(label("Ekspor Arsip Excel/PDF"));
    m_deviceTitle->setText(label("Dokumen tersimpan di perangkat"));
    m_deviceText->setText(
        QStringLiteral("Kasir dapat membuka dan mencetak arsip lokal. Sinkronisasi tutup buku ke "
                       "pusat tetap memerlukan verifikasi pemilik."));
    m_archiveHeading->setText(label("Arsip Tutup Harian & Bulanan"));
    m_list->setEmptyMessage(QStringLiteral("Belum ada laporan tutup harian atau bulanan."));
}

void CashierClosingTab::openReport(int row)
{
    const QList<Json>& rows = m_list->model()->rows();
    // Rows outside the model, -1 included, are ignored, so a tap or activation on a stale row does
    // nothing.
    if (row < 0 || row >= rows.size())
        return;
    const QPointer<FinancialManagementPage> alive(&m_page);
    startFinanceTask(alive, QStringLiteral("open a closing report"), m_page.openClosingReport(rows.at(row)));
}

void CashierClosingTab::printReport(int row)
{
    const QList<Json>& rows = m_list->model()->rows();
    if (row < 0 || row >= rows.size())
        return;
    const QPointer<FinancialManagementPage> alive(&m_page);
    // Printing passes only the closing's id, while opening passes the whole row.
    startFinanceTask(alive, QStringLiteral("print a closing receipt"),
                     m_page.printClosingReceipt(jsonMemberText(rows.at(row), "id")));
}

}  // namespace tessaly

#include "moc_cashier_closing_tab.cpp"
