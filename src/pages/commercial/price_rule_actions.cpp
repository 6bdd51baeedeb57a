/*
 * Builds, checks and sends new price rules and the approve or reject decisions on them.
 * submitPriceRule assembles the dialog widgets around one shared PriceRuleEntries, which the
 * product picker, the period button and the dialog's check lambda all write into, and
 * checkPriceRule decides whether the dialog may close. After confirmation, priceRuleRecord turns
 * the entries into the server record; an authorisation token is asked for only on full-access
 * pages; then the sync call runs and localPriceRule caches the row as "pending" or "synced"
 * depending on the answer's "offline" flag. decidePriceRule follows the same authorise, send and
 * finishWrite order for a note-bearing decision.
 */
#include "pages/commercial/price_rule_actions.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/commercial_cache.h"
#include "data/database/local_database.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "pages/commercial/promotion_editor.h"
#include "pages/purchasing_stock/purchase_suggestions.h"
#include "pages/purchasing_stock/suggestion_field.h"
#include "pages/reports/date_range_dialog.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessaly {

namespace {

const int kPriceDialogWidth = 560;
const int kDecisionDialogWidth = 460;
// Least number of characters, after trimming, in a price rule's reason and in a decision note.
const int kShortestNote = 5;

// A minimum quantity with "," read as the decimal point; nothing unless it is a finite number.
std::optional<double> minimumQuantityOf(const QString& text)
{
    // Every comma becomes a point before parsing, so "1,5" gives 1.5, while "1,000,5" turns into
    // "1.000.5" and fails. isfinite also turns away infinite or NaN results.
    bool ok = false;
    const double value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString localMidnightUtc(const QDate& day)
{
    // The bare day string goes through parseIso, and the instant that results is written out again
    // as a UTC ISO string. priceRuleRecord builds both ends of the period this way.
    return toIsoUtc(parseIso(day.toString(Qt::ISODate)));
}

QPlainTextEdit* noteField(const QString& objectName, int lines)
{
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(objectName);
    edit->setTabChangesFocus(true);
    // Height is fixed at `lines` line spacings plus 16 pixels, so with 20-pixel spacing two lines
    // give 56. Tab moves focus instead of typing a tab.
    edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + 16);
    return edit;
}

QString periodText(const QDate& from, const QDate& until)
{
    // Two-line label for the period button: the caption, then "<from> s.d. <until>" in ISO dates.
    return tx(QStringLiteral("Periode berlaku"), QStringLiteral("Valid period")) + QLatin1Char('\n') +
           from.toString(Qt::ISODate) + QStringLiteral(" s.d. ") + until.toString(Qt::ISODate);
}

QCoro::Task<> pickRulePeriod(QPointer<QPushButton> button, QDate today,
                             std::shared_ptr<commercial::PriceRuleEntries> entries)
{
    // The button is held by QPointer because it can be destroyed while the range dialog is open.
    // It is checked before the await and again after it.
    if (!button)
        co_return;
    // Days from yesterday up to 1095 days ahead can be picked, and the dialog opens on the current
    // entries.
    auto picking = pickDateRange(button->window(), today.addDays(-1), today.addDays(1095),
                                 ReportPeriod{entries->from, entries->until});
    const std::optional<ReportPeriod> picked = co_await std::move(picking);
    // On cancel, or when the button died during the await, the entries and the label stay as they
    // were.
    if (!picked || !button)
        co_return;
    // The write goes into the shared entries, so priceRuleRecord later uses the picked days.
    entries->from = picked->start;
    entries->until = picked->end;
    button->setText(periodText(entries->from, entries->until));
}

}  // namespace

namespace commercial {

std::optional<QString> checkPriceRule(const PriceRuleEntries& entries)
{
    // A missing product gets its own bilingual message and is checked first, so it hides any other
    // problem.
    if (!entries.product)
        return tx(QStringLiteral("Pilih produk dari daftar"), QStringLiteral("Choose a product from the list"));
    const std::optional<qint64> price = rupiahInput(entries.unitPrice);
    const std::optional<double> minimum = minimumQuantityOf(entries.minimumQuantity);
    // Every other failure shares one message. The price must parse and be zero or more, the
    // minimum must be above zero, and the reason needs at least five characters after trimming, so
    // "  ok  " counts as 2 and is refused.
    if (!price || *price < 0 || !minimum || *minimum <= 0 || entries.reason.trimmed().size() < kShortestNote)
        return QStringLiteral("Isi harga dan jumlah yang valid serta alasan minimal 5 karakter.");
    return std::nullopt;
}

Json priceRuleRecord(const PriceRuleEntries& entries, const QString& id)
{
    Json rule = Json::object();
    rule["id"] = toStdString(id);
    rule["productId"] = toStdString(entries.product ? entries.product->id : QString());
    // An empty branch or tier is sent as JSON null, meaning every branch or every customer.
    rule["branchId"] = entries.branchId.isEmpty() ? Json(nullptr) : Json(toStdString(entries.branchId));
    rule["customerTier"] = entries.customerTier.isEmpty() ? Json(nullptr) : Json(toStdString(entries.customerTier));
    // value_or(0) only matters for entries that did not pass checkPriceRule; checked entries
    // always parse.
    rule["minimumQuantity"] = minimumQuantityOf(entries.minimumQuantity).value_or(0);
    rule["unitPrice"] = rupiahInput(entries.unitPrice).value_or(0);
    rule["validFrom"] = toStdString(localMidnightUtc(entries.from));
    // The end is moved to the midnight after the last day, so the bound is exclusive. A period of
    // D to D+30 ends at the start of D+31.
    rule["validUntil"] = toStdString(localMidnightUtc(entries.until.addDays(1)));
    rule["priority"] = 0;
    rule["reason"] = toStdString(entries.reason.trimmed());
    return rule;
}

// Turns the camelCase record into the snake_case row shape that PriceRulesTab::cardOf reads. A new
// row always starts with status "PENDING" and priority 0.
Json localPriceRule(const Json& record, const Json& answer, const QString& productName, const QList<Branch>& branches)
{
    const Json& answeredId = jsonMember(answer, "id");
    const Json& branchId = jsonMember(record, "branchId");
    Json branchName = nullptr;
    // A null branch id is named "Semua cabang". An id not found in branches leaves branch_name
    // null.
    if (branchId.is_null()) {
        branchName = "Semua cabang";
    } else {
        const QString id = jsonText(branchId);
        const auto branch = std::find_if(branches.cbegin(), branches.cend(),
                                         [&id](const Branch& candidate) { return candidate.id == id; });
        if (branch != branches.cend())
            branchName = toStdString(branch->name);
    }
    Json row = Json::object();
    // The server's id is used when the answer carries one; otherwise the row keeps the client-made
    // id from the record.
    row["id"] = answeredId.is_null() ? jsonMember(record, "id") : Json(toStdString(jsonText(answeredId)));
    row["product_id"] = jsonMember(record, "productId");
    row["product_name"] = toStdString(productName);
    row["branch_id"] = branchId;
    row["branch_name"] = std::move(branchName);
    row["customer_tier"] = jsonMember(record, "customerTier");
    row["minimum_quantity"] = jsonMember(record, "minimumQuantity");
    row["unit_price"] = jsonMember(record, "unitPrice");
    row["valid_from"] = jsonMember(record, "validFrom");
    row["valid_until"] = jsonMember(record, "validUntil");
    row["priority"] = 0;
    row["reason"] = jsonMember(record, "reason");
    row["status"] = "PENDING";
    return row;
}

}  // namespace commercial

QCoro::Task<> submitPriceRule(QPointer<CommercialManagementPage> page)
{
    if (!page)
        co_return;
    Workspace& workspace = page->workspace();
    // Held by value so the lambdas connected below can capture their own copies.
    const QList<Product> products = workspace.data().productList;
    const QList<Branch> branches = workspace.data().branchList;
    // Without products there is nothing to price, so only a notice is shown and no dialog opens.
    if (products.isEmpty()) {
        page->notice(QStringLiteral("Tambahkan produk terlebih dahulu"));
        co_return;
    }
    // The first ten characters of the local ISO timestamp give today's local date.
    const QDate today = QDate::fromString(toIsoLocal(workspace.clock().now()).left(10), Qt::ISODate);
    // Shared because the signal lambdas, the check lambda and the period coroutine all write to it
    // after this point. The defaults are the first product at its list price, valid from today to
    // today + 30.
    auto entries = std::make_shared<commercial::PriceRuleEntries>();
    entries->product = products.first();
    entries->unitPrice = QString::number(products.first().price);
    entries->from = today;
    entries->until = today.addDays(30);

    auto* product =
        new SuggestionField(QStringLiteral("priceProduct"), QStringLiteral("Produk"), {}, productSuggestions(products),
                            [products](qsizetype position) { return products.at(position).name; });
    product->setText(products.first().name);
    auto* branchChoice = new QComboBox;
    branchChoice->setObjectName(QStringLiteral("priceBranch"));
    // Empty item data stands for all branches; check copies it into branchId, which then becomes
    // null in the record.
    branchChoice->addItem(tx(QStringLiteral("Semua cabang"), QStringLiteral("All branches")), QString());
    for (const Branch& branch : branches)
        branchChoice->addItem(branch.name, branch.id);
    auto* tierChoice = new QComboBox;
    tierChoice->setObjectName(QStringLiteral("priceTier"));
    tierChoice->addItem(tx(QStringLiteral("Semua pelanggan"), QStringLiteral("All customers")), QString());
    for (const char* tier : {"Bronze", "Silver", "Gold", "Platinum"})
        tierChoice->addItem(QString::fromLatin1(tier), QString::fromLatin1(tier).toUpper());
    QLineEdit* minimum = commercialLineEdit(QStringLiteral("priceMinimum"), entries->minimumQuantity);
    minimum->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit* unitPrice = commercialLineEdit(QStringLiteral("priceUnitPrice"), entries->unitPrice);
    unitPrice->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* amounts = new QWidget;
    auto* amountLine = new QHBoxLayout(amounts);
    amountLine->setContentsMargins(0, 0, 0, 0);
    amountLine->addWidget(fieldDecoration(QStringLiteral("Jumlah minimum"), minimum), 1);
    amountLine->addWidget(fieldDecoration(QStringLiteral("Harga satuan"), unitPrice, QStringLiteral("Rp ")), 1);
    auto* period = new QPushButton(periodText(entries->from, entries->until));
    period->setObjectName(QStringLiteral("pricePeriod"));
    period->setMinimumHeight(52);
    QPlainTextEdit* reason = noteField(QStringLiteral("priceReason"), 2);

    QObject::connect(product, &SuggestionField::picked, product, [entries, products, unitPrice](qsizetype position) {
        entries->product = products.at(position);
        // Picking a product replaces whatever price was typed with that product's list price.
        unitPrice->setText(QString::number(products.at(position).price));
    });
    // Any typing in the product field drops the chosen product, so checkPriceRule refuses until
    // one is picked again.
    QObject::connect(product, &SuggestionField::edited, product, [entries] { entries->product.reset(); });
    QObject::connect(period, &QPushButton::clicked, period, [period, today, entries] {
        runAction(QStringLiteral("pick a price rule period"), pickRulePeriod(period, today, entries));
    });
    // Copies the current widget values into the shared entries on each call before validating, so
    // the entries match the widgets as of the last check.
    const auto check = [=]() -> std::optional<QString> {
        entries->branchId = branchChoice->currentData().toString();
        entries->customerTier = tierChoice->currentData().toString();
        entries->minimumQuantity = minimum->text();
        entries->unitPrice = unitPrice->text();
        entries->reason = reason->toPlainText();
        return commercial::checkPriceRule(*entries);
    };
    const QPointer<QWidget> window = page->window();
    auto asking =
        runCommercialDialog(window,
                            {.name = QStringLiteral("priceRuleDialog"),
                             .title = tx(QStringLiteral("Aturan Harga Baru"), QStringLiteral("New price rule")),
                             .confirmText = tx(QStringLiteral("Ajukan"), QStringLiteral("Submit")),
                             .width = kPriceDialogWidth,
                             .bodyHeight = std::clamp(window->height() - 200, 240, 560)},
                            {product, fieldDecoration(QStringLiteral("Cakupan cabang"), branchChoice),
                             fieldDecoration(QStringLiteral("Tier pelanggan"), tierChoice), amounts, period,
                             fieldDecoration(QStringLiteral("Alasan perubahan harga * (minimal 5 karakter)"), reason)},
                            check);
    const bool submitted = co_await std::move(asking);
    if (!submitted || !page)
        co_return;

    // The product and record are copied out before the awaits below. The id is a fresh UUID
    // without braces.
    const Product chosen = *entries->product;
    const Json record = commercial::priceRuleRecord(*entries, QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::optional<QString> failure;
    bool queued = false;
    try {
        QString token;
        // Only full-access pages ask for a PRICE_CHANGE token. If authorisation is declined, the
        // task ends quietly with no finishWrite message; without full access the token stays
        // empty.
        if (page->fullAccess()) {
            auto authorizing = page->actions().authorizeSensitiveAction(
                QStringLiteral("PRICE_CHANGE"), QStringLiteral("Ajukan aturan harga untuk ") + chosen.name);
            const std::optional<QString> given = co_await std::move(authorizing);
            if (!given || !page)
                co_return;
            token = *given;
        }
        auto sending = page->workspace().sync().createPricingRule(record, token);
        const Json answer = co_await std::move(sending);
        if (!page)
            co_return;
        // A true "offline" flag in the answer means the write was queued, so the local copy is
        // stored as "pending" and the queued message is chosen.
        queued = commercial::isTrue(jsonMember(answer, "offline"));
        auto storing = page->workspace().database().commercialCache().saveLocalPricingRule(
            commercial::localPriceRule(record, answer, chosen.name, branches),
            queued ? QStringLiteral("pending") : QStringLiteral("synced"));
        co_await std::move(storing);
    } catch (const std::exception& error) {
        // Any std::exception from authorising, sending or caching becomes the failure text;
        // finishWrite then reports either that failure or the success message.
        failure = errorText(error);
    }
    auto ending = CommercialManagementPage::finishWrite(
        page, failure,
        queued ? QStringLiteral("Aturan harga disimpan lokal; menunggu sinkronisasi dan persetujuan")
               : QStringLiteral("Aturan harga diajukan untuk persetujuan"));
    co_await std::move(ending);
}

QCoro::Task<> decidePriceRule(QPointer<CommercialManagementPage> page, Json rule, QString decision)
{
    if (!page)
        co_return;
    // Only "APPROVED" gets the approve wording. Every other value gets the reject wording but is
    // still sent unchanged.
    const bool approve = decision == QLatin1String("APPROVED");
    QPlainTextEdit* note = noteField(QStringLiteral("priceDecisionNote"), 2);
    // Shared so the check lambda can store the trimmed note for use after the dialog closes.
    auto trimmedNote = std::make_shared<QString>();
    // Passed as withConfirm so the confirm button turns on only while the trimmed note has at
    // least five characters. It is evaluated once at once, so an empty note starts with the button
    // disabled.
    const auto enableWithNote = [note](QPushButton* confirm) {
        const auto evaluate = [note, confirm] {
            confirm->setEnabled(note->toPlainText().trimmed().size() >= kShortestNote);
        };
        QObject::connect(note, &QPlainTextEdit::textChanged, confirm, evaluate);
        evaluate();
    };
    auto asking =
        runCommercialDialog(page->window(),
                            {.name = QStringLiteral("priceDecisionDialog"),
                             .title = approve ? QStringLiteral("Setujui harga") : QStringLiteral("Tolak harga"),
                             .confirmText = approve ? QStringLiteral("Setujui") : QStringLiteral("Tolak"),
                             .width = kDecisionDialogWidth,
                             .withConfirm = enableWithNote},
                            {fieldDecoration(QStringLiteral("Catatan keputusan * (minimal 5 karakter)"), note),
                             [] {
                                 auto* hint = new QLabel(QStringLiteral("Jelaskan alasan persetujuan atau penolakan."));
                                 hint->setWordWrap(true);
                                 theme::setRole(hint, "note");
                                 return hint;
                             }()},
                            [note, trimmedNote] {
                                *trimmedNote = note->toPlainText().trimmed();
                                // Never blocks the dialog; the note length is enforced by the
                                // confirm button. This lambda only captures the trimmed note.
                                return std::optional<QString>();
                            });
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !page)
        co_return;
    std::optional<QString> failure;
    try {
        QString token;
        if (page->fullAccess()) {
            auto authorizing = page->actions().authorizeSensitiveAction(
                QStringLiteral("PRICE_CHANGE"),
                (approve ? QStringLiteral("Setujui") : QStringLiteral("Tolak")) + QStringLiteral(" aturan harga"));
            const std::optional<QString> given = co_await std::move(authorizing);
            if (!given || !page)
                co_return;
            token = *given;
        }
        // A rule without an id sends an empty id.
        auto deciding = page->workspace().sync().decidePricingRule(jsonTextOrEmpty(jsonMember(rule, "id")), decision,
                                                                   *trimmedNote, token);
        co_await std::move(deciding);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    auto ending = CommercialManagementPage::finishWrite(page, failure, QStringLiteral("Keputusan harga tersimpan"));
    co_await std::move(ending);
}

}  // namespace tessaly
