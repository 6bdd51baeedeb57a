/*
 * Turns audit trail entries into the texts the audit page shows: activity labels, readable before
 * and after values, user and branch names, times in three shapes, and the block describing the
 * business record behind an entry. The lookup tables are function-local statics built on first
 * call, and unknown codes and keys pass through unchanged. The context helpers in the anonymous
 * namespace read a JSON record one member at a time and treat missing, null and blank values
 * alike. auditContextBlock then picks its title and lines by entity type. AuditDirectory is filled
 * once from the user and branch lists and afterwards only answers lookups.
 */
#include "pages/audit/audit_texts.h"

#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/audit_store.h"
#include "domain/master_data.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

QString auditLabel(const QString& action)
{
    // Codes are matched exactly, so a lower-case or padded code gets no label and is shown as it
    // came.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("SALE"), QStringLiteral("Penjualan")},
        {QStringLiteral("SALE_RETURN"), QStringLiteral("Retur penjualan")},
        {QStringLiteral("SALE_VOID"), QStringLiteral("Pembatalan transaksi")},
        {QStringLiteral("PRICE_CHANGE"), QStringLiteral("Perubahan Harga")},
        {QStringLiteral("PRICE_RULE_SUBMITTED"), QStringLiteral("Pengajuan Harga")},
        {QStringLiteral("PRICE_RULE_APPROVED"), QStringLiteral("Persetujuan Harga")},
        {QStringLiteral("PRICE_RULE_REJECTED"), QStringLiteral("Penolakan Harga")},
        {QStringLiteral("STOCK_ADJUSTMENT"), QStringLiteral("Penyesuaian Stok")},
        {QStringLiteral("CREATE_PRODUCT"), QStringLiteral("Produk Baru")},
        {QStringLiteral("PURCHASE"), QStringLiteral("Pembelian")},
        {QStringLiteral("CUSTOMER_CHANGE"), QStringLiteral("Pelanggan")},
        {QStringLiteral("CASHIER_CHANGE"), QStringLiteral("Kasir")},
        {QStringLiteral("BRANCH_CHANGE"), QStringLiteral("Cabang")},
        {QStringLiteral("SUPPLIER_CHANGE"), QStringLiteral("Pemasok")},
        {QStringLiteral("COMPANY_CHANGE"), QStringLiteral("Perusahaan")},
    };
    return labels.value(action, action);
}

namespace {

QString auditValueKeyLabel(const QString& key)
{
    // Labels for the keys of the key=value pieces that readableAuditValue splits; an unlisted key
    // keeps its raw text.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("sold"), QStringLiteral("Jumlah terjual")},
        {QStringLiteral("returned"), QStringLiteral("Jumlah diretur")},
        {QStringLiteral("refund"), QStringLiteral("Nilai retur")},
        {QStringLiteral("receivable_offset"), QStringLiteral("Pengurangan piutang")},
        {QStringLiteral("payout"), QStringLiteral("Dana dikembalikan")},
        {QStringLiteral("method"), QStringLiteral("Metode pengembalian")},
        {QStringLiteral("status"), QStringLiteral("Status")},
        {QStringLiteral("total"), QStringLiteral("Total")},
        {QStringLiteral("quantity"), QStringLiteral("Jumlah")},
        {QStringLiteral("price"), QStringLiteral("Harga")},
        {QStringLiteral("stock"), QStringLiteral("Stok")},
        {QStringLiteral("name"), QStringLiteral("Nama")},
    };
    return labels.value(key, key);
}

// A context value as text: texts as they are, numbers as written (a real with at least one decimal), anything
// else in its JSON form; nothing when the key is missing, null or a blank text.
std::optional<QString> contextText(const Json& record, const char* key)
{
    // A record that is not an object (null, an array, a text) has no members, so every key reads
    // as absent.
    if (!record.is_object())
        return std::nullopt;
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return std::nullopt;
    QString text;
    if (found->is_string())
        text = fromStdString(found->get_ref<const std::string&>());
    else if (found->is_number_float())
        text = shortestDecimal(found->get<double>());
    else
        text = toJsonText(*found);
    // A text of only spaces counts as absent, so contextTextOr moves on to its fallback key
    // instead of showing a blank.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QString contextTextOr(const Json& record, const char* key, const char* fallbackKey)
{
    // Both keys are looked up first. The fallback's text is used only when the first key is
    // missing, null or blank, and the result is an empty string when both are.
    return contextText(record, key).value_or(contextText(record, fallbackKey).value_or(QString()));
}

QString contextItem(const Json& item, bool withUnit)
{
    if (!item.is_object())
        return {};
    // Example: {"name":"Gula","quantity":"2","unit":"kg"} gives "Gula · 2 kg" with units and "Gula
    // · 2" without. A missing name falls back to product_id, and a missing quantity shows 0.
    QString text = contextTextOr(item, "name", "product_id") + QStringLiteral(" · ") +
                   contextText(item, "quantity").value_or(QStringLiteral("0"));
    if (withUnit)
        text += QLatin1Char(' ') + contextText(item, "unit").value_or(QString());
    // Trimming drops the trailing space that is left when units are asked for but the item has
    // none.
    return text.trimmed();
}

// "Barang: " and the items joined by "; ", when the record has a non-empty list of them.
std::optional<QString> contextItemsLine(const Json& record, bool withUnit)
{
    const auto items = record.find("items");
    // A missing, non-array or empty items member adds no line at all, rather than a bare "Barang:
    // ".
    if (items == record.end() || !items->is_array() || items->empty())
        return std::nullopt;
    QStringList texts;
    // An item that is not an object still takes a slot, as an empty text between separators.
    for (const Json& item : *items)
        texts.append(contextItem(item, withUnit));
    return QStringLiteral("Barang: ") + texts.join(QStringLiteral("; "));
}

QString timeWithFraction(const AuditListEntry& listed, QChar separator)
{
    if (listed.unreadableTime)
        return *listed.unreadableTime;
    // Index 10 is the character between the date and the time in the ISO text. With a space,
    // "2025-03-01T10:11:12.000" becomes "2025-03-01 10:11:12.000", and the fraction stays.
    QString text = toIsoLocal(listed.entry.occurredAt);
    text[10] = separator;
    return text;
}

}  // namespace

QString readableAuditValue(const QString& value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("Tidak ada");
    QStringList lines;
    for (const QString& piece : value.split(QLatin1Char(';'))) {
        // Only the first "=" splits a piece, so "note=a=b" reads "note: a=b". A piece like "=5"
        // has an empty key and reads ": 5".
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString line = equals < 0 ? piece.trimmed()
                                        : auditValueKeyLabel(piece.left(equals).trimmed()) + QStringLiteral(": ") +
                                              piece.mid(equals + 1).trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

AuditDirectory::AuditDirectory(const QList<Cashier>& users, const QList<Branch>& branches)
{
    for (const Cashier& user : users) {
        // Only the first entry for an id is kept, so a later duplicate cannot rename it; the same
        // rule holds for branches below.
        if (!m_userNames.contains(user.id))
            m_userNames.insert(user.id, user.name);
    }
    for (const Branch& branch : branches) {
        if (!m_branchNames.contains(branch.id))
            m_branchNames.insert(branch.id, branch.name);
    }
}

QString AuditDirectory::cashierName(const QString& userId) const
{
    return m_userNames.value(userId, userId);
}

QString AuditDirectory::branchLabel(const QString& branchId) const
{
    // Trimming and the "null" test only decide the all-branches case; the lookup below uses the id
    // exactly as given.
    const QString trimmed = branchId.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Semua cabang");
    return m_branchNames.value(branchId, branchId);
}

QString auditTableTime(const AuditListEntry& listed)
{
    // Cutting to 19 characters keeps "yyyy-MM-dd hh:mm:ss" and drops the fraction. A stored
    // unreadable time is returned whole instead.
    return listed.unreadableTime ? *listed.unreadableTime : timeWithFraction(listed, QLatin1Char(' ')).left(19);
}

QString auditDetailTime(const AuditListEntry& listed)
{
    return timeWithFraction(listed, QLatin1Char(' '));
}

QString auditExportTime(const AuditListEntry& listed)
{
    return timeWithFraction(listed, QLatin1Char('T'));
}

AuditContextBlock auditContextBlock(const QString& entityType, const Json& record)
{
    // An empty object is treated like a missing record, so the note line is shown instead of a
    // block of blank values.
    if (!record.is_object() || record.empty()) {
        return {{},
                {QStringLiteral("Rincian nota atau master tidak tersedia saat ini. Nilai historis audit tetap "
                                "ditampilkan di bawah.")}};
    }
    // The type is upper-cased before matching, so "sale" and "Sale" both take the sale branch.
    const QString type = entityType.toUpper();
    static const QHash<QString, QString> masterLabels = {{QStringLiteral("CUSTOMER"), QStringLiteral("Pelanggan")},
                                                         {QStringLiteral("SUPPLIER"), QStringLiteral("Pemasok")},
                                                         {QStringLiteral("PRODUCT"), QStringLiteral("Barang")}};
    // Customers, suppliers and products show only their current name and no title, whatever else
    // the record holds.
    if (masterLabels.contains(type))
        return {{},
                {masterLabels.value(type) + QStringLiteral(" saat ini: ") +
                 contextText(record, "name").value_or(QString())}};

    const bool sale = type == QLatin1String("SALE");
    const bool purchase = type == QLatin1String("PURCHASE");
    AuditContextBlock block;
    // The document number falls back to the record's id, and is empty when neither is set.
    const QString number = contextTextOr(record, "document_number", "id");
    if (sale) {
        block.title = QStringLiteral("Data nota saat ini");
        block.lines.append(QStringLiteral("No. nota: ") + number);
        // The customer line appears only when the sale has a customer id; its text prefers the
        // customer's name over that id.
        if (contextText(record, "customer_id"))
            block.lines.append(QStringLiteral("Pelanggan: ") + contextTextOr(record, "customer_name", "customer_id"));
    } else if (purchase) {
        block.title = QStringLiteral("Data pembelian saat ini");
        block.lines.append(QStringLiteral("No. pembelian: ") + number);
        // Unlike the sale's customer, the supplier line is always added. It reads just its label
        // when neither supplier key is set.
        block.lines.append(QStringLiteral("Pemasok: ") + contextTextOr(record, "supplier_name", "supplier_id"));
    } else {
        // Any other record (a price rule, a stock count, ...) is no purchase: it gets neutral words.
        block.title = QStringLiteral("Data terkait saat ini");
        block.lines.append(QStringLiteral("No.: ") + number);
    }
    // Units are shown only on sale items; purchases and other records list names and quantities
    // alone.
    if (const std::optional<QString> items = contextItemsLine(record, sale))
        block.lines.append(*items);
    return block;
}

}  // namespace tessaly
