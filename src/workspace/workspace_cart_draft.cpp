/*
 * Keeps the cart's draft in the settings, one key per branch and signed-in user. updateCart and
 * emptyCart change the cart in one state change and write the draft, the first in the background
 * and the second awaited. restoreCartDraft reads the active branch's draft back into the cart,
 * keeping only products that are active and in stock.
 */
#include "core/async.h"
#include "data/database/settings_store.h"
#include "domain/cart_draft.h"
#include "workspace/workspace.h"

#include <QPointer>

#include <algorithm>

namespace tessaly {

namespace {

const QString kDraftKeyPrefix = QStringLiteral("cart_draft_");

QString draftKey(const QString& branchId, const QString& userId)
{
    return kDraftKeyPrefix + branchId + QLatin1Char('_') + userId;
}

}  // namespace

QString Workspace::cartDraftKey() const
{
    return draftKey(m_data.activeBranchId, m_data.signedInUserId);
}

void Workspace::updateCart(const std::function<void(Cart&)>& change)
{
    const bool hadLines = !m_cart.isEmpty();
    change(m_cart);
    // The rules survive only an edit that finds the cart non-empty and leaves it non-empty: adding
    // the first line or removing the last both drop them.
    const bool keepsRules = hadLines && !m_cart.isEmpty();
    update([keepsRules](WorkspaceData& data) {
        if (!keepsRules)
            data.selling.dropPromotionRules();
    });
    runAction(QStringLiteral("save the cart draft"), persistCartDraft(QString()));
}

QCoro::Task<> Workspace::emptyCart()
{
    m_cart.clear();
    update([](WorkspaceData& data) { data.selling.dropPromotionRules(); });
    auto saving = persistCartDraft(QString());
    co_await std::move(saving);
}

QCoro::Task<> Workspace::persistCartDraft(QString branchId)
{
    // The cart as it stands now: a later change starts a save of its own.
    const QString key = draftKey(branchId.isEmpty() ? m_data.activeBranchId : branchId, m_data.signedInUserId);
    const QString text = cartDraftText(m_cart.items());
    SettingsStore settings(database());
    auto saving = settings.saveSetting(key, text);
    co_await std::move(saving);
}

QCoro::Task<> Workspace::restoreCartDraft()
{
    const QPointer<Workspace> self(this);
    // Marked restored before the read, so the flag is set even when there is no draft or the read
    // fails.
    update([](WorkspaceData& data) { data.cartDraftRestored = true; });
    const QString key = cartDraftKey();
    SettingsStore settings(database());
    auto reading = settings.setting(key);
    const std::optional<QString> text = co_await std::move(reading);
    if (!self || !text || text->isEmpty() || *text == QStringLiteral("[]"))
        co_return;

    const CartDraftReading draft = readCartDraft(*text);
    int restored = 0;
    for (const CartDraftEntry& entry : draft.entries) {
        const auto product = std::find_if(m_data.productList.cbegin(), m_data.productList.cend(),
                                          [&entry](const Product& p) { return p.id == entry.productId && p.active; });
        if (product == m_data.productList.cend() || product->stock <= 0)
            continue;
        // The quantity is capped at the stock: a draft of 5 with 3 in stock restores 3.
        m_cart.setQuantity(*product, std::min(entry.quantity, product->stock));
        ++restored;
    }
    // A malformed draft keeps whatever lines could be read, tells the pages of them through an
    // empty update, and is replaced by the empty draft, all without the restore notice.
    if (draft.malformed) {
        if (restored > 0)
            update([](WorkspaceData&) {});
        SettingsStore resetting(database());
        auto clearing = resetting.saveSetting(key, QStringLiteral("[]"));
        co_await std::move(clearing);
        co_return;
    }
    if (restored > 0) {
        update([](WorkspaceData&) {});
        Q_EMIT noticeRequested(QStringLiteral("Keranjang sebelumnya dipulihkan otomatis"));
    }
}

}  // namespace tessaly
