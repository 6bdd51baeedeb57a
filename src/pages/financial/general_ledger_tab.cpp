/*
 * Builds the general ledger tab: a wrapping row of four action buttons and a note, then the trial
 * balance as a card list. Each button starts one ledger coroutine through startFinanceTask and
 * passes it a QPointer to the page, which turns null when the page is destroyed, so the running
 * task can tell the page is gone. refresh re-sets every text and reloads the trial balance rows
 * from the page's state. It runs once in the constructor, again on each stateChanged from the
 * page, and again on a language change.
 */
#include "pages/financial/general_ledger_tab.h"

#include "domain/json_reading.h"
#include "pages/financial/central_server_need.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "pages/financial/general_ledger_actions.h"
#include "pages/financial/owner_tab_pieces.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Filled buttons get the "primary" theme role and a white icon. The others get an icon in the
// primary color, which reads against their plain background.
QPushButton* ledgerButton(const QString& objectName, const QString& icon, bool filled)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setMinimumHeight(theme::kButtonHeight);
    // Enter presses a focused button, as Space does.
    button->setAutoDefault(true);
    button->setIcon(iconNamed(icon, filled ? QColor(Qt::white) : theme::kPrimary));
    if (filled)
        theme::setRole(button, "primary");
    return button;
}

}  // namespace

// Cards are built only from the row's code, name, account_type, debit, credit and balance members;
// money formats the three amounts. Tapping is switched off, so a trial balance row opens nothing.
CommercialCard trialBalanceCard(const Json& row)
{
    CommercialCard card;
    card.icon = QStringLiteral("account_balance");
    card.title = jsonMemberText(row, "code") + QStringLiteral(" · ") + jsonMemberText(row, "name");
    card.subtitle = jsonMemberText(row, "account_type") + QStringLiteral(" · Debit ") +
                    money(jsonMember(row, "debit")) + QStringLiteral(" · Kredit ") + money(jsonMember(row, "credit"));
    card.trailing = money(jsonMember(row, "balance"));
    card.tappable = false;
    return card;
}

GeneralLedgerTab::GeneralLedgerTab(FinancialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_journal(ledgerButton(QStringLiteral("ledgerJournal"), QStringLiteral("post_add"), true)),
      m_defaults(ledgerButton(QStringLiteral("ledgerDefaults"), QStringLiteral("playlist_add_check"), false)),
      m_defaultsNote(financeTextLine(QStringLiteral("ledgerDefaultsNote"), "note")),
      m_lock(ledgerButton(QStringLiteral("ledgerLockMonth"), QStringLiteral("lock"), false)),
      m_closeYear(ledgerButton(QStringLiteral("ledgerCloseYear"), QStringLiteral("event_available"), false)),
      m_trialTitle(financeSectionTitle(QStringLiteral("ledgerTrialTitle"))),
      m_rows(new CommercialCardList(QStringLiteral("ledgerTrialBalance"), trialBalanceCard))
{
    setObjectName(QStringLiteral("generalLedgerTab"));
    // The cards follow the view's width.
    m_rows->view()->setResizeMode(QListView::Adjust);
    m_rows->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The heading starts with empty texts; refresh fills them in straight after the constructor's
    // wiring.
    m_heading = new FinanceHeading(QString(), QString(), QStringLiteral("account_balance"));
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("ledgerActions"));
    // FlowLayout moves the buttons and the note onto new lines when the tab is too narrow to hold
    // them in one row.
    auto* flow = new FlowLayout(theme::kGrid, actions);
    // The cap makes the long note wrap inside 420 px instead of widening its line of the flow.
    m_defaultsNote->setMaximumWidth(420);
    // The casts give the braced list a single element type, QWidget*, so the range-for can iterate
    // over it.
    for (QWidget* part :
         {static_cast<QWidget*>(m_journal), static_cast<QWidget*>(m_defaults), static_cast<QWidget*>(m_defaultsNote),
          static_cast<QWidget*>(m_lock), static_cast<QWidget*>(m_closeYear)})
        flow->addWidget(part);

    auto* column = new QVBoxLayout(this);
    // There is no bottom margin, so the list reaches the tab's lower edge.
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 0);
    column->setSpacing(2 * theme::kGrid);
    column->addWidget(m_heading);
    column->addWidget(actions);
    column->addWidget(m_trialTitle);
    // A stretch of 1 gives the trial balance list all the height the other rows leave over.
    column->addWidget(m_rows, 1);

    const QPointer<FinancialManagementPage> alive(&page);
    connect(m_journal, &QPushButton::clicked, this,
            [alive] { startFinanceTask(alive, QStringLiteral("post a journal"), createJournal(alive)); });
    connect(m_defaults, &QPushButton::clicked, this, [alive] {
        startFinanceTask(alive, QStringLiteral("prepare the standard accounts"), createDefaultAccounts(alive));
    });
    connect(m_lock, &QPushButton::clicked, this,
            [alive] { startFinanceTask(alive, QStringLiteral("lock a ledger month"), lockPeriod(alive)); });
    connect(m_closeYear, &QPushButton::clicked, this,
            [alive] { startFinanceTask(alive, QStringLiteral("close a fiscal year"), closeFiscalYear(alive)); });
    // Any change to the page state rebuilds the texts and the rows.
    connect(&m_page, &FinancialManagementPage::stateChanged, this, &GeneralLedgerTab::refresh);
    refresh();
}

void GeneralLedgerTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        refresh();
        // The cards are painted from the model, so a repaint is forced after the texts change
        // language.
        m_rows->view()->viewport()->update();
    }
    QWidget::changeEvent(event);
}

void GeneralLedgerTab::refresh()
{
    m_heading->setTexts(QStringLiteral("Buku Besar"),
                        QStringLiteral("Akun, jurnal berimbang, neraca saldo, dan penutupan periode."));
    m_journal->setText(m_page.label(QStringLiteral("Buat Jurnal")));
    // Only the journal button is passed through enableWithCentralServer here; the other three
    // buttons are never disabled in this file.
    enableWithCentralServer(*m_journal, m_page, QStringLiteral("Jurnal baru"), QStringLiteral("A new journal"));
    m_defaults->setText(m_page.label(QStringLiteral("Periksa Akun Standar")));
    m_defaultsNote->setText(
        QStringLiteral("Akun standar tersimpan untuk seluruh perangkat toko. Muat ulang untuk "
                       "melihat perubahan dari perangkat lain."));
    m_lock->setText(m_page.label(QStringLiteral("Kunci Bulan")));
    m_closeYear->setText(m_page.label(QStringLiteral("Tutup Tahun")));
    m_trialTitle->setText(m_page.label(QStringLiteral("Neraca Saldo")));
    m_rows->setEmptyMessage(QStringLiteral("Belum ada akun buku besar."));
    // showRows replaces the whole list with the current trialBalance rows; an empty list shows the
    // message set just above.
    m_rows->showRows(m_page.state().trialBalance);
}

}  // namespace tessaly

#include "moc_general_ledger_tab.cpp"
