/*
 * Hosts the commercial management page: a tab bar over stacked tabs, a busy bar, a banner, and the
 * shared state that every tab reads. load runs runLoad, repeating it while a write asks for a
 * reload during it. runLoad starts the server reads, stores what arrived in the local commercial
 * cache through storeAndShow, and uses loadLocalFallback when storing fails. Each state change
 * goes through publish, which updates the page's own widgets and emits stateChanged for the tabs.
 * Writes end in finishWrite, which reloads or waits for the running load through the shared
 * CommercialLoadSignal.
 */
#include "pages/commercial/commercial_management_page.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/row_json.h"
#include "data/database/commercial_cache.h"
#include "data/database/local_database.h"
#include "data/database/party_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/master_data.h"
#include "pages/commercial/batch_tab.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "pages/commercial/loyalty_tab.h"
#include "pages/commercial/price_rules_tab.h"
#include "pages/commercial/promotions_tab.h"
#include "pages/commercial/reservations_tab.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The comparison is exact and case-sensitive; any other role sees only the batch tab.
bool roleHasFullAccess(const QString& role)
{
    static const QStringList fullAccessRoles{QStringLiteral("pemilik"), QStringLiteral("owner"),
                                             QStringLiteral("admin"), QStringLiteral("supervisor")};
    return fullAccessRoles.contains(role);
}

using ListRead = std::optional<QList<Json>>;

// Awaits one read of the load: its list, or nothing after a failure, whose name then joins the failed names in
// the order the failures happen.
QCoro::Task<ListRead> readList(QString name, QCoro::Task<QList<Json>> reading, std::shared_ptr<QStringList> failed)
{
    // Only std::exception failures are caught. The read then gives nullopt, so the other reads
    // still complete; other exception types propagate.
    try {
        co_return co_await std::move(reading);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Failed to load" << name << error.what();
        failed->append(name);
    }
    co_return std::nullopt;
}

// Has the same type as a real read, so reads this role does not make can fill the same variables.
QCoro::Task<ListRead> skippedRead()
{
    co_return std::nullopt;
}

// Takes the rows by value and normalises each one in place.
QList<Json> displayed(QList<Json> rows, Json (*normalise)(Json))
{
    for (Json& row : rows)
        row = normalise(std::move(row));
    return rows;
}

QList<Json> displayedRows(const QList<Row>& rows, Json (*normalise)(Json))
{
    QList<Json> result;
    result.reserve(rows.size());
    for (const Row& row : rows)
        result.append(normalise(rowToJson(row)));
    return result;
}

}  // namespace

// Access is fixed from the role active at construction; a later role change does not rebuild the
// tabs.
CommercialManagementPage::CommercialManagementPage(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QWidget(parent),
      m_workspace(workspace),
      m_actions(actions),
      m_fullAccess(roleHasFullAccess(workspace.activeRole())),
      m_loadSignal(std::make_shared<CommercialLoadSignal>()),
      m_tabs(new QTabBar),
      m_progress(new QProgressBar),
      m_banner(new QFrame),
      m_bannerText(new QLabel),
      m_retry(new QPushButton),
      m_views(new QStackedWidget)
{
    setObjectName(QStringLiteral("commercialPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabs->setObjectName(QStringLiteral("commercialTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 10px 18px; margin: 8px 4px 8px 0; border-radius: 18px; color: #35589A; }"
        "QTabBar::tab:selected { background: #35589A; color: white; }"
        "QTabBar::tab:!selected:hover { background: #E3EAF7; }"));
    auto* tabLine = new QHBoxLayout;
    tabLine->setContentsMargins(3 * theme::kGrid, 0, 3 * theme::kGrid, 0);
    tabLine->addWidget(m_tabs);
    tabLine->addStretch();
    column->addLayout(tabLine);

    m_progress->setObjectName(QStringLiteral("commercialProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    column->addWidget(m_progress);

    m_banner->setObjectName(QStringLiteral("commercialBanner"));
    m_banner->setStyleSheet(
        QStringLiteral("#commercialBanner { background: #FFF4E5; border-bottom: 1px solid #F3D3A8; }"));
    auto* bannerLine = new QHBoxLayout(m_banner);
    bannerLine->setContentsMargins(3 * theme::kGrid, theme::kGrid, 3 * theme::kGrid, theme::kGrid);
    m_bannerText->setObjectName(QStringLiteral("commercialBannerText"));
    m_bannerText->setWordWrap(true);
    bannerLine->addWidget(m_bannerText, 1);
    m_retry->setObjectName(QStringLiteral("commercialRetry"));
    theme::setRole(m_retry, "text");
    bannerLine->addWidget(m_retry);
    m_banner->hide();
    column->addWidget(m_banner);

    m_views->setObjectName(QStringLiteral("commercialViews"));
    column->addWidget(m_views, 1);

    // Tabs and stacked views must be added in the same order, since currentChanged passes the tab
    // index straight to the stack. Without full access, the batch tab is index 0.
    if (m_fullAccess) {
        m_views->addWidget(new LoyaltyTab(*this));
        m_views->addWidget(new PromotionsTab(*this));
        m_views->addWidget(new PriceRulesTab(*this));
        m_views->addWidget(new ReservationsTab(*this));
        for (const char* title : {"Loyalitas", "Promosi", "Harga", "Reservasi Promo"})
            m_tabs->addTab(QString::fromUtf8(title));
    }
    m_views->addWidget(new BatchTab(*this));
    // Escaped so that "&" is shown rather than read as a shortcut marker.
    m_tabs->addTab(escapeMnemonic(QStringLiteral("Batch & Kedaluwarsa")));
    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);

    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(nextTab, &QShortcut::activated, this,
            [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count()); });
    auto* previousTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(previousTab, &QShortcut::activated, this,
            [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + m_tabs->count() - 1) % m_tabs->count()); });
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refresh, &QShortcut::activated, this, [this] { startLoad(); });
    connect(m_retry, &QPushButton::clicked, this, [this] { startLoad(); });

    retranslate();
    startLoad();
}

CommercialManagementPage::~CommercialManagementPage()
{
    // Writes waiting for a load learn, after this page is gone, that none will come.
    std::shared_ptr<CommercialLoadSignal> signal = m_loadSignal;
    // The lambda's copy of the shared pointer keeps the signal object alive until the queued
    // emission, which releases any reloadAfterWrite still waiting.
    QTimer::singleShot(0, signal.get(), [signal] { Q_EMIT signal->settled(); });
}

void CommercialManagementPage::notice(const QString& text)
{
    m_actions.notify(text);
}

void CommercialManagementPage::setTogglingPromotion(bool toggling)
{
    // Publishes so the tabs see the flag; while it is set, load returns at once.
    m_state.togglingPromotion = toggling;
    publish();
}

void CommercialManagementPage::startLoad()
{
    runAction(QStringLiteral("load the commercial page"), load());
}

QCoro::Task<> CommercialManagementPage::load()
{
    // A load already running, or a promotion toggle, makes this call return without loading.
    // Writes that need fresh data instead set m_reloadAfterRunningLoad through reloadAfterWrite.
    if (m_state.loading || m_state.togglingPromotion)
        co_return;
    const QPointer<CommercialManagementPage> self(this);
    const std::shared_ptr<CommercialLoadSignal> signal = m_loadSignal;
    std::exception_ptr failure;
    // The flag is cleared before each run, so a write during the run sets it again and the loop
    // makes one more pass. The loop ends on a failure or when the page is gone.
    do {
        m_reloadAfterRunningLoad = false;
        try {
            auto loading = runLoad();
            co_await std::move(loading);
        } catch (...) {
            failure = std::current_exception();
        }
    } while (self && !failure && m_reloadAfterRunningLoad);
    // Emitted once per load that started, failed or not, while the page exists; after destruction
    // the destructor emits it instead.
    if (self)
        Q_EMIT signal->settled();
    // Rethrown only after settled, so waiting writes are released before the error reaches
    // runAction.
    if (failure)
        std::rethrow_exception(failure);
}

// With no load running, this runs one itself and awaits it. Otherwise it marks a reload and waits
// for settled, which fires only after the extra pass. Returns whether the page still exists.
QCoro::Task<bool> CommercialManagementPage::reloadAfterWrite(QPointer<CommercialManagementPage> page)
{
    if (!page)
        co_return false;
    if (!page->m_state.loading) {
        auto loading = page->load();
        co_await std::move(loading);
        co_return bool(page);
    }
    page->m_reloadAfterRunningLoad = true;
    const std::shared_ptr<CommercialLoadSignal> signal = page->m_loadSignal;
    auto settling = qCoro(signal.get(), &CommercialLoadSignal::settled);
    co_await std::move(settling);
    co_return bool(page);
}

QCoro::Task<> CommercialManagementPage::finishWrite(QPointer<CommercialManagementPage> page,
                                                    std::optional<QString> failure, QString doneNotice)
{
    if (!page)
        co_return;
    // A failed write shows its message and skips the reload.
    if (failure) {
        page->notice(*failure);
        co_return;
    }
    auto reloading = reloadAfterWrite(page);
    // The done notice is shown only if the page survived the reload and the notice is not empty.
    if (co_await std::move(reloading) && !doneNotice.isEmpty())
        page->notice(doneNotice);
}

QCoro::Task<> CommercialManagementPage::runLoad()
{
    const QPointer<CommercialManagementPage> self(this);
    // The banner is cleared and the busy bar shown before any read starts.
    m_state.loading = true;
    m_state.bannerText.clear();
    publish();

    auto failed = std::make_shared<QStringList>();
    SyncService& sync = m_workspace.sync();
    // Started in the order of the table of reads; a read that this role does not make gives nothing at once.
    QCoro::Task<ListRead> loyalty =
        m_fullAccess
            ? readList(QStringLiteral("loyalitas"), sync.commercialList(QStringLiteral("/loyalty/accounts")), failed)
            : skippedRead();
    QCoro::Task<ListRead> promotions =
        m_fullAccess ? readList(QStringLiteral("promosi"), loadPromotions(), failed) : skippedRead();
    QCoro::Task<ListRead> reservations =
        m_fullAccess ? readList(QStringLiteral("reservasi promosi"),
                                sync.commercialList(QStringLiteral("/promotions/reservations")), failed)
                     : skippedRead();
    QCoro::Task<ListRead> batches =
        readList(QStringLiteral("batch"), sync.commercialList(QStringLiteral("/inventory-batches")), failed);
    QCoro::Task<ListRead> prices =
        m_fullAccess ? readList(QStringLiteral("harga"), sync.pricingRules(), failed) : skippedRead();
    ListRead loyaltyRows = co_await std::move(loyalty);
    // The result is discarded: loadPromotions writes m_state.promotions itself.
    co_await std::move(promotions);
    ListRead reservationRows = co_await std::move(reservations);
    ListRead batchRows = co_await std::move(batches);
    ListRead priceRows = co_await std::move(prices);
    // If the page has gone, none of the results are stored.
    if (!self)
        co_return;

    bool storingFailed = false;
    try {
        auto storing = storeAndShow(std::move(loyaltyRows), std::move(reservationRows), std::move(batchRows),
                                    std::move(priceRows), *failed);
        co_await std::move(storing);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Failed to load commercial data:" << error.what();
        storingFailed = true;
    }
    std::exception_ptr fallbackFailure;
    // Storing failures lead to the local fallback, whose banner replaces any failed-read banner.
    if (storingFailed && self) {
        try {
            auto fallback = loadLocalFallback();
            co_await std::move(fallback);
        } catch (...) {
            fallbackFailure = std::current_exception();
        }
        if (self)
            m_state.bannerText = QStringLiteral("Server offline · menampilkan data lokal");
    }
    if (self) {
        m_state.loading = false;
        publish();
    }
    // A fallback failure is rethrown only after loading has been cleared and published, so the
    // busy bar never stays shown.
    if (fallbackFailure)
        std::rethrow_exception(fallbackFailure);
}

QCoro::Task<> CommercialManagementPage::storeAndShow(ListRead loyalty, ListRead reservations, ListRead batches,
                                                     ListRead prices, QStringList failed)
{
    const QPointer<CommercialManagementPage> self(this);
    CommercialCache cache = m_workspace.database().commercialCache();
    QList<Json> localBatches;
    // A failed read (nullopt) shows the cached rows instead of an empty list.
    if (batches) {
        // Handed over, not shared: the store takes the records into its result, and the window's thread frees none.
        auto caching = cache.cacheInventoryBatches(std::move(*batches));
        localBatches = co_await std::move(caching);
    } else {
        auto reading = cache.localInventoryBatches();
        localBatches = co_await std::move(reading);
    }
    // The page, and the database with it, may have gone while the batches were stored.
    if (!self)
        co_return;
    QList<Json> localPrices;
    if (prices) {
        auto caching = cache.cachePricingRules(std::move(*prices));
        localPrices = co_await std::move(caching);
    } else {
        auto reading = cache.localPricingRules();
        localPrices = co_await std::move(reading);
    }
    // A failed or empty loyalty list saves nothing; accounts that loyaltyStateOf cannot read are
    // skipped.
    if (loyalty && !loyalty->isEmpty()) {
        QList<CommercialCache::LoyaltyState> states;
        states.reserve(loyalty->size());
        for (const Json& account : std::as_const(*loyalty)) {
            if (std::optional<CommercialCache::LoyaltyState> state = commercial::loyaltyStateOf(account))
                states.append(std::move(*state));
        }
        auto saving = cache.saveLocalLoyaltyStates(std::move(states));
        co_await std::move(saving);
    }
    // Tens of thousands of rows are shaped, and the lists they replace freed, away from the window's thread.
    auto shaping = runOffThread([batches = std::move(localBatches), prices = std::move(localPrices)]() mutable {
        return std::pair(displayed(std::move(batches), commercial::batchForDisplay),
                         displayed(std::move(prices), commercial::priceForDisplay));
    });
    // The page may close while the rows are shaped, so it is checked again afterwards.
    auto [shownBatches, shownPrices] = co_await std::move(shaping);
    if (!self)
        co_return;
    // A failed loyalty read keeps the previous accounts, but a failed reservations read empties
    // the reservations.
    if (loyalty)
        releaseOffThread(std::exchange(m_state.loyaltyAccounts, std::move(*loyalty)));
    m_state.reservations = reservations.value_or(QList<Json>());
    releaseOffThread(std::exchange(m_state.batches, std::move(shownBatches)));
    releaseOffThread(std::exchange(m_state.priceRules, std::move(shownPrices)));
    // For example, failures of "batch" and "harga" give a banner that lists "batch, harga".
    if (!failed.isEmpty())
        m_state.bannerText = QStringLiteral("Gagal memuat ") + failed.join(QStringLiteral(", ")) +
                             QStringLiteral("; data lokal tetap tersedia");
    publish();
}

QCoro::Task<> CommercialManagementPage::loadLocalFallback()
{
    const QPointer<CommercialManagementPage> self(this);
    LocalDatabase& database = m_workspace.database();
    CommercialCache cache = database.commercialCache();
    auto customerReading = PartyStore(database).customers();
    const QList<Customer> customers = co_await std::move(customerReading);
    auto stateReading = cache.localLoyaltyStates();
    const QList<Row> states = co_await std::move(stateReading);
    auto priceReading = cache.localPricingRules();
    QList<Json> prices = co_await std::move(priceReading);
    auto batchReading = cache.localInventoryBatches();
    QList<Json> batches = co_await std::move(batchReading);
    if (!self)
        co_return;
    // Maps a customer id to its state row. The pointers stay valid because states is not changed
    // again. A row without an id files under the empty key, and a later duplicate replaces an
    // earlier one.
    QHash<QString, const Row*> stateOf;
    stateOf.reserve(states.size());
    for (const Row& state : states)
        stateOf.insert(state.optionalText(QStringLiteral("customer_id")).value_or(QString()), &state);
    QList<Json> accounts;
    accounts.reserve(customers.size());
    // stateOf.value gives nullptr for a customer with no stored state.
    for (const Customer& customer : customers)
        accounts.append(commercial::localLoyaltyAccount(customer, stateOf.value(customer.id)));
    m_state.loyaltyAccounts = std::move(accounts);
    // Reservations are cleared because no local copy of them is read here.
    m_state.reservations.clear();
    m_state.batches = displayed(std::move(batches), commercial::batchForDisplay);
    m_state.priceRules = displayed(std::move(prices), commercial::priceForDisplay);
    publish();
}

// With showCache, the cached promotions are shown first. The server list is then cached, the cache
// is read back, and pending local rows are laid over the server rows by id. The function returns
// the plain server rows, not the merged list.
QCoro::Task<QList<Json>> CommercialManagementPage::loadPromotions(bool showCache)
{
    const QPointer<CommercialManagementPage> self(this);
    m_state.promotionsLoading = true;
    CommercialCache cache = m_workspace.database().commercialCache();
    std::exception_ptr failure;
    QList<Json> serverRows;
    try {
        if (showCache) {
            auto reading = cache.localPromotions();
            const QList<Row> cached = co_await std::move(reading);
            // A page closed while its cache was read asks the server for nothing more.
            if (!self)
                co_return {};
            m_state.promotions = displayedRows(cached, commercial::promotionForDisplay);
            publish();
        }
        auto listing = m_workspace.sync().commercialList(QStringLiteral("/promotions"));
        serverRows = co_await std::move(listing);
        auto caching = cache.cachePromotions(serverRows);
        co_await std::move(caching);
        auto reading = cache.localPromotions();
        const QList<Row> local = co_await std::move(reading);
        QList<Json> merged = serverRows;
        QHash<QString, qsizetype> positionOf;
        for (qsizetype i = 0; i < merged.size(); ++i)
            positionOf.insert(jsonTextOrEmpty(jsonMember(merged.at(i), "id")), i);
        for (const Row& row : local) {
            if (row.optionalText(QStringLiteral("sync_status")) != QStringLiteral("pending"))
                continue;
            Json pending = rowToJson(row);
            const auto position = positionOf.constFind(row.optionalText(QStringLiteral("id")).value_or(QString()));
            // A pending local row replaces the server row with the same id, or is appended. Server
            // rows [A, B] with pending B' and C give [A, B', C].
            if (position != positionOf.constEnd())
                merged[*position] = std::move(pending);
            else
                merged.append(std::move(pending));
        }
        if (self)
            m_state.promotions = displayed(std::move(merged), commercial::promotionForDisplay);
    } catch (...) {
        failure = std::current_exception();
    }
    // promotionsLoading is cleared even after a failure, before the failure is rethrown.
    if (self) {
        m_state.promotionsLoading = false;
        publish();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return serverRows;
}

void CommercialManagementPage::publish()
{
    showState();
    Q_EMIT stateChanged();
}

void CommercialManagementPage::showState()
{
    m_progress->setVisible(m_state.loading);
    m_bannerText->setText(m_state.bannerText);
    // The banner shows only while its text is not empty.
    m_banner->setVisible(!m_state.bannerText.isEmpty());
}

void CommercialManagementPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CommercialManagementPage::retranslate()
{
    m_retry->setText(tx(QStringLiteral("Coba lagi"), QStringLiteral("Try again")));
}

}  // namespace tessaly

#include "moc_commercial_management_page.cpp"
