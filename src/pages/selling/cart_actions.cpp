/*
 * Carries out the till's cart changes and loads the buy-X-get-Y rules that the cart hints need.
 * Each change first checks price, stock or quantity rules. A refusal becomes a notice through
 * ShellActions; an accepted change is applied through Workspace::updateCart. Barcode lookups are
 * asynchronous, and m_scanning lets only one run at a time. The promotion rules load lazily:
 * promotionOffer asks for them while the pane draws its lines. requestPromotionRules then queues a
 * start that marks the workspace Loading and races fetchPromotionRules against a 5-second timer.
 * Both sides share one RulesFetch, and settleRules lets only the first to finish write the result.
 */
#include "pages/selling/cart_actions.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/row_json.h"
#include "core/text_format.h"
#include "data/database/audit_store.h"
#include "data/database/commercial_cache.h"
#include "data/database/product_store.h"
#include "data/sync/sync_service.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QPointer>
#include <QSet>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <memory>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// After this long without a listing, the rules settle with no rows.
constexpr auto kPromotionFetchLimit = 5s;

// Sums every line with the id, so several lines of one product count together; 0 when there are
// none.
double quantityInCart(const Cart& cart, const QString& productId)
{
    double sum = 0;
    for (const CartLine& line : cart.items()) {
        if (line->product.id == productId)
            sum += line->quantity;
    }
    return sum;
}

// The fetch of the promotion rows and its time limit: whichever ends first settles the rules.
struct RulesFetch {
    // Becomes null once the workspace is destroyed; both finishers check it before writing.
    QPointer<Workspace> workspace;
    // The rules generation read when the fetch started. A result meant for another generation is
    // dropped.
    int generation = 0;
    // Set by the first settleRules call. Later calls, and the fetch after its listing returns,
    // stop on it.
    bool settled = false;
    // The time-limit timer, cancelled when the listing answers or when the rules settle.
    std::unique_ptr<ClockTimer> limit;
};

// Runs its work at most once per fetch. Rows are written only while the workspace exists, is still
// Loading and has the same generation; otherwise they are dropped, but settled stays true. An
// empty list from the timer or from a failure still makes the state Loaded, so promotionOffer does
// not ask again.
void settleRules(RulesFetch& fetch, QList<Json> rows)
{
    if (fetch.settled)
        return;
    fetch.settled = true;
    if (fetch.limit)
        fetch.limit->cancel();
    Workspace* workspace = fetch.workspace;
    if (!workspace)
        return;
    const SellingPageState& selling = workspace->data().selling;
    if (selling.promotionRulesGeneration != fetch.generation ||
        selling.promotionRulesState != SellingPageState::RulesState::Loading)
        return;
    // rows is captured by reference and moved into the data inside the update.
    workspace->update([&rows](WorkspaceData& data) {
        data.selling.promotionRulesState = SellingPageState::RulesState::Loaded;
        data.selling.promotionRules = std::move(rows);
    });
}

// The server's promotions, cached, then every cached promotion row; none on any failure or after 5 s.
QCoro::Task<> fetchPromotionRules(std::shared_ptr<RulesFetch> fetch)
{
    QList<Json> rows;
    try {
        auto listing = fetch->workspace->sync().commercialList(QStringLiteral("/promotions"));
        const QList<Json> promotions = co_await std::move(listing);
        // The timer may have settled while the listing was awaited, or the workspace may be gone.
        // In either case the listing is discarded.
        if (!fetch->workspace || fetch->settled)
            co_return;
        // Once the listing has answered, the time limit no longer applies, so caching and reading
        // the local rows run without it.
        fetch->limit->cancel();
        CommercialCache cache(fetch->workspace->database());
        // The rows that get settled are the whole local promotion cache after the listing is
        // stored, not just the listing itself.
        auto caching = cache.cachePromotions(promotions);
        co_await std::move(caching);
        auto reading = cache.localPromotions();
        const QList<Row> cached = co_await std::move(reading);
        for (const Row& row : cached)
            rows.append(rowToJson(row));
    } catch (const std::exception& error) {
        qInfo().noquote() << "Promotion hints unavailable:" << errorText(error);
        rows.clear();
    }
    settleRules(*fetch, std::move(rows));
}

}  // namespace

// The set is built once. Matching goes through toLower only, so "KG" matches but " kg" does not.
bool allowsDecimal(const Product& product)
{
    static const QSet<QString> decimalUnits{QStringLiteral("kg"),    QStringLiteral("gram"), QStringLiteral("g"),
                                            QStringLiteral("liter"), QStringLiteral("l"),    QStringLiteral("meter"),
                                            QStringLiteral("m")};
    return decimalUnits.contains(product.unit.toLower());
}

// Works on a copy, leaving the caller's text unchanged. For example, "1,5" reads as 1.5, while
// "1.234,5" becomes "1.234.5" and yields nothing.
std::optional<double> readQuantityText(const QString& text)
{
    bool ok = false;
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

CartActions::CartActions(Workspace& workspace, ShellActions& actions, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_actions(actions)
{
}

// A price below lowestPrice counts as unset, so with 1 a price of 0 is refused. Adding is refused
// once the cart holds the whole stock: stock 3 with 3 in the cart refuses, but 2.5 in the cart
// still allows.
bool CartActions::mayAddOneMore(const Product& product, qint64 lowestPrice)
{
    if (product.price < lowestPrice) {
        m_actions.notify(
            QStringLiteral("Harga jual %1 belum diatur. Atur harga di menu Produk sebelum menjual.").arg(product.name));
        return false;
    }
    if (product.stock <= quantityInCart(m_workspace.cart(), product.id)) {
        m_actions.notify(QStringLiteral("Stok %1 tidak cukup").arg(product.name));
        return false;
    }
    return true;
}

QCoro::Task<> CartActions::scan(QString text, std::function<void()> clearField)
{
    const QString code = text.trimmed();
    // Empty codes, and codes arriving during a lookup, are dropped without clearing the field.
    if (code.isEmpty() || m_scanning)
        co_return;
    m_scanning = true;
    // This object may be deleted while the lookup is awaited; self tells whether members may still
    // be touched.
    const QPointer<CartActions> self(this);
    std::optional<Product> found;
    try {
        ProductStore products(m_workspace.database());
        auto lookingUp = products.productByBarcode(code, m_workspace.data().activeBranchId);
        found = co_await std::move(lookingUp);
    } catch (...) {
        if (self)
            m_scanning = false;
        throw;
    }
    if (!self)
        co_return;
    m_scanning = false;
    // Cleared for both found and unknown codes, before the add checks run.
    clearField();
    if (!found) {
        m_actions.notify(QStringLiteral("Barcode tidak ditemukan"));
        co_return;
    }
    // The same price and stock checks as a tap.
    if (!mayAddOneMore(*found, 1))
        co_return;
    const Product product = *found;
    m_workspace.updateCart([&product](Cart& cart) { cart.add(product); });
}

void CartActions::addToCart(const Product& product)
{
    if (!mayAddOneMore(product, 1))
        return;
    m_workspace.updateCart([&product](Cart& cart) { cart.add(product); });
}

void CartActions::decrease(const Product& product)
{
    m_workspace.updateCart([&product](Cart& cart) { cart.decrease(product); });
}

// No value, zero or less, or more than the line's product stock is ignored without a notice. Only
// a fraction on a whole-number unit gets a notice. Accepted values are kept to 3 decimals through
// roundToDecimals.
void CartActions::applyQuantity(const CartItem& line, std::optional<double> value)
{
    if (!value || *value <= 0 || *value > line.product.stock)
        return;
    if (!allowsDecimal(line.product) && *value != std::floor(*value)) {
        m_actions.notify(QStringLiteral("Satuan %1 hanya menerima jumlah bulat").arg(line.product.unit));
        return;
    }
    const double quantity = roundToDecimals(*value, 3);
    const Product product = line.product;
    m_workspace.updateCart([&product, quantity](Cart& cart) { cart.setQuantity(product, quantity); });
}

// The cart is cleared before the audit write, so the draft key is read after clearing. A failing
// write throws to the caller with the cart already empty. The notice appears only if this object
// outlived the await.
QCoro::Task<> CartActions::clearCart()
{
    if (m_workspace.cart().isEmpty())
        co_return;
    const QPointer<CartActions> self(this);
    m_workspace.updateCart([](Cart& cart) { cart.clear(); });
    const WorkspaceData& data = m_workspace.data();
    AuditStore audit(m_workspace.database());
    auto writing = audit.recordAudit(QStringLiteral("CART_CANCEL"), data.signedInUserId, data.activeBranchId,
                                     QStringLiteral("Membatalkan keranjang sebelum pembayaran"),
                                     m_workspace.cartDraftKey(), QStringLiteral("CART"));
    co_await std::move(writing);
    if (self)
        m_actions.notify(QStringLiteral("Keranjang dibatalkan"));
}

// Called while each line is drawn. In the Absent state it only queues a request and answers
// nothing; hints appear once the state turns Loaded and the pane rebuilds. The suggestion sees a
// copy of every cart line, the clock's current time and the active branch.
std::optional<BuyXGetYSuggestion> CartActions::promotionOffer(const CartItem& line)
{
    const SellingPageState& selling = m_workspace.data().selling;
    if (selling.promotionRulesState == SellingPageState::RulesState::Absent)
        requestPromotionRules();
    if (selling.promotionRulesState != SellingPageState::RulesState::Loaded || selling.promotionRules.isEmpty())
        return std::nullopt;
    QList<CartItem> lines;
    for (const CartLine& cartLine : m_workspace.cart().items())
        lines.append(*cartLine);
    return suggestBuyXGetY(m_workspace.clock().now(), m_workspace.data().activeBranchId, lines, line,
                           selling.promotionRules);
}

// Only the first line with the id counts, and a product that is no longer in the cart does
// nothing. If the line's quantity changed since the hint was drawn (hint made at 2, line now 3),
// nothing happens; otherwise 2 plus 1 gives 3.
void CartActions::takeOffer(const QString& productId, double offeredAtQuantity, qint64 addQuantity)
{
    for (const CartLine& line : m_workspace.cart().items()) {
        if (line->product.id != productId)
            continue;
        if (line->quantity != offeredAtQuantity)
            return;
        const Product product = line->product;
        const double quantity = line->quantity + double(addQuantity);
        m_workspace.updateCart([&product, quantity](Cart& cart) { cart.setQuantity(product, quantity); });
        m_actions.notify(QStringLiteral("Barang promo ditambahkan. Diskon dihitung saat pembayaran."));
        return;
    }
}

void CartActions::requestPromotionRules()
{
    // Asked while the page draws its lines: the state change waits until the drawing is done.
    if (m_rulesRequested)
        return;
    // The flag folds the calls from every line of one drawing into a single queued start.
    m_rulesRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rulesRequested = false;
            // Rechecked when the queued call runs, because loading may have started or the cart
            // may have emptied in the meantime.
            if (m_workspace.data().selling.promotionRulesState != SellingPageState::RulesState::Absent ||
                m_workspace.cart().isEmpty())
                return;
            auto fetch = std::make_shared<RulesFetch>();
            fetch->workspace = &m_workspace;
            m_workspace.update(
                [](WorkspaceData& data) { data.selling.promotionRulesState = SellingPageState::RulesState::Loading; });
            // Read after the state turns Loading, so the fetch carries the generation as it stands
            // after that update.
            fetch->generation = m_workspace.data().selling.promotionRulesGeneration;
            // The timer holds only a weak pointer, so the coroutine's shared pointer is what keeps
            // the fetch alive.
            const std::weak_ptr<RulesFetch> pending = fetch;
            fetch->limit = m_workspace.clock().startTimer(kPromotionFetchLimit, [pending] {
                if (const auto running = pending.lock())
                    settleRules(*running, {});
            });
            runAction(QStringLiteral("fetch the promotion rules"), fetchPromotionRules(fetch));
        },
        Qt::QueuedConnection);
}

}  // namespace tessaly

#include "moc_cart_actions.cpp"
