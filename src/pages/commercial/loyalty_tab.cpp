/*
 * Shows the page's loyalty account rows as cards and routes their buttons to the loyalty actions.
 * The card list is refilled from the page state each time stateChanged fires, and cardOf builds
 * each card from its row alone. openMenu offers actions by consent: record consent when it is
 * missing, or revoke it and issue a voucher when it is given. Every chosen action runs through
 * runAction with a QPointer to the page.
 */
#include "pages/commercial/loyalty_tab.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "pages/commercial/loyalty_actions.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QEvent>
#include <QListView>
#include <QMenu>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The codes also become the menu actions' object names.
const QString kConsent = QStringLiteral("CONSENT");
const QString kRevoke = QStringLiteral("REVOKE");
const QString kVoucher = QStringLiteral("VOUCHER");

}  // namespace

LoyaltyTab::LoyaltyTab(CommercialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_heading(new CommercialHeading(QStringLiteral("badge"))),
      m_cards(new CommercialCardList(QStringLiteral("loyaltyList"), &LoyaltyTab::cardOf))
{
    setObjectName(QStringLiteral("loyaltyTab"));
    arrangeCommercialTab(this, m_heading, m_cards);

    connect(m_cards->delegate(), &CommercialCardDelegate::buttonClicked, this,
            [this](int row, const QString& name, const QPoint& position) {
                // The row is read from the model when the click happens, so it reflects the latest
                // showRows.
                const Json account = m_cards->model()->rows().at(row);
                if (name == QLatin1String("points"))
                    runAction(QStringLiteral("adjust loyalty points"), adjustLoyaltyPoints(&m_page, account));
                else
                    openMenu(row, position);
            });
    // Enter on a card offers its menu, as the menu button does.
    connect(m_cards->view(), &QListView::activated, this, [this](const QModelIndex& index) {
        // The menu opens at the centre of the activated card, mapped to screen coordinates.
        openMenu(index.row(), list()->viewport()->mapToGlobal(list()->visualRect(index).center()));
    });
    connect(&m_page, &CommercialManagementPage::stateChanged, this,
            [this] { m_cards->showRows(m_page.state().loyaltyAccounts); });
    retranslate();
    m_cards->showRows(m_page.state().loyaltyAccounts);
}

QListView* LoyaltyTab::list() const
{
    return m_cards->view();
}

CommercialCardModel* LoyaltyTab::model() const
{
    return m_cards->model();
}

CommercialCard LoyaltyTab::cardOf(const Json& account)
{
    const QString name = jsonTextOrEmpty(jsonMember(account, "customer_name"));
    const QString tier = jsonTextOrEmpty(jsonMember(account, "tier"));
    const bool consent = commercial::loyaltyConsent(account);
    const Json& localOnly = jsonMember(account, "local_only");
    // A missing tier is shown as BRONZE, the same as loyaltyTier gives below 1000 points.
    QString subtitle = jsonTextOrEmpty(jsonMember(account, "phone")) + QStringLiteral(" · ") +
                       (tier.isEmpty() ? QStringLiteral("BRONZE") : tier) + QStringLiteral(" · ") +
                       (consent ? QStringLiteral("Persetujuan aktif") : QStringLiteral("Belum menyetujui"));
    // Only a boolean true counts; localLoyaltyAccount sets it on rows built from local data.
    if (localOnly.is_boolean() && localOnly.get<bool>())
        subtitle += QStringLiteral(" · data lokal");
    CommercialCard card;
    // A nameless account shows "?" as its letter.
    card.letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    card.title = name;
    card.subtitle = subtitle;
    card.trailing = QString::number(commercial::number(jsonMember(account, "balance"))) + QStringLiteral(" poin");
    // The points button takes consent as its last value, while the menu button's value is always
    // true.
    card.buttons = {{QStringLiteral("points"), QStringLiteral("edit"), QStringLiteral("Sesuaikan poin"), consent},
                    {QStringLiteral("menu"), QStringLiteral("more_vert"), QStringLiteral("Aksi loyalitas"), true}};
    card.tappable = false;
    return card;
}

QStringList LoyaltyTab::menuActions(const Json& account)
{
    if (!commercial::loyaltyConsent(account))
        return {kConsent};
    return {kRevoke, kVoucher};
}

void LoyaltyTab::openMenu(int row, const QPoint& globalPosition)
{
    const Json account = m_cards->model()->rows().at(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("loyaltyMenu"));
    // Each popup deletes itself when closed, so repeated opens do not pile up menus.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& code : menuActions(account)) {
        QAction* action = nullptr;
        if (code == kConsent)
            action = menu->addAction(QStringLiteral("Catat persetujuan"));
        else if (code == kRevoke)
            action = menu->addAction(QStringLiteral("Cabut persetujuan"));
        else
            action = menu->addAction(tx(QStringLiteral("Terbitkan voucher"), QStringLiteral("Issue voucher")));
        action->setObjectName(code);
        // The lambda holds a QPointer and copies of the account and code rather than the model
        // row, so an action started now still runs after the list is refilled.
        const QPointer<CommercialManagementPage> page(&m_page);
        connect(action, &QAction::triggered, this, [page, account, code] {
            if (code == kVoucher)
                runAction(QStringLiteral("issue a voucher"), issueLoyaltyVoucher(page, account));
            else
                runAction(QStringLiteral("change loyalty consent"),
                          changeLoyaltyConsent(page, account, code == kConsent));
        });
    }
    menu->popup(globalPosition);
}

void LoyaltyTab::changeEvent(QEvent* event)
{
    // A language change resets the heading and empty-list texts before the base class handles the
    // event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LoyaltyTab::retranslate()
{
    m_heading->setTexts(QStringLiteral("Program Loyalitas"),
                        QStringLiteral("Saldo, tingkatan, dan penyesuaian poin pelanggan."));
    m_cards->setEmptyMessage(QStringLiteral("Belum ada pelanggan untuk program loyalitas."));
}

}  // namespace tessaly

#include "moc_loyalty_tab.cpp"
