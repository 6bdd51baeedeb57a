/*
 * Shows the commercial page's promotions as a card list, opens a read-only details dialog for a
 * card, and flips a promotion's active flag on the server. Rows come from the page's state and are
 * reshown on each stateChanged; each card is built from the row, the workspace clock and the
 * page's promotionsLoading and togglingPromotion flags, which lock every switch.
 * setPromotionActive keeps togglingPromotion raised for the whole write-and-reload round trip, so
 * a second switch press is ignored until it ends. Promotions whose sync_status is pending are
 * local copies that this tab does not switch.
 */
#include "pages/commercial/promotions_tab.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/sync/sync_paths.h"
#include "data/sync/sync_service.h"
#include "domain/commercial_promotion_rule.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "pages/commercial/promotion_editor.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

const int kPromotionCardHeight = 100;
const int kPromotionDetailsWidth = 460;

// sync_status "pending" marks a copy kept locally until it syncs; its switch is disabled and
// moveSwitch ignores it.
bool isPendingPromotion(const Json& promotion)
{
    return jsonTextOrEmpty(jsonMember(promotion, "sync_status")) == QLatin1String("pending");
}

// A missing or unparseable time gives nothing, and stateText then skips that bound instead of
// refusing the promotion.
std::optional<Timestamp> promotionTime(const Json& value)
{
    return tryParseIso(jsonTextOrEmpty(value).trimmed());
}

// The elements of the rule's list under `key`, each by its name when known, joined by ", "; the fallback for
// anything but a non-empty list.
QString promotionScope(const Json& rule, const char* key, const QHash<QString, QString>& names, const QString& fallback)
{
    // A missing key, a non-list or an empty list shows the fallback; for paymentMethods an empty
    // list is what the editor stores for SEMUA, so it reads as every method.
    const Json& list = jsonMember(rule, key);
    if (!list.is_array() || list.empty())
        return fallback;
    QStringList shown;
    for (const Json& element : list) {
        const QString text = jsonText(element);
        // An id with no known name is shown as the id itself, as always happens for payment
        // methods, whose name table is empty.
        shown.append(names.value(text, text));
    }
    return shown.join(QStringLiteral(", "));
}

// Quantities and percents are shown as their stored text; a rule without one of the five known
// types gets the unavailable message.
QString ruleDescription(const Json& rule)
{
    const QString type = jsonTextOrEmpty(jsonMember(rule, "type"));
    const auto stored = [&rule](const char* key) { return jsonTextOrEmpty(jsonMember(rule, key)); };
    if (type == QLatin1String("BUY_X_GET_Y"))
        return QStringLiteral("Beli ") + stored("buyQuantity") + QStringLiteral(" gratis ") + stored("freeQuantity");
    if (type == QLatin1String("BUNDLE"))
        return stored("bundleQuantity") + QStringLiteral(" unit seharga ") +
               commercial::rupiah(jsonMember(rule, "bundlePrice"));
    if (type == QLatin1String("FIXED"))
        return QStringLiteral("Potongan ") + commercial::rupiah(jsonMember(rule, "discountAmount"));
    if (type == QLatin1String("PERCENTAGE"))
        return QStringLiteral("Diskon ") + stored("discountPercent") + QStringLiteral("%");
    if (type == QLatin1String("HAPPY_HOUR"))
        return QStringLiteral("Diskon ") + stored("discountPercent") + QStringLiteral("% · ") + stored("startTime") +
               QStringLiteral("–") + stored("endTime");
    return QStringLiteral("Aturan promo tidak tersedia");
}

// Read-only, selectable text with a single close button that accepts the dialog.
class PromotionDetailsDialog final : public BackdropDialog {
public:
    PromotionDetailsDialog(QWidget* window, const QString& name, const QString& text)
        : BackdropDialog(window, QStringLiteral("Rincian promo · ") + name)
    {
        setObjectName(QStringLiteral("promotionDetails"));
        setCardWidth(kPromotionDetailsWidth);
        auto* body = new QPlainTextEdit(text);
        body->setObjectName(QStringLiteral("promotionDetailsText"));
        body->setReadOnly(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        body->setMinimumHeight(260);
        setBody(body);
        const DialogButtons buttons = addMainButtons({}, QStringLiteral("promotionDetailsClose"));
        buttons.main->setText(tx(QStringLiteral("Tutup"), QStringLiteral("Close")));
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
    }
};

QCoro::Task<> showPromotionDetails(QPointer<QWidget> window, QString name, QString text)
{
    // The window is held weakly and checked first because it may be gone by the time the coroutine
    // runs; open() keeps the dialog non-blocking while the await waits for finished.
    if (!window)
        co_return;
    QPointer<PromotionDetailsDialog> dialog = new PromotionDetailsDialog(window, name, text);
    dialog->open();
    auto finishing = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(finishing);
    // The dialog may be destroyed with its window while awaited, so it is deleted only if still
    // alive.
    if (dialog)
        dialog->deleteLater();
}

}  // namespace

PromotionsTab::PromotionsTab(CommercialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_add(commercialAddButton(QStringLiteral("promotionAdd"))),
      m_heading(new CommercialHeading(QStringLiteral("local_offer"), m_add)),
      m_cards(new CommercialCardList(QStringLiteral("promotionList"), [pagePointer = &page](const Json& promotion) {
          // Read from the page at each card build, so switch locking follows the page's current
          // flags without rebuilding the list.
          const CommercialPageState& state = pagePointer->state();
          return cardOf(promotion, pagePointer->workspace().clock().now(),
                        state.promotionsLoading || state.togglingPromotion);
      }))
{
    setObjectName(QStringLiteral("promotionsTab"));
    m_cards->delegate()->setCardHeight(kPromotionCardHeight);
    arrangeCommercialTab(this, m_heading, m_cards);

    // A guarded pointer is handed to the creation coroutine so it can notice the page going away
    // while the editor is open.
    const QPointer<CommercialManagementPage> pagePointer(&page);
    connect(m_add, &QPushButton::clicked, this,
            [pagePointer] { runAction(QStringLiteral("create a promotion"), createPromotion(pagePointer)); });
    connect(m_cards->delegate(), &CommercialCardDelegate::buttonClicked, this,
            [this](int row, const QString& name, const QPoint&) {
                // Only "details" opens the dialog; any other button name, here the switch,
                // toggles.
                if (name == QLatin1String("details"))
                    showDetails(row);
                else
                    moveSwitch(row);
            });
    connect(m_cards->delegate(), &CommercialCardDelegate::tapped, this, &PromotionsTab::showDetails);
    connect(m_cards->view(), &QListView::activated, this,
            [this](const QModelIndex& index) { showDetails(index.row()); });
    // Lets eventFilter turn Space on the list into a switch press.
    m_cards->view()->installEventFilter(this);
    connect(&m_page, &CommercialManagementPage::stateChanged, this, &PromotionsTab::showState);
    retranslate();
    showState();
}

QListView* PromotionsTab::list() const
{
    return m_cards->view();
}

CommercialCardModel* PromotionsTab::model() const
{
    return m_cards->model();
}

// Checks run in order, so an inactive promotion reports being switched off even when its period
// has also ended. Example: active, started, no end and discountPercent 10 gives the minimum-spend
// text followed by " · diskon 10%"; a percent below 1, as on a FIXED rule, adds nothing.
QString PromotionsTab::stateText(const Json& promotion, const Json& rule, Timestamp now)
{
    if (!commercial::isTrue(jsonMember(promotion, "active")))
        return QStringLiteral("Ditolak: promosi dinonaktifkan");
    const std::optional<Timestamp> start = promotionTime(jsonMember(promotion, "start_at"));
    if (start && now < *start)
        return QStringLiteral("Belum berlaku");
    const std::optional<Timestamp> end = promotionTime(jsonMember(promotion, "end_at"));
    // end_at is exclusive: at the exact end instant the promotion already counts as ended.
    if (end && now >= *end)
        return QStringLiteral("Ditolak: periode berakhir");
    QString text = QStringLiteral("Diterapkan jika belanja minimal ") +
                   commercial::rupiah(commercial::number(jsonMember(rule, "minimumSpend")));
    const qint64 percent = commercial::number(jsonMember(rule, "discountPercent"));
    if (percent >= 1)
        text += QStringLiteral(" · diskon ") + QString::number(percent) + QStringLiteral("%");
    return text;
}

CommercialCard PromotionsTab::cardOf(const Json& promotion, Timestamp now, bool switchesLocked)
{
    const Json rule = decodeCommercialPromotionRule(jsonMember(promotion, "rule_json"));
    const bool pending = isPendingPromotion(promotion);
    const bool active = commercial::isTrue(jsonMember(promotion, "active"));
    QString state = stateText(promotion, rule, now);
    // A cap below 1 is taken as no cap and left off the card.
    const qint64 cap = commercial::number(jsonMember(rule, "maxDiscountAmount"));
    if (cap >= 1)
        state += QStringLiteral(" · maksimum potongan ") + commercial::rupiah(cap);
    if (pending)
        state += QStringLiteral(" · lokal, menunggu sinkronisasi");
    QString use = commercial::localRuleStart(jsonMember(promotion, "start_at")) + QStringLiteral(" – ") +
                  commercial::inclusiveRuleEnd(jsonMember(promotion, "end_at")) + QStringLiteral(" · dipakai ") +
                  QString::number(commercial::number(jsonMember(promotion, "usage_count")));
    const Json& limit = jsonMember(promotion, "usage_limit");
    // A null limit means unlimited, so the line reads "dipakai 3" instead of "dipakai 3/10".
    if (!limit.is_null())
        use += QStringLiteral("/") + jsonText(limit);
    QStringList lines;
    const QString description = jsonTextOrEmpty(jsonMember(promotion, "description"));
    if (!description.isEmpty())
        lines.append(description);
    lines << state << use;

    CommercialCard card;
    card.icon = QStringLiteral("local_offer");
    card.title = jsonTextOrEmpty(jsonMember(promotion, "name"));
    card.subtitle = lines.join(QLatin1Char('\n'));
    // The details button's last flag is always true; the switch's is false while the page loads or
    // toggles, or for a pending promotion.
    card.buttons = {{QStringLiteral("details"), QStringLiteral("info_outline"),
                     tx(QStringLiteral("Rincian promo"), QStringLiteral("Promotion details")), true},
                    {QStringLiteral("switch"), active ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"),
                     active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif"), !switchesLocked && !pending}};
    return card;
}

// Each fact is its own paragraph, split by blank lines; the name tables map ids to names, and ids
// missing from them show as themselves.
QString PromotionsTab::detailsText(const Json& promotion, const Json& rule, const QHash<QString, QString>& productNames,
                                   const QHash<QString, QString>& branchNames)
{
    QStringList paragraphs;
    const QString description = jsonTextOrEmpty(jsonMember(promotion, "description")).trimmed();
    if (!description.isEmpty())
        paragraphs.append(description);
    paragraphs.append(ruleDescription(rule));
    paragraphs.append(QStringLiteral("Produk: ") +
                      promotionScope(rule, "productIds", productNames, QStringLiteral("Semua produk")));
    paragraphs.append(QStringLiteral("Cabang: ") +
                      promotionScope(rule, "branchIds", branchNames, QStringLiteral("Semua cabang")));
    paragraphs.append(QStringLiteral("Pembayaran: ") +
                      promotionScope(rule, "paymentMethods", {}, QStringLiteral("Semua metode")));
    paragraphs.append(QStringLiteral("Minimum belanja: ") + commercial::rupiah(jsonMember(rule, "minimumSpend")));
    // As on the card, a maximum of 0 or less is not listed.
    if (commercial::number(jsonMember(rule, "maxDiscountAmount")) > 0)
        paragraphs.append(QStringLiteral("Maksimum potongan: ") +
                          commercial::rupiah(jsonMember(rule, "maxDiscountAmount")));
    paragraphs.append(QStringLiteral("Periode: ") + commercial::localRuleStart(jsonMember(promotion, "start_at")) +
                      QStringLiteral(" – ") + commercial::inclusiveRuleEnd(jsonMember(promotion, "end_at")));
    const Json& limit = jsonMember(promotion, "usage_limit");
    // A null usage_limit reads as "Tanpa batas" after the count.
    paragraphs.append(QStringLiteral("Pemakaian: ") +
                      QString::number(commercial::number(jsonMember(promotion, "usage_count"))) +
                      QStringLiteral(" / ") + (limit.is_null() ? QStringLiteral("Tanpa batas") : jsonText(limit)));
    // Pending is shown in place of the active or inactive state.
    if (isPendingPromotion(promotion))
        paragraphs.append(QStringLiteral("Status: Menunggu sinkronisasi ke server"));
    else
        paragraphs.append(QStringLiteral("Status: ") + (commercial::isTrue(jsonMember(promotion, "active"))
                                                            ? QStringLiteral("Aktif")
                                                            : QStringLiteral("Nonaktif")));
    return paragraphs.join(QStringLiteral("\n\n"));
}

void PromotionsTab::showState()
{
    const CommercialPageState& state = m_page.state();
    // Called at construction and on every stateChanged; the empty message tells loading apart from
    // a list that is truly empty.
    m_cards->setEmptyMessage(state.promotionsLoading ? QStringLiteral("Memuat promosi…")
                                                     : QStringLiteral("Belum ada promosi pusat."));
    m_cards->showRows(state.promotions);
    // The switches follow the page's flags.
    m_cards->view()->viewport()->update();
}

void PromotionsTab::showDetails(int row)
{
    // row comes from the card view, so it indexes the rows last passed to showRows.
    const Json promotion = m_cards->model()->rows().at(row);
    QHash<QString, QString> productNames;
    QHash<QString, QString> branchNames;
    // Only the rule's few ids are looked up, so a catalogue of any size costs one pass over the lists.
    const Json rule = decodeCommercialPromotionRule(jsonMember(promotion, "rule_json"));
    const auto wanted = [&rule](const char* key) {
        QSet<QString> ids;
        const Json& list = jsonMember(rule, key);
        if (list.is_array()) {
            for (const Json& element : list)
                ids.insert(jsonText(element));
        }
        return ids;
    };
    const QSet<QString> productIds = wanted("productIds");
    const QSet<QString> branchIds = wanted("branchIds");
    const WorkspaceData& data = m_page.workspace().data();
    for (const Product& product : data.productList) {
        // If a list repeats an id, the first entry's name wins.
        if (productIds.contains(product.id) && !productNames.contains(product.id))
            productNames.insert(product.id, product.name);
    }
    for (const Branch& branch : data.branchList) {
        if (branchIds.contains(branch.id) && !branchNames.contains(branch.id))
            branchNames.insert(branch.id, branch.name);
    }
    // The texts are built now, so an open dialog does not change if the row or the catalogue
    // changes later.
    runAction(QStringLiteral("show a promotion"),
              showPromotionDetails(m_page.window(), jsonTextOrEmpty(jsonMember(promotion, "name")),
                                   detailsText(promotion, rule, productNames, branchNames)));
}

void PromotionsTab::moveSwitch(int row)
{
    const Json promotion = m_cards->model()->rows().at(row);
    const CommercialPageState& state = m_page.state();
    // Repeats the card's lock checks because the Space key reaches here without going through the
    // card's disabled switch.
    if (isPendingPromotion(promotion) || state.promotionsLoading || state.togglingPromotion)
        return;
    const bool active = commercial::isTrue(jsonMember(promotion, "active"));
    runAction(QStringLiteral("switch a promotion"), setPromotionActive(&m_page, promotion, !active));
}

bool PromotionsTab::eventFilter(QObject* watched, QEvent* event)
{
    // Space is swallowed whenever the list has it, even with no current row, so the list's own
    // Space handling never runs.
    if (watched == m_cards->view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const QModelIndex current = m_cards->view()->currentIndex();
        if (current.isValid())
            moveSwitch(current.row());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PromotionsTab::changeEvent(QEvent* event)
{
    // Texts are redone before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PromotionsTab::retranslate()
{
    m_add->setText(tx(QStringLiteral("Promosi"), QStringLiteral("Promotions")));
    m_heading->setTexts(QStringLiteral("Promosi Aktif"),
                        QStringLiteral("Atur diskon berbasis nilai minimum dan periode berlaku."));
}

QCoro::Task<> setPromotionActive(QPointer<CommercialManagementPage> page, Json promotion, bool active)
{
    // The flags are rechecked because the call may run after another toggle or a reload has
    // started. togglingPromotion then stays raised across the write and the reload, locking every
    // switch, and is lowered at the end on success or failure.
    if (!page || page->state().togglingPromotion || page->state().promotionsLoading)
        co_return;
    page->setTogglingPromotion(true);
    const QString id = jsonTextOrEmpty(jsonMember(promotion, "id"));
    std::optional<QString> failure;
    try {
        // The id is encoded as a path component so its characters stay inside one path segment.
        auto sending = page->workspace().sync().commercialWrite(
            QStringLiteral("/promotions/") + encodedComponent(id) + QStringLiteral("/active"),
            Json{{"active", active}});
        co_await std::move(sending);
        // The page may be destroyed while the write is awaited; without this check the reload
        // would run on a dead page.
        if (!page)
            co_return;
        // The reload after the write decides the notice: the server's rows, not the value sent,
        // are what count.
        auto loading = page->loadPromotions(false);
        const QList<Json> serverRows = co_await std::move(loading);
        if (!page)
            co_return;
        // Each row is passed through the display conversion before its id and active flag are
        // compared; a missing row or a different flag counts as not confirmed.
        const bool confirmed = std::any_of(serverRows.cbegin(), serverRows.cend(), [&](const Json& row) {
            const Json shown = commercial::promotionForDisplay(row);
            return jsonTextOrEmpty(jsonMember(shown, "id")) == id &&
                   commercial::isTrue(jsonMember(shown, "active")) == active;
        });
        if (!confirmed)
            page->notice(QStringLiteral("Status promo berubah di server. Periksa daftar sebelum melanjutkan."));
        else
            page->notice(active ? QStringLiteral("Promo diaktifkan di server")
                                : QStringLiteral("Promo dinonaktifkan di server"));
    } catch (const std::exception& error) {
        // A failure of the write or the reload becomes a notice instead of leaving the coroutine.
        failure = errorText(error);
    }
    // With the page gone there is nothing left to notify or unlock.
    if (!page)
        co_return;
    if (failure)
        page->notice(*failure);
    page->setTogglingPromotion(false);
}

}  // namespace tessaly

#include "moc_promotions_tab.cpp"
