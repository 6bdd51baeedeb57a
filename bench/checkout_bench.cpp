// The payment dialog under a keystroke. customerSuggestions: one keystroke in the customer field over 20,000
// customers ("Pelanggan 00000".."Pelanggan 19999", phone, e-mail, address), the search texts made once before;
// the texts "pelanggan 1" (50 matches early, the walk stops there) and "tidak ada" (no match, every customer
// visited). firstSuggestions: the first keystroke of a dialog, which also makes the search texts.
// paymentRedraw: a keystroke in the cash field of a dialog over a 100-line cart with 500 cached promotions
// (percentage, fixed and buy-X-get-Y rules, all active and current), which redraws the whole dialog, the
// promotion quote included.

#include "core/fake_clock.h"
#include "core/json.h"
#include "pages/selling/checkout_server.h"
#include "pages/selling/checkout_values.h"
#include "pages/selling/customer_suggestions.h"
#include "pages/selling/payment_dialog.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace tessaly;

namespace {

QList<Customer> manyCustomers()
{
    QList<Customer> customers;
    for (int i = 0; i < 20'000; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        customers.append(Customer{QStringLiteral("CUS-") + number, QStringLiteral("Pelanggan ") + number,
                                  QStringLiteral("0812") + number,
                                  QStringLiteral("p") + number + QStringLiteral("@toko.id"),
                                  QStringLiteral("Jl. Mawar No. ") + QString::number(i % 300), 0});
    }
    return customers;
}

void customerSuggestions(benchmark::State& state, const QString& text)
{
    CustomerSuggestions suggestions(manyCustomers());
    suggestions.setQuery({});
    for (auto _ : state) {
        suggestions.setQuery(text);
        benchmark::DoNotOptimize(suggestions.rowCount());
    }
}
BENCHMARK_CAPTURE(customerSuggestions, fifty_matches, QStringLiteral("pelanggan 1"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(customerSuggestions, no_match, QStringLiteral("tidak ada"))->Unit(benchmark::kMillisecond);

void firstSuggestions(benchmark::State& state)
{
    const QList<Customer> customers = manyCustomers();
    for (auto _ : state) {
        CustomerSuggestions suggestions(customers);
        suggestions.setQuery(QStringLiteral("tidak ada"));
        benchmark::DoNotOptimize(suggestions.rowCount());
    }
}
BENCHMARK(firstSuggestions)->Unit(benchmark::kMillisecond);

class NoServer final : public CheckoutServer {
public:
    QCoro::Task<qint64> resolvePrice(QString, QString, std::optional<QString>, double) override { co_return 0; }
    QCoro::Task<qint64> quoteVoucher(QString, QString, qint64) override { co_return 0; }
};

Json promotionRule(int i)
{
    Json row = Json::object();
    row["id"] = QStringLiteral("PROMO-%1").arg(i).toStdString();
    row["name"] = QStringLiteral("Promo %1").arg(i).toStdString();
    row["active"] = true;
    switch (i % 3) {
        case 0:
            row["ruleJson"] = Json{{"type", "PERCENTAGE"}, {"discountPercent", 1 + i % 20}, {"minimumSpend", 1000 * i}};
            break;
        case 1:
            row["ruleJson"] = Json{{"type", "FIXED"}, {"discountAmount", 500 + i}};
            break;
        default:
            row["ruleJson"] = Json{{"type", "BUY_X_GET_Y"},
                                   {"productIds", Json::array({QStringLiteral("P-%1").arg(i % 100).toStdString()})},
                                   {"buyQuantity", 2},
                                   {"freeQuantity", 1}};
    }
    return row;
}

void paymentRedraw(benchmark::State& state)
{
    FakeClock clock;
    NoServer server;
    QList<CartItem> lines;
    for (int i = 0; i < 100; ++i) {
        Product product;
        product.id = QStringLiteral("P-%1").arg(i);
        product.name = QStringLiteral("Produk %1").arg(i);
        product.price = 1000 + 250 * i;
        product.stock = 1000;
        lines.append(CartItem{product, double(1 + i % 4)});
    }
    QList<Json> promotions;
    for (int i = 0; i < 500; ++i)
        promotions.append(promotionRule(i));
    CheckoutValues values(server, clock, {QStringLiteral("BRANCH-001"), lines, promotions, true});
    QWidget window;
    window.resize(1366, 768);
    window.show();
    PaymentDialogContext context;
    context.customers = manyCustomers();
    context.maximumDiscountPercent = 5;
    PaymentDialog dialog(&window, values, std::move(context));
    dialog.open();
    QApplication::processEvents();
    qint64 cash = 0;
    for (auto _ : state) {
        cash += 7;
        values.update([&](CheckoutState& s) { s.inputs.cashReceived = QString::number(cash); });
        QApplication::processEvents();
    }
}
BENCHMARK(paymentRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
