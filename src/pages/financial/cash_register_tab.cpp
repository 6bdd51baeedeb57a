/*
 * Builds the cash tab: one card per register, the empty-state notes, the settings menu and a
 * collapsible section for inactive registers. The tab calls refresh whenever the page emits
 * stateChanged or the language changes. refresh retranslates every text and shows or hides the
 * notes. It rebuilds the cards only when the drawer list or the language differs from what is
 * currently shown. Each card takes its buttons and menu entries from cashRegisterOffer and passes
 * the chosen action to runCashRegisterAction. The settings menu is refilled each time it opens and
 * starts createCashRegister or addFinanceCategory, always as a finance task that holds the page by
 * QPointer.
 */
#include "pages/financial/cash_register_tab.h"

#include "domain/json_reading.h"
#include "pages/financial/cash_register_actions.h"
#include "pages/financial/cash_register_rules.h"
#include "pages/financial/central_server_need.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Linear search by id. An unknown or missing branch gives an empty name, which the card then
// leaves out of its subtitle.
QString cashBranchName(const FinancialManagementPage& page, const QString& branchId)
{
    for (const Branch& branch : page.workspace().data().branchList) {
        if (branch.id == branchId)
            return branch.name;
    }
    return {};
}

// An empty note with one button under it.
QWidget* cashEmptyWithButton(FinanceEmpty* note, QPushButton* button)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(note);
    column->addWidget(button, 0, Qt::AlignHCenter);
    return box;
}

// Takes items from index 0 until the layout is empty. Each widget is hidden and detached at once,
// so it leaves the layout now. It is deleted only through deleteLater, so a card whose own button
// or menu entry led to this rebuild is not destroyed while its signal is still being handled.
void clearCashCards(QWidget* holder)
{
    QLayout* layout = holder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// The card keeps its own copy of the drawer, and every action it starts uses that copy. An action
// therefore targets the register as it was when the card was built.
CashRegisterCard::CashRegisterCard(FinancialManagementPage& page, Json drawer, QWidget* parent)
    : QFrame(parent), m_page(page), m_drawer(std::move(drawer))
{
    setObjectName(QStringLiteral("cashCard"));
    theme::setRole(this, "card");
    const QString status = jsonMemberText(m_drawer, "status");
    const CashRegisterOffer offer = cashRegisterOffer(m_drawer);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    column->setSpacing(theme::kGrid);
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(jsonMemberText(m_drawer, "name"));
    name->setObjectName(QStringLiteral("cashCardName"));
    theme::setRole(name, "title");
    texts->addWidget(name);
    QStringList line;
    // The subtitle reads "branch · status", or the status alone when no branch name is found.
    if (const QString branch = cashBranchName(page, jsonMemberText(m_drawer, "branchId")); !branch.isEmpty())
        line << branch;
    line << page.label(cashStatusLabel(status));
    auto* subtitle = new QLabel(line.join(QStringLiteral(" · ")));
    subtitle->setObjectName(QStringLiteral("cashCardStatus"));
    theme::setRole(subtitle, "muted");
    texts->addWidget(subtitle);
    top->addLayout(texts, 1);

    auto* manage = new QToolButton;
    manage->setObjectName(QStringLiteral("cashManage"));
    manage->setToolTip(page.label(QStringLiteral("Kelola kas")));
    manage->setAccessibleName(manage->toolTip());
    manage->setIcon(iconNamed(QStringLiteral("more_vert"), theme::kPrimary));
    manage->setIconSize(QSize(22, 22));
    manage->setMinimumSize(40, 40);
    manage->setPopupMode(QToolButton::InstantPopup);
    manage->setFocusPolicy(Qt::StrongFocus);
    auto* menu = new QMenu(manage);
    menu->setObjectName(QStringLiteral("cashManageMenu"));
    for (const QString& action : offer.menu) {
        QAction* entry = menu->addAction(escapeMnemonic(page.label(cashActionText(action))));
        // Object names are cashMenu plus the code, such as cashMenuDEACTIVATE, so each entry can
        // be found by its action.
        entry->setObjectName(QStringLiteral("cashMenu") + action);
        // The action code is captured by value, so each entry runs its own action even after the
        // loop ends.
        connect(entry, &QAction::triggered, this, [this, action] { run(action); });
    }
    manage->setMenu(menu);
    top->addWidget(manage, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* balanceRow = new QHBoxLayout;
    auto* caption = new QLabel(page.label(QStringLiteral("Saldo tercatat")));
    theme::setRole(caption, "muted");
    balanceRow->addWidget(caption);
    auto* balance = new QLabel(money(jsonMember(m_drawer, "currentBalance")));
    balance->setObjectName(QStringLiteral("cashCardBalance"));
    balance->setFont(financeAmountFont());
    balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    balanceRow->addWidget(balance, 1);
    column->addLayout(balanceRow);

    if (!offer.buttons.isEmpty()) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(theme::kGrid);
        for (const QString& action : offer.buttons) {
            auto* button = new QPushButton(escapeMnemonic(page.label(cashActionText(action))));
            button->setObjectName(QStringLiteral("cashButton") + action);
            button->setMinimumHeight(theme::kButtonHeight);
            // The first offered button is primary and the rest are tonal. For an ACTIVE register
            // that makes IN primary, and OUT and CLOSE tonal.
            theme::setRole(button, action == offer.buttons.first() ? "primary" : "tonal");
            connect(button, &QPushButton::clicked, this, [this, action] { run(action); });
            buttons->addWidget(button);
        }
        buttons->addStretch();
        column->addLayout(buttons);
    }
}

// Wraps the page in a QPointer so the started task can tell if the page is destroyed before it
// finishes.
void CashRegisterCard::run(const QString& action)
{
    const QPointer<FinancialManagementPage> page(&m_page);
    startFinanceTask(page, QStringLiteral("run a cash register action"), runCashRegisterAction(page, m_drawer, action));
}

// Every child widget is created in the initializer list and gets its parent later from the layouts
// built below.
CashRegisterTab::CashRegisterTab(FinancialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_settings(new QToolButton),
      m_unavailableNote(new FinanceEmpty(QString())),
      m_retry(new QPushButton),
      m_noneReadyNote(new FinanceEmpty(QString())),
      m_addRegister(new QPushButton),
      m_cards(new QWidget),
      m_inactiveToggle(new QToolButton),
      m_inactiveCards(new QWidget)
{
    setObjectName(QStringLiteral("cashTab"));
    m_settings->setObjectName(QStringLiteral("cashSettings"));
    m_settings->setPopupMode(QToolButton::InstantPopup);
    m_settings->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_settings->setIcon(iconNamed(QStringLiteral("settings"), theme::kPrimary));
    m_settings->setMinimumHeight(theme::kButtonHeight);
    m_settings->setFocusPolicy(Qt::StrongFocus);
    auto* settingsMenu = new QMenu(m_settings);
    settingsMenu->setObjectName(QStringLiteral("cashSettingsMenu"));
    m_settings->setMenu(settingsMenu);
    // The menu is rebuilt on each opening rather than once, so its entries use the language
    // current at that moment.
    connect(settingsMenu, &QMenu::aboutToShow, this, &CashRegisterTab::fillSettingsMenu);
    m_heading = new FinanceHeading(QString(), QString(), QStringLiteral("account_balance_wallet"), m_settings);

    m_retry->setObjectName(QStringLiteral("cashRetry"));
    theme::setRole(m_retry, "text");
    // Retry only starts a reload of the whole page; the tab itself is redrawn through refresh.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        startFinanceTask(QPointer<FinancialManagementPage>(&m_page), QStringLiteral("reload the financial page"),
                         m_page.load());
    });
    m_unavailable = cashEmptyWithButton(m_unavailableNote, m_retry);
    m_addRegister->setObjectName(QStringLiteral("cashAddRegister"));
    theme::setRole(m_addRegister, "text");
    connect(m_addRegister, &QPushButton::clicked, this, [this] {
        const QPointer<FinancialManagementPage> page(&m_page);
        startFinanceTask(page, QStringLiteral("create a cash register"), createCashRegister(page));
    });
    m_noneReady = cashEmptyWithButton(m_noneReadyNote, m_addRegister);

    auto* cardsLayout = new QVBoxLayout(m_cards);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->setSpacing(theme::kGrid * 3 / 2);
    m_inactiveToggle->setObjectName(QStringLiteral("cashInactiveToggle"));
    m_inactiveToggle->setCheckable(true);
    // The inactive section starts collapsed. Toggling switches the arrow between right and down
    // and shows or hides the inactive cards with it.
    m_inactiveToggle->setChecked(false);
    m_inactiveToggle->setArrowType(Qt::RightArrow);
    m_inactiveToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_inactiveToggle->setMinimumHeight(40);
    connect(m_inactiveToggle, &QToolButton::toggled, this, [this](bool open) {
        m_inactiveToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_inactiveCards->setVisible(open);
    });
    auto* inactiveLayout = new QVBoxLayout(m_inactiveCards);
    inactiveLayout->setContentsMargins(0, 0, 0, 0);
    inactiveLayout->setSpacing(theme::kGrid * 3 / 2);
    m_inactiveCards->hide();

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    column->setSpacing(2 * theme::kGrid);
    column->addWidget(m_heading);
    column->addWidget(m_unavailable);
    column->addWidget(m_noneReady);
    column->addWidget(m_cards);
    column->addWidget(m_inactiveToggle, 0, Qt::AlignLeft);
    column->addWidget(m_inactiveCards);
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // refresh runs once now to fill every text and card, and again on each later state change of
    // the page.
    connect(&m_page, &FinancialManagementPage::stateChanged, this, &CashRegisterTab::refresh);
    refresh();
}

// A language change goes through refresh, not retranslate alone, because the cards hold translated
// labels. They are rebuilt only when the language differs from m_shownLanguage.
void CashRegisterTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

// The unavailable note appears only when there is no server data and no load in progress, so it
// stays hidden while loading.
void CashRegisterTab::refresh()
{
    retranslate();
    const FinancialPageState& state = m_page.state();
    m_settings->setVisible(state.hasServerData);
    m_unavailable->setVisible(!state.hasServerData && !state.loading);
    // Comparing with the last shown list keeps the cards, and any manage menu that is open, in
    // place when a state change leaves the drawers and the language as they were.
    if (state.cashDrawers != m_shownDrawers || m_page.languageCode() != m_shownLanguage)
        showCards();
    // Checked after showCards, so the note follows the new visibility of m_cards.
    // isVisibleTo(this) ignores whether the tab itself is on screen. A list holding only inactive
    // registers still shows this note, because m_cards is hidden when no register goes into it.
    m_noneReady->setVisible(state.hasServerData && !m_cards->isVisibleTo(this));
}

void CashRegisterTab::showCards()
{
    // Stored before building so the next refresh can tell whether anything changed.
    m_shownDrawers = m_page.state().cashDrawers;
    m_shownLanguage = m_page.languageCode();
    clearCashCards(m_cards);
    clearCashCards(m_inactiveCards);
    bool anyActive = false;
    bool anyInactive = false;
    for (const Json& drawer : std::as_const(m_shownDrawers)) {
        // Only INACTIVE goes to the collapsed section; ACTIVE, CLOSED and any other status go to
        // the main list.
        const bool inactive = jsonMemberText(drawer, "status") == QLatin1String("INACTIVE");
        (inactive ? anyInactive : anyActive) = true;
        (inactive ? m_inactiveCards : m_cards)->layout()->addWidget(new CashRegisterCard(m_page, drawer));
    }
    m_cards->setVisible(anyActive);
    m_inactiveToggle->setVisible(anyInactive);
    // The toggle keeps its checked state across rebuilds, so a section the user expanded stays
    // expanded.
    m_inactiveCards->setVisible(anyInactive && m_inactiveToggle->isChecked());
}

void CashRegisterTab::retranslate()
{
    m_heading->setTexts(QStringLiteral("Kas Tunai"),
                        QStringLiteral("Lihat saldo dan catat uang tunai yang masuk atau keluar."));
    const QString settings = m_page.label(QStringLiteral("Pengaturan kas"));
    m_settings->setText(settings);
    m_settings->setToolTip(settings);
    // Without a central server neither connecting nor trying again brings the balances.
    const std::optional<QString> noServer =
        m_page.workspace().data().deviceRecord.linked
            ? std::nullopt
            : centralServerNeed(m_page, QStringLiteral("Saldo kas"), QStringLiteral("Cash balances"));
    // The note's text and the retry button's visibility both follow noServer. An unlinked device
    // sees the central server message with no retry button; a linked one sees the connect message
    // with the button.
    m_unavailableNote->setMessage(noServer.value_or(
        m_page.label(QStringLiteral("Saldo kas belum tersedia. Sambungkan ke server lalu coba lagi."))));
    m_retry->setText(m_page.label(QStringLiteral("Coba lagi")));
    m_retry->setVisible(!noServer);
    m_noneReadyNote->setMessage(m_page.label(QStringLiteral("Belum ada kas tunai yang siap digunakan.")));
    m_addRegister->setText(m_page.label(QStringLiteral("Tambah kas tunai")));
    m_inactiveToggle->setText(m_page.label(QStringLiteral("Kas nonaktif")));
}

// Cleared first because this runs on every aboutToShow; without it the entries would pile up. The
// lambdas hold the page by QPointer rather than holding this tab.
void CashRegisterTab::fillSettingsMenu()
{
    QMenu* menu = m_settings->menu();
    menu->clear();
    const QPointer<FinancialManagementPage> page(&m_page);
    QAction* add = menu->addAction(m_page.label(QStringLiteral("Tambah kas tunai")));
    add->setObjectName(QStringLiteral("cashSettingsAddRegister"));
    connect(add, &QAction::triggered, this,
            [page] { startFinanceTask(page, QStringLiteral("create a cash register"), createCashRegister(page)); });
    // One entry per direction, named cashSettingsAddReasonIN and cashSettingsAddReasonOUT. The
    // direction is captured by value for its task.
    for (const QString& direction : {QStringLiteral("IN"), QStringLiteral("OUT")}) {
        QAction* reason = menu->addAction(m_page.label(direction == QLatin1String("IN")
                                                           ? QStringLiteral("Tambah kategori kas masuk")
                                                           : QStringLiteral("Tambah kategori kas keluar")));
        reason->setObjectName(QStringLiteral("cashSettingsAddReason") + direction);
        connect(reason, &QAction::triggered, this, [page, direction] {
            startFinanceTask(page, QStringLiteral("add a cash reason"), addFinanceCategory(page, direction));
        });
    }
}

}  // namespace tessaly

#include "moc_cash_register_tab.cpp"
