/*
 * Checks the promotion editor's typed entries and turns accepted ones into the rule object and the
 * record sent to the server. checkPromotion runs its checks in a fixed order, each failure
 * overwriting the form message, and stops early at a missing product. promotionRule and
 * promotionRecord expect entries that check accepted, so a failed parse there becomes 0 or null
 * rather than an error. The rule type decides which fields are read: mainAmount is a percent, a
 * rupiah amount, a buy quantity or a bundle price depending on it.
 */
#include "pages/commercial/promotion_form.h"

#include "core/app_locale.h"
#include "domain/master_data.h"
#include "pages/commercial/commercial_values.h"

#include <nlohmann/json.hpp>

namespace tessaly::commercial {

namespace {

// A quantity or a usage limit: a whole number, blanks around it allowed; nothing for any other text.
std::optional<qint64> strictWhole(const QString& text)
{
    // toLongLong fails on empty text, decimals and letters, so " 3 " gives 3 while "", "3.5" or
    // "3x" give nothing.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The minimum spend: blank is no minimum, anything else a whole amount of at least 0.
std::optional<qint64> minimumSpendOf(const QString& text)
{
    // Checked before parsing, so a blank field counts as no minimum instead of failing; a parsed
    // amount below 0 is refused.
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<qint64> amount = rupiahInput(text);
    return amount && *amount >= 0 ? amount : std::nullopt;
}

// The first form message: a blank name is reported before any amount; BUY_X_GET_Y has no amount
// check here, its buy quantity being checked later in checkPromotion.
std::optional<QString> amountError(const PromotionEntries& entries)
{
    if (entries.name.trimmed().isEmpty())
        return tx(QStringLiteral("Isi nama promosi"), QStringLiteral("Enter a promotion name"));
    // PERCENTAGE and HAPPY_HOUR share the 1–100 range; FIXED and BUNDLE need a rupiah amount of at
    // least 1, whether a discount or a bundle's price.
    if (isPercentRule(entries.ruleType)) {
        const qint64 percent = number(Json(toStdString(entries.mainAmount)));
        if (percent < 1 || percent > 100)
            return tx(QStringLiteral("Diskon harus 1–100%"), QStringLiteral("Discount must be 1–100%"));
    } else if (entries.ruleType == QLatin1String("FIXED") || entries.ruleType == QLatin1String("BUNDLE")) {
        const std::optional<qint64> amount = rupiahInput(entries.mainAmount);
        if (!amount || *amount < 1)
            return tx(QStringLiteral("Isi nilai diskon atau harga paket"),
                      QStringLiteral("Enter a discount or bundle price"));
    }
    return std::nullopt;
}

}  // namespace

// Used when the rule type changes, so a percent field starts at 10 and a rupiah field starts
// empty; BUY_X_GET_Y also gets "10" as its buy quantity.
QString mainAmountFor(const QString& ruleType)
{
    return ruleType == QLatin1String("FIXED") || ruleType == QLatin1String("BUNDLE") ? QString() : QStringLiteral("10");
}

bool isPercentRule(const QString& ruleType)
{
    return ruleType == QLatin1String("PERCENTAGE") || ruleType == QLatin1String("HAPPY_HOUR");
}

bool isProductRule(const QString& ruleType)
{
    return ruleType == QLatin1String("BUY_X_GET_Y") || ruleType == QLatin1String("BUNDLE");
}

PromotionCheck checkPromotion(const PromotionEntries& entries)
{
    PromotionCheck check;
    // Each failing check replaces the message of an earlier one, so the last one shows.
    check.formError = amountError(entries);
    // A blank minimum passes, so this only catches text that is not a parseable amount of at least
    // 0.
    if (!minimumSpendOf(entries.minimumSpend))
        check.formError = tx(QStringLiteral("Minimum belanja tidak valid"), QStringLiteral("Invalid minimum spend"));
    const bool productRule = isProductRule(entries.ruleType);
    // Returning here keeps any name, amount or minimum-spend message next to the product error,
    // but skips the quantity, maximum and date checks.
    if (productRule && entries.productId.isEmpty()) {
        check.productError =
            tx(QStringLiteral("Pilih produk untuk promosi"), QStringLiteral("Select a promotion product"));
        return check;
    }
    if (productRule) {
        const bool bundle = entries.ruleType == QLatin1String("BUNDLE");
        const std::optional<qint64> quantity = strictWhole(bundle ? entries.bundleQuantity : entries.freeQuantity);
        const std::optional<qint64> buy = strictWhole(entries.mainAmount);
        // Bundles need at least 2 units; BUY_X_GET_Y needs a free quantity and a buy quantity (the
        // main amount) of at least 1 each. Example: buy "2", free "0" fails.
        if (!quantity || *quantity < (bundle ? 2 : 1) || (!bundle && (!buy || *buy < 1)))
            check.formError =
                tx(QStringLiteral("Jumlah barang promo tidak valid"), QStringLiteral("Invalid promotion quantity"));
    }
    // A blank maximum means no cap and is not checked.
    if (isPercentRule(entries.ruleType) && !entries.maximumDiscount.trimmed().isEmpty()) {
        const std::optional<qint64> maximum = rupiahInput(entries.maximumDiscount);
        if (!maximum)
            check.formError =
                tx(QStringLiteral("Maksimum potongan tidak valid"), QStringLiteral("Invalid maximum discount"));
        else if (*maximum < 1)
            check.formError = tx(QStringLiteral("Maksimum potongan harus lebih dari Rp 0"),
                                 QStringLiteral("Maximum discount must be greater than zero"));
    }
    // Whole local days are compared, so a promotion that starts and ends on the same day passes:
    // the end's next midnight lies after the start's midnight.
    if (startOfNextLocalDay(entries.end) <= startOfLocalDay(entries.start))
        check.formError = tx(QStringLiteral("Tanggal selesai sebelum tanggal mulai"),
                             QStringLiteral("End date is before the start date"));
    return check;
}

Json promotionRule(const PromotionEntries& entries, const QList<Branch>& branches, int utcOffsetMinutes)
{
    const QString& type = entries.ruleType;
    Json rule = Json::object();
    rule["type"] = toStdString(type);
    // value_or(0) turns a failed parse into 0 instead of an error, relying on the entries having
    // been accepted.
    rule["minimumSpend"] = minimumSpendOf(entries.minimumSpend).value_or(0);
    if (isPercentRule(type)) {
        rule["discountPercent"] = number(Json(toStdString(entries.mainAmount)));
        if (!entries.maximumDiscount.trimmed().isEmpty())
            rule["maxDiscountAmount"] = rupiahInput(entries.maximumDiscount).value_or(0);
    }
    if (type == QLatin1String("FIXED"))
        rule["discountAmount"] = rupiahInput(entries.mainAmount).value_or(0);
    if (isProductRule(type))
        rule["productIds"] = Json::array({toStdString(entries.productId)});
    if (type == QLatin1String("BUY_X_GET_Y")) {
        rule["buyQuantity"] = strictWhole(entries.mainAmount).value_or(0);
        rule["freeQuantity"] = strictWhole(entries.freeQuantity).value_or(0);
    }
    if (type == QLatin1String("BUNDLE")) {
        rule["bundleQuantity"] = strictWhole(entries.bundleQuantity).value_or(0);
        rule["bundlePrice"] = rupiahInput(entries.mainAmount).value_or(0);
    }
    if (type == QLatin1String("HAPPY_HOUR")) {
        rule["startTime"] = "16:00";
        rule["endTime"] = "19:00";
        rule["timeZoneOffsetMinutes"] = utcOffsetMinutes;
    }
    Json branchIds = Json::array();
    for (const Branch& branch : branches)
        branchIds.push_back(toStdString(branch.id));
    rule["branchIds"] = std::move(branchIds);
    Json methods = Json::array();
    // SEMUA leaves the list empty, which the promotions tab shows as every method.
    if (entries.paymentMethod != QLatin1String("SEMUA"))
        methods.push_back(toStdString(entries.paymentMethod));
    rule["paymentMethods"] = std::move(methods);
    rule["stackable"] = entries.stackable;
    return rule;
}

Json promotionRecord(const PromotionEntries& entries, const QString& id, const Json& rule)
{
    Json record = Json::object();
    record["id"] = toStdString(id);
    record["name"] = toStdString(entries.name.trimmed());
    record["description"] = toStdString(entries.description.trimmed());
    record["active"] = true;
    record["startAt"] = toStdString(toIsoUtc(entries.start));
    // The end day is inclusive, so the stored end is the following local midnight, turned to UTC.
    record["endAt"] = toStdString(toIsoUtc(startOfNextLocalDay(entries.end)));
    const std::optional<qint64> usageLimit = strictWhole(entries.usageLimit);
    // A blank or non-numeric usage limit is stored as null.
    record["usageLimit"] = usageLimit ? Json(*usageLimit) : Json(nullptr);
    // The rule travels as JSON text inside the record, not as a nested object.
    record["ruleJson"] = toStdString(toJsonText(rule));
    return record;
}

}  // namespace tessaly::commercial
