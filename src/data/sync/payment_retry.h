#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// A payment of a customer invoice or a supplier bill that was sent with a client request id and is not yet
// confirmed by the server. The financial page keeps its encoded form in the settings ("pending_payment_ar_<id>" or
// "pending_payment_ap_<id>") until the server has answered, so a lost answer never records the payment twice.
struct PaymentRetry {
    QString id;
    qint64 amount = 0;
    QString reference;
    QString actorId;
    // TUNAI, TRANSFER or BANK.
    QString method = QStringLiteral("BANK");
    // Present exactly with TUNAI.
    std::optional<QString> drawerId;
    // Only with TRANSFER.
    std::optional<QString> bankAccountId;

    // Compact JSON: id, amount, reference, actorId, method, then drawerId and bankAccountId when present.
    QString encode() const;
    // The record in the text, or nothing when the text is empty, no JSON object or no valid record (an amount that
    // is not a whole number above 0, an empty id, an unknown method, a drawer without TUNAI or a bank account
    // without TRANSFER). A missing or null method reads as BANK. Never throws.
    static std::optional<PaymentRetry> decode(const QString& text);

    // The same payment again: amount, reference and actor exactly equal (texts as they are).
    bool matches(qint64 otherAmount, const QString& otherReference, const QString& otherActorId) const;

    friend bool operator==(const PaymentRetry&, const PaymentRetry&) = default;
};

}  // namespace tessaly
