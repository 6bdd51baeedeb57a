/*
 * Defines the new-promotion dialog and the task that creates a promotion from it, along with
 * fieldDecoration, the captioned wrapper also used by the price-rule dialog. PromotionEditor keeps
 * the dates and chosen product id in m_entries, and entries() lays the widget texts over them; the
 * rule type selects which fields are visible and what the amount caption says. save runs
 * commercial::checkPromotion and accepts only when no error comes back. createPromotion opens the
 * editor, reads its entries after it finishes, builds the rule and record, sends them to
 * "/promotions", caches the result as pending or synced, and reports through finishWrite.
 */
#include "pages/commercial/promotion_editor.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database/commercial_cache.h"
#include "data/database/local_database.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "pages/purchasing_stock/purchase_suggestions.h"
#include "pages/purchasing_stock/suggestion_field.h"
#include "pages/selling/date_picker_dialog.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace tessaly {

namespace {

const int kPromotionEditorWidth = 430;

QDate promotionDayOf(Timestamp instant)
{
    // The local date of an instant, taken as the first ten characters of its local ISO form.
    return QDate::fromString(toIsoLocal(instant).left(10), Qt::ISODate);
}

Timestamp promotionDayStart(const QDate& day)
{
    // A picked day becomes the instant that parseIso gives for the bare date string; pickDate
    // stores that as the start or end.
    return parseIso(day.toString(Qt::ISODate));
}

QLineEdit* editorLine(const QString& objectName, const QString& text, bool numeric)
{
    QLineEdit* edit = commercialLineEdit(objectName, text);
    if (numeric)
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    return edit;
}

// The minutes east of UTC of the device's zone at the instant.
int utcOffsetMinutesAt(Timestamp instant)
{
    // offsetFromUtc is in seconds, so 25200 seconds becomes 420 minutes.
    return QDateTime::fromMSecsSinceEpoch(epochMillis(instant)).offsetFromUtc() / 60;
}

}  // namespace

// Wraps the input under a caption label whose object name is the input's name plus "Caption", so
// callers can find it later. An empty label still creates that caption. A prefix such as "Rp " is
// trimmed and placed to the left of the input.
QWidget* fieldDecoration(const QString& label, QWidget* input, const QString& prefixText)
{
    input->setMinimumHeight(theme::kButtonHeight);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid / 2);
    auto* caption = new QLabel(label);
    caption->setObjectName(input->objectName() + QStringLiteral("Caption"));
    caption->setBuddy(input);
    theme::setRole(caption, "note");
    column->addWidget(caption);
    if (prefixText.isEmpty()) {
        column->addWidget(input);
        return box;
    }
    auto* line = new QHBoxLayout;
    line->setSpacing(theme::kGrid / 2);
    auto* prefix = new QLabel(prefixText.trimmed());
    theme::setRole(prefix, "muted");
    line->addWidget(prefix);
    line->addWidget(input, 1);
    column->addLayout(line);
    return box;
}

// m_minimum, m_amount, m_free and m_bundle start from m_entries' default texts, which requires
// m_entries to be constructed before those members.
PromotionEditor::PromotionEditor(QWidget* window, const QList<Product>& products, Timestamp now, int bodyHeight)
    : BackdropDialog(window, tx(QStringLiteral("Promosi Baru"), QStringLiteral("New promotion"))),
      m_products(products),
      m_now(now),
      m_name(editorLine(QStringLiteral("promotionName"), {}, false)),
      m_description(new QPlainTextEdit),
      m_type(new QComboBox),
      m_minimum(editorLine(QStringLiteral("promotionMinimum"), m_entries.minimumSpend, true)),
      m_amount(editorLine(QStringLiteral("promotionAmount"), m_entries.mainAmount, true)),
      m_productError(new QLabel),
      m_free(editorLine(QStringLiteral("promotionFree"), m_entries.freeQuantity, true)),
      m_bundle(editorLine(QStringLiteral("promotionBundle"), m_entries.bundleQuantity, true)),
      m_maximum(editorLine(QStringLiteral("promotionMaximum"), {}, true)),
      m_payment(new QComboBox),
      m_stackable(new QCheckBox(QStringLiteral("Boleh digabung promo lain"))),
      m_usageLimit(editorLine(QStringLiteral("promotionUsageLimit"), {}, true)),
      m_start(new QPushButton),
      m_end(new QPushButton),
      m_formError(new QLabel)
{
    setObjectName(QStringLiteral("promotionEditor"));
    setCardWidth(kPromotionEditorWidth);
    m_entries.start = now;
    // The default period runs from now to thirty days later (720 hours).
    m_entries.end = now + std::chrono::hours(24 * 30);

    m_description->setObjectName(QStringLiteral("promotionDescription"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(2 * m_description->fontMetrics().lineSpacing() + 16);
    m_type->setObjectName(QStringLiteral("promotionType"));
    m_type->addItem(tx(QStringLiteral("Diskon persen"), QStringLiteral("Percentage discount")),
                    QStringLiteral("PERCENTAGE"));
    m_type->addItem(tx(QStringLiteral("Diskon nominal"), QStringLiteral("Fixed discount")), QStringLiteral("FIXED"));
    m_type->addItem(tx(QStringLiteral("Beli X gratis Y"), QStringLiteral("Buy X get Y")),
                    QStringLiteral("BUY_X_GET_Y"));
    m_type->addItem(tx(QStringLiteral("Harga paket"), QStringLiteral("Bundle price")), QStringLiteral("BUNDLE"));
    m_type->addItem(QStringLiteral("Happy hour"), QStringLiteral("HAPPY_HOUR"));

    // The caption starts empty and is found through the "promotionAmount" + "Caption" name, so
    // showRuleFields can change its text for each rule type.
    QWidget* amountField = fieldDecoration(QString(), m_amount);
    m_amountCaption = amountField->findChild<QLabel*>(QStringLiteral("promotionAmountCaption"));

    m_product = new SuggestionField(
        QStringLiteral("promotionProduct"), QStringLiteral("Produk promo"),
        tx(QStringLiteral("Pilih produk promo"), QStringLiteral("Select promotion product")),
        productSuggestions(m_products), [this](qsizetype position) { return m_products.at(position).name; });
    m_productError->setObjectName(QStringLiteral("promotionProductError"));
    m_productError->setWordWrap(true);
    theme::setRole(m_productError, "error");
    // Hidden until save reports a product problem, and hidden again once a product is picked.
    m_productError->hide();
    m_productBox = new QWidget;
    auto* productColumn = new QVBoxLayout(m_productBox);
    productColumn->setContentsMargins(0, 0, 0, 0);
    productColumn->setSpacing(theme::kGrid / 2);
    productColumn->addWidget(m_product);
    productColumn->addWidget(m_productError);
    m_freeField = fieldDecoration(QStringLiteral("Jumlah gratis (Y)"), m_free);
    m_bundleField = fieldDecoration(QStringLiteral("Jumlah barang per paket"), m_bundle);
    m_maximumField = fieldDecoration(QStringLiteral("Maksimum potongan (opsional)"), m_maximum, QStringLiteral("Rp "));

    m_payment->setObjectName(QStringLiteral("promotionPayment"));
    m_payment->addItem(tx(QStringLiteral("Semua metode"), QStringLiteral("All methods")), QStringLiteral("SEMUA"));
    m_payment->addItem(tx(QStringLiteral("Tunai"), QStringLiteral("Cash")), QStringLiteral("TUNAI"));
    m_payment->addItem(QStringLiteral("QRIS"), QStringLiteral("QRIS"));
    m_payment->addItem(tx(QStringLiteral("Kartu"), QStringLiteral("Card")), QStringLiteral("KARTU"));
    m_payment->addItem(QStringLiteral("Transfer"), QStringLiteral("TRANSFER"));

    m_stackable->setObjectName(QStringLiteral("promotionStackable"));
    auto* stackableBox = new QWidget;
    auto* stackableColumn = new QVBoxLayout(stackableBox);
    stackableColumn->setContentsMargins(0, 0, 0, 0);
    stackableColumn->addWidget(m_stackable);
    auto* stackableNote = new QLabel(QStringLiteral("Nonaktifkan untuk mencegah diskon bertumpuk"));
    stackableNote->setWordWrap(true);
    theme::setRole(stackableNote, "note");
    stackableColumn->addWidget(stackableNote);

    m_start->setObjectName(QStringLiteral("promotionStart"));
    m_end->setObjectName(QStringLiteral("promotionEnd"));
    auto* dates = new QWidget;
    auto* dateLine = new QHBoxLayout(dates);
    dateLine->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {m_start, m_end}) {
        button->setMinimumHeight(52);
        dateLine->addWidget(button, 1);
    }

    // All fields are created up front in this order; showRuleFields only toggles the visibility of
    // the ones tied to the rule type.
    auto* scroll = new CommercialDialogScroll(
        {fieldDecoration(QStringLiteral("Nama promosi"), m_name),
         fieldDecoration(QStringLiteral("Deskripsi"), m_description),
         fieldDecoration(QStringLiteral("Jenis promosi"), m_type),
         fieldDecoration(QStringLiteral("Minimum belanja"), m_minimum, QStringLiteral("Rp ")), amountField,
         m_productBox, m_bundleField, m_freeField, m_maximumField,
         fieldDecoration(QStringLiteral("Metode pembayaran"), m_payment), stackableBox,
         fieldDecoration(QStringLiteral("Batas penggunaan (opsional)"), m_usageLimit), dates});
    scroll->setFixedHeight(bodyHeight);
    m_formError->setObjectName(QStringLiteral("promotionEditorError"));
    m_formError->setWordWrap(true);
    theme::setRole(m_formError, "error");
    m_formError->hide();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid);
    column->addWidget(scroll, 1);
    column->addWidget(m_formError);
    setBody(body);

    const DialogButtons buttons =
        addMainButtons(QStringLiteral("promotionEditorCancel"), QStringLiteral("promotionEditorSave"));
    buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    buttons.main->setText(tx(QStringLiteral("Simpan"), QStringLiteral("Save")));
    connect(buttons.main, &QPushButton::clicked, this, &PromotionEditor::save);
    // Changing the type resets the amount and the visible fields through changeRuleType.
    connect(m_type, &QComboBox::currentIndexChanged, this, &PromotionEditor::changeRuleType);
    connect(m_product, &SuggestionField::picked, this, [this](qsizetype position) {
        m_entries.productId = m_products.at(position).id;
        m_productError->hide();
    });
    // Editing the product text clears the chosen id, so the check sees no product until one is
    // picked again.
    connect(m_product, &SuggestionField::edited, this, [this] { m_entries.productId.clear(); });
    const QPointer<PromotionEditor> self(this);
    connect(m_start, &QPushButton::clicked, this,
            [self] { runAction(QStringLiteral("pick a promotion start"), self->pickDate(true)); });
    connect(m_end, &QPushButton::clicked, this,
            [self] { runAction(QStringLiteral("pick a promotion end"), self->pickDate(false)); });
    // Sets the captions, visibility and date labels to match the default type and dates before the
    // dialog is first shown.
    showRuleFields();
    showDates();
}

commercial::PromotionEntries PromotionEditor::entries() const
{
    // Starts from the stored dates and product id, then overlays every widget value; m_entries
    // itself is not changed.
    commercial::PromotionEntries entries = m_entries;
    entries.name = m_name->text();
    entries.description = m_description->toPlainText();
    entries.ruleType = m_type->currentData().toString();
    entries.minimumSpend = m_minimum->text();
    entries.mainAmount = m_amount->text();
    entries.freeQuantity = m_free->text();
    entries.bundleQuantity = m_bundle->text();
    entries.maximumDiscount = m_maximum->text();
    entries.usageLimit = m_usageLimit->text();
    entries.paymentMethod = m_payment->currentData().toString();
    entries.stackable = m_stackable->isChecked();
    return entries;
}

void PromotionEditor::changeRuleType()
{
    // The amount is replaced by commercial::mainAmountFor for the new type, dropping what was
    // typed, and any old form error is hidden.
    m_amount->setText(commercial::mainAmountFor(m_type->currentData().toString()));
    m_formError->hide();
    showRuleFields();
}

void PromotionEditor::showRuleFields()
{
    const QString type = m_type->currentData().toString();
    // A type not matched by the tests above, BUNDLE among them, gets the "Harga paket" caption.
    if (commercial::isPercentRule(type))
        m_amountCaption->setText(QStringLiteral("Diskon (%)"));
    else if (type == QLatin1String("FIXED"))
        m_amountCaption->setText(QStringLiteral("Diskon nominal"));
    else if (type == QLatin1String("BUY_X_GET_Y"))
        m_amountCaption->setText(QStringLiteral("Jumlah beli (X)"));
    else
        m_amountCaption->setText(QStringLiteral("Harga paket"));
    m_productBox->setVisible(commercial::isProductRule(type));
    m_bundleField->setVisible(type == QLatin1String("BUNDLE"));
    m_freeField->setVisible(type == QLatin1String("BUY_X_GET_Y"));
    m_maximumField->setVisible(commercial::isPercentRule(type));
}

void PromotionEditor::showDates()
{
    // Both buttons show only the local date part of their instant.
    m_start->setText(QStringLiteral("Mulai\n") + toIsoLocal(m_entries.start).left(10));
    m_end->setText(QStringLiteral("Selesai\n") + toIsoLocal(m_entries.end).left(10));
}

void PromotionEditor::save()
{
    const commercial::PromotionCheck check = commercial::checkPromotion(entries());
    // A product error is shown first and stops the save, so the form error is only looked at once
    // the product passes.
    if (check.productError) {
        m_productError->setText(*check.productError);
        m_productError->show();
        return;
    }
    if (check.formError) {
        m_formError->setText(*check.formError);
        m_formError->show();
        return;
    }
    accept();
}

QCoro::Task<> PromotionEditor::pickDate(bool start)
{
    const QPointer<PromotionEditor> self(this);
    const QDate today = promotionDayOf(m_now);
    const QDate current = promotionDayOf(start ? m_entries.start : m_entries.end);
    // The end cannot be picked before the start's day. The start can go back as far as a year
    // before today, and both can reach 1825 days ahead.
    const QDate first = start ? today.addDays(-365) : promotionDayOf(m_entries.start);
    QPointer<DatePickerDialog> picker =
        new DatePickerDialog(this, start ? QStringLiteral("Mulai") : QStringLiteral("Selesai"),
                             start ? QStringLiteral("promotionStartDialog") : QStringLiteral("promotionEndDialog"),
                             first, today.addDays(1825), current);
    picker->open();
    auto finishing = qCoro(picker.data(), &QDialog::finished);
    const int result = co_await std::move(finishing);
    // If the picker was destroyed while waiting, it cannot be read.
    if (!picker)
        co_return;
    // The date is read before deleteLater schedules the picker's removal. A cancel, or an editor
    // destroyed meanwhile, then leaves the dates unchanged.
    const QDate picked = picker->date();
    picker->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    (start ? m_entries.start : m_entries.end) = promotionDayStart(picked);
    showDates();
}

QCoro::Task<> createPromotion(QPointer<CommercialManagementPage> page)
{
    if (!page)
        co_return;
    Workspace& workspace = page->workspace();
    const QPointer<QWidget> window = page->window();
    // Same sizing as the price-rule dialog: window height minus 200, kept between 240 and 560.
    const int bodyHeight = std::clamp(window->height() - 200, 240, 560);
    QPointer<PromotionEditor> editor =
        new PromotionEditor(window, workspace.data().productList, workspace.clock().now(), bodyHeight);
    editor->open();
    auto finishing = qCoro(editor.data(), &QDialog::finished);
    const int result = co_await std::move(finishing);
    // An editor destroyed while open ends the task with nothing saved.
    if (!editor)
        co_return;
    // The entries are copied out before deleteLater, because the editor must not be read after it
    // is released.
    const commercial::PromotionEntries entries = editor->entries();
    editor->deleteLater();
    if (result != QDialog::Accepted || !page)
        co_return;

    // Client id: "PROMO-" followed by a UUID without braces.
    const QString id = QStringLiteral("PROMO-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Json rule =
        commercial::promotionRule(entries, workspace.data().branchList, utcOffsetMinutesAt(workspace.clock().now()));
    const Json record = commercial::promotionRecord(entries, id, rule);
    std::optional<QString> failure;
    bool queued = false;
    try {
        auto sending = workspace.sync().commercialWrite(QStringLiteral("/promotions"), record);
        const Json answer = co_await std::move(sending);
        if (!page)
            co_return;
        // A true "offline" flag means the write was queued: the cache marks the record "pending"
        // and the device-saved message is shown.
        queued = commercial::isTrue(jsonMember(answer, "offline"));
        auto storing = workspace.database().commercialCache().saveLocalPromotion(
            record, queued ? QStringLiteral("pending") : QStringLiteral("synced"));
        co_await std::move(storing);
    } catch (const std::exception& error) {
        // Any std::exception from sending or caching becomes the failure that finishWrite reports
        // in place of the success message.
        failure = errorText(error);
    }
    auto ending = CommercialManagementPage::finishWrite(
        page, failure,
        queued ? QStringLiteral("Promosi disimpan di perangkat; menunggu sinkronisasi")
               : QStringLiteral("Promosi dibuat"));
    co_await std::move(ending);
}

}  // namespace tessaly

#include "moc_promotion_editor.cpp"
