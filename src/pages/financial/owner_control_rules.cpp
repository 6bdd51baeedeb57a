/*
 * Turns the server's JSON rows for the owner's financial tabs into CommercialCard values and plain
 * text: cash-flow days, operational alerts, overdue receivables, closings, and the id and name of
 * a dashboard product. Each builder only reads members through the json_reading helpers and
 * returns a card value with no widget, so the tab decides where and when it shows. Functions that
 * take a language code give English only for the exact code "en" and Indonesian otherwise;
 * dailyCashCard and operationalAlertCard always speak Indonesian. The overdue receivable's card is
 * built from the same OverdueReceivableText as its dialog, so the two never disagree on the shared
 * lines.
 */
#include "pages/financial/owner_control_rules.h"

#include "domain/json_reading.h"
#include "pages/financial/closing_report_dialog.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "ui/theme/theme.h"

#include <QDate>
#include <QDateTime>

#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

bool isEnglishCode(const QString& languageCode)
{
    // The match is exact: "EN" or "en-US" fall to Indonesian.
    return languageCode == QLatin1String("en");
}

QString inLanguage(const QString& languageCode, const char* indonesian, const char* english)
{
    // The language is chosen before the conversion, so only the picked literal is decoded as
    // UTF-8.
    return QString::fromUtf8(isEnglishCode(languageCode) ? english : indonesian);
}

// The calendar day an ISO date or date-time names, as written (its time of day and zone do not count).
std::optional<QDate> alertCalendarDay(const Json& value)
{
    // A number or null gives no day, and the caller then leaves out the due-date line and the
    // lateness count.
    if (!value.is_string())
        return std::nullopt;
    const QString text = jsonText(value).trimmed();
    // A bare date parses here; any text with a time of day fails this parse and goes on to the
    // loop.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid())
        return day;
    // The form with milliseconds is tried first so that fractional seconds are accepted; text that
    // neither form reads gives no day.
    for (const Qt::DateFormat format : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime moment = QDateTime::fromString(text, format);
        if (moment.isValid())
            return moment.date();
    }
    return std::nullopt;
}

}  // namespace

// Only objects count toward the limit: with limit 2 and the list [1, {a}, "x", {b}, {c}], the
// non-objects are skipped, {a} and {b} are kept, and the check at the top of the next pass stops
// before {c}. A limit of 0 gives no rows.
QList<Json> financeObjectRows(const Json& list, qsizetype limit)
{
    QList<Json> rows;
    if (!list.is_array())
        return rows;
    for (const Json& element : list) {
        if (limit >= 0 && rows.size() >= limit)
            break;
        if (element.is_object())
            rows.append(element);
    }
    return rows;
}

CommercialCard dailyCashCard(const Json& day)
{
    CommercialCard card;
    card.icon = QStringLiteral("point_of_sale");
    card.title = jsonMemberText(day, "date");
    // The "Masuk" and "Keluar" labels are fixed Indonesian, whatever the page's language.
    card.subtitle = QStringLiteral("Masuk ") + money(jsonMember(day, "cash_in"));
    card.trailing = QStringLiteral("Keluar ") + money(jsonMember(day, "cash_out"));
    card.tappable = false;
    return card;
}

CommercialCard operationalAlertCard(const Json& alert)
{
    // Only the exact severity "CRITICAL" counts; any other value, or none, gives the warning icon
    // and the waiting colour.
    const bool critical = jsonMemberText(alert, "severity") == QLatin1String("CRITICAL");
    const bool cashVariance = jsonMemberText(alert, "event_type") == QLatin1String("CASH_VARIANCE");
    CommercialCard card;
    card.icon = critical ? QStringLiteral("error") : QStringLiteral("warning");
    card.markColour = critical ? theme::kError : theme::kWaiting;
    card.highlighted = critical;
    card.tappable = false;
    const Json& cashName = jsonMember(alert, "cash_name");
    // The register's name is used only for a cash variance that carries cash_name; every other
    // alert shows its message.
    card.title = cashVariance && !cashName.is_null() ? QStringLiteral("Selisih kas · ") + jsonText(cashName)
                                                     : jsonMemberText(alert, "message");
    const Json& variance = jsonMember(alert, "variance");
    // The sign is dropped: a variance of -25000 and one of 25000 both show as 25000. Without a
    // variance the subtitle falls back to the event type.
    card.subtitle = cashVariance && !variance.is_null()
                        ? money(Json(std::llabs(numValue(variance)))) + QStringLiteral(" · Menunggu pemeriksaan")
                        : jsonMemberText(alert, "event_type");
    return card;
}

OverdueReceivableText overdueReceivableText(const Json& alert, const QString& languageCode)
{
    const QString invoice = jsonMemberText(alert, "invoice_number").trimmed();
    const QString customer = jsonMemberText(alert, "customer_name").trimmed();
    const QString branch = jsonMemberText(alert, "branch_name").trimmed();
    const std::optional<QDate> due = alertCalendarDay(jsonMember(alert, "due_date"));
    const std::optional<QDate> asOf = alertCalendarDay(jsonMember(alert, "as_of_date"));

    OverdueReceivableText text;
    text.title = inLanguage(languageCode, "Piutang jatuh tempo", "Overdue receivable");
    if (!invoice.isEmpty())
        text.title += QStringLiteral(" · ") + invoice;
    // The message stands in only when there is no invoice number, since the title then names no
    // invoice.
    if (invoice.isEmpty() && !jsonMember(alert, "message").is_null())
        text.lines << jsonMemberText(alert, "message");
    if (!customer.isEmpty())
        text.lines << customer;
    if (!branch.isEmpty())
        text.lines << branch;
    if (due)
        text.lines << inLanguage(languageCode, "Jatuh tempo ", "Due date ") +
                          due->toString(QStringLiteral("dd/MM/yyyy"));
    if (due && asOf) {
        // daysTo is positive only when the as-of day comes after the due day: due on the 10th and
        // as of the 13th gives 3, so "3 days overdue"; the same day or earlier adds no line.
        const qint64 late = due->daysTo(*asOf);
        if (late > 0) {
            // The number sits at a different place in each language, so one inLanguage pair cannot
            // hold both sentences.
            text.lines << (isEnglishCode(languageCode) ? QStringLiteral("%1 days overdue").arg(late)
                                                       : QStringLiteral("Terlambat %1 hari").arg(late));
        }
    }
    if (!jsonMember(alert, "outstanding").is_null())
        text.lines << inLanguage(languageCode, "Sisa tagihan ", "Outstanding ") +
                          money(jsonMember(alert, "outstanding"));
    // The copy is taken before the amount and paid lines are added, so those two appear only in
    // the dialog.
    text.dialogLines = text.lines;
    if (!jsonMember(alert, "amount").is_null())
        text.dialogLines << inLanguage(languageCode, "Total tagihan ", "Invoice amount ") +
                                money(jsonMember(alert, "amount"));
    if (!jsonMember(alert, "paid_amount").is_null())
        text.dialogLines << inLanguage(languageCode, "Sudah dibayar ", "Paid ") +
                                money(jsonMember(alert, "paid_amount"));
    return text;
}

CommercialCard overdueReceivableCard(const Json& alert, const QString& languageCode)
{
    const OverdueReceivableText text = overdueReceivableText(alert, languageCode);
    CommercialCard card;
    card.icon = QStringLiteral("receipt_long");
    card.highlighted = true;
    card.title = text.title;
    card.subtitle = text.lines.join(QStringLiteral(" · "));
    // The single button is keyed "overdueOpen" and carries the card's title as its text.
    card.buttons = {{QStringLiteral("overdueOpen"), QStringLiteral("chevron_right"), text.title}};
    return card;
}

CommercialCard closingRowCard(const Json& closing, bool closingBusy, const QString& languageCode,
                              const QString& sendUnavailable)
{
    CommercialCard card;
    card.icon = QStringLiteral("lock_clock");
    const QString document = jsonMemberText(closing, "document_number");
    const QString id = jsonMemberText(closing, "id");
    // The title falls back from the document number to the id, and to "-" when both are empty.
    card.title = !document.isEmpty() ? document : (!id.isEmpty() ? id : QStringLiteral("-"));
    card.subtitle = jsonMemberText(closing, "period_type") + QStringLiteral(" · ") +
                    jsonMemberText(closing, "period_start") + QStringLiteral(" s.d. ") +
                    jsonMemberText(closing, "period_end") + QStringLiteral(" · ") +
                    FinancialManagementPage::closingStatus(closing) + closingAdjustmentNotice(closing);
    card.buttons.append({QStringLiteral("closingOpen"), QStringLiteral("open_in_new"),
                         inLanguage(languageCode, "Buka laporan tutup buku", "Open closing report")});
    // The sync button appears only when sync_status is exactly "pending"; every other closing gets
    // open and print only.
    if (jsonMemberText(closing, "sync_status") == QLatin1String("pending")) {
        // The button is disabled while a closing runs or while sendUnavailable gives a reason, and
        // that reason then replaces its text.
        card.buttons.append({QStringLiteral("closingSync"), QStringLiteral("sync"),
                             sendUnavailable.isEmpty()
                                 ? inLanguage(languageCode, "Sinkronkan tutup buku", "Sync closing")
                                 : sendUnavailable,
                             !closingBusy && sendUnavailable.isEmpty()});
    }
    card.buttons.append({QStringLiteral("closingPrint"), QStringLiteral("print"),
                         inLanguage(languageCode, "Cetak struk tutup buku", "Print closing receipt")});
    return card;
}

QString dashboardProductId(const Json& row)
{
    // The first key with a non-null value wins, in this order: a row with a null product_id and a
    // productId is named by productId.
    for (const char* key : {"product_id", "productId", "id"}) {
        const Json& value = jsonMember(row, key);
        if (!value.is_null())
            return jsonText(value);
    }
    return {};
}

QString dashboardProductName(const Json& row)
{
    // Empty text when neither name nor product_name gives a value.
    return jsonTextOrEmpty(jsonMemberOr(row, "name", "product_name"));
}

}  // namespace tessaly
