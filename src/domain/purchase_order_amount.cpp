/*
 * Parses a typed whole-rupiah amount by checking its shape against a pattern, removing the group
 * separators and converting the digits.
 */
#include "domain/purchase_order_amount.h"

#include <QRegularExpression>

namespace tessaly {

std::optional<qint64> parsePurchaseOrderAmount(const QString& text)
{
    // Built once. Every group after the first needs exactly three digits, so "1.2345" fails.
    static const QRegularExpression pattern(QStringLiteral("^(?:[0-9]+|[0-9]{1,3}(?:[.,][0-9]{3})+)$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    QString digits = trimmed;
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const qint64 amount = digits.toLongLong(&ok);
    // Too many digits for a 64-bit integer pass the pattern but fail here, for example 25 nines.
    if (!ok)
        return std::nullopt;
    return amount;
}

}  // namespace tessaly
