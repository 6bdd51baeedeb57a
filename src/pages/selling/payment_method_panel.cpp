/*
 * Builds one input part for each payment method under a single vertical layout and later shows
 * only the part that matches the checkout state's current method. The build methods create the
 * widgets, and their edit handlers write straight into the shared working values through update().
 * refresh() then reads the state and the amounts it is given, and copies them back into whichever
 * part is visible. The constructor must compute m_qrisImageFound before buildQris() runs, and it
 * must run every build method before retranslate(), because that call sets text on widgets the
 * builds create. pickDueDate() opens a modal date picker and writes the chosen day back as the new
 * due date.
 */
#include "pages/selling/payment_method_panel.h"

#include "core/app_locale.h"
#include "data/documents/receipt_service.h"
#include "pages/selling/checkout_values.h"
#include "pages/selling/checkout_widgets.h"
#include "pages/selling/date_picker_dialog.h"
#include "pages/selling/payment_row.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

// The QRIS picture is scaled to fit inside a square of this many pixels.
constexpr int kQrisSide = 190;
// The latest due date the picker offers, counted in days from the checkout's current time.
constexpr qint64 kLongestCreditDays = 730;

// Converts an instant to a QDateTime through its epoch milliseconds, using Qt's default local
// time.
QDateTime localDateTime(Timestamp instant)
{
    return QDateTime::fromMSecsSinceEpoch(epochMillis(instant));
}

// Converts back by multiplying milliseconds by 1000 to get microseconds, so anything finer than a
// millisecond is lost. For example, 1,500 ms becomes 1,500,000 µs.
Timestamp timestampOf(const QDateTime& dateTime)
{
    return timestampFromEpochMicros(dateTime.toMSecsSinceEpoch() * 1000);
}

// Stacks the given widgets top to bottom with no margins and theme::kGrid spacing. The new box
// does not take a parent until a layout adopts it.
QWidget* column(std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return box;
}

}  // namespace

PaymentMethodPanel::PaymentMethodPanel(CheckoutValues& values, CompanyProfile company, QWidget* parent)
    : QWidget(parent), m_values(values), m_company(std::move(company))
{
    // This must be set before the parts are built, because buildQris() reads it to decide whether
    // to create the picture at all. An empty path and a path that is not an existing file are
    // treated the same way.
    m_qrisImageFound = !m_company.qrisImagePath.isEmpty() && QFileInfo(m_company.qrisImagePath).isFile();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // All five parts are built once and stay in the layout. refresh() only toggles which one is
    // visible.
    for (QWidget* part : {buildCash(), buildQris(), buildCard(), buildTransfer(), buildCredit()})
        layout->addWidget(part);
    retranslate();
}

QWidget* PaymentMethodPanel::buildCash()
{
    m_cashCaption = new QLabel;
    m_cash = lineInput(QStringLiteral("cashReceived"));
    // textEdited fires only on user edits, not on programmatic setText, so refresh() can write
    // m_cash without sending the value back into the state.
    connect(m_cash, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_values.update([&](CheckoutState& s) { s.inputs.cashReceived = text; }); });
    m_quickBox = new QWidget;
    m_quickBox->setObjectName(QStringLiteral("quickAmounts"));
    // The quick-amount chips go into this flow layout. refreshQuickAmounts() refills it each time
    // the list of amounts changes.
    m_quickAmounts = new FlowLayout(theme::kGrid, m_quickBox);
    m_quickAmounts->setContentsMargins(0, 0, 0, 0);
    auto* changeRow = new QWidget;
    auto* changeLayout = new QHBoxLayout(changeRow);
    changeLayout->setContentsMargins(0, 0, 0, 0);
    m_changeLabel = new QLabel;
    m_change = new QLabel;
    m_change->setObjectName(QStringLiteral("changeAmount"));
    m_change->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {m_changeLabel, m_change})
        theme::setRole(label, "title");
    changeLayout->addWidget(m_changeLabel, 1);
    changeLayout->addWidget(m_change);
    m_shortTitle = new QLabel;
    m_shortText = new QLabel;
    m_shortText->setObjectName(QStringLiteral("shortPaymentText"));
    // The short-payment card starts out built but its visibility is decided on each cash refresh.
    m_shortCard = warningCard(QStringLiteral("shortPaymentCard"), m_shortTitle, m_shortText);
    m_cashMessage = amountMessage(QStringLiteral("cashMessage"));
    m_cashPart =
        column({labelledInput(m_cashCaption, rupiahInput(m_cash)), m_cashMessage, m_quickBox, changeRow, m_shortCard});
    return m_cashPart;
}

QWidget* PaymentMethodPanel::buildCredit()
{
    auto* card = new QFrame;
    theme::setRole(card, "card");
    auto* layout = new QHBoxLayout(card);
    // The right margin is smaller because the 44-pixel date button already brings its own padding.
    layout->setContentsMargins(16, 12, 12, 12);
    auto* texts = new QVBoxLayout;
    m_creditFor = new QLabel;
    m_creditFor->setObjectName(QStringLiteral("creditFor"));
    m_creditFor->setWordWrap(true);
    m_dueDate = new QLabel;
    m_dueDate->setObjectName(QStringLiteral("dueDate"));
    theme::setRole(m_dueDate, "muted");
    texts->addWidget(m_creditFor);
    texts->addWidget(m_dueDate);
    layout->addLayout(texts, 1);
    m_pickDate = new QToolButton;
    m_pickDate->setObjectName(QStringLiteral("pickDueDate"));
    m_pickDate->setIcon(iconNamed(QStringLiteral("calendar_month"), theme::kPrimary));
    m_pickDate->setIconSize(QSize(24, 24));
    m_pickDate->setFixedSize(44, 44);
    m_pickDate->setAutoRaise(true);
    connect(m_pickDate, &QToolButton::clicked, this, &PaymentMethodPanel::pickDueDate);
    layout->addWidget(m_pickDate);
    m_creditPart = card;
    return m_creditPart;
}

QWidget* PaymentMethodPanel::buildQris()
{
    m_qrisMerchant = new QWidget;
    auto* merchant = new QVBoxLayout(m_qrisMerchant);
    merchant->setContentsMargins(0, 0, 0, 0);
    merchant->setAlignment(Qt::AlignHCenter);
    // Without a usable image file, none of the merchant widgets are created, m_qrisImage stays
    // null, and the empty merchant box is hidden in favour of the warning card.
    if (m_qrisImageFound) {
        m_qrisImage = new QToolButton;
        m_qrisImage->setObjectName(QStringLiteral("qrisImage"));
        m_qrisImage->setAutoRaise(true);
        const QPixmap picture(m_company.qrisImagePath);
        // The picture is scaled to fit within 190×190 while keeping its aspect ratio. For example,
        // a 400×300 image becomes 190×142. Clicking it opens the full-size file.
        const QPixmap fitted = picture.scaled(kQrisSide, kQrisSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_qrisImage->setIcon(QIcon(fitted));
        m_qrisImage->setIconSize(fitted.size());
        m_qrisImage->setCursor(Qt::PointingHandCursor);
        connect(m_qrisImage, &QToolButton::clicked, this,
                [this] { showPhotoPreview(window(), m_company.qrisImagePath, QStringLiteral("QRIS perusahaan")); });
        merchant->addWidget(m_qrisImage, 0, Qt::AlignHCenter);
        // Falls back to the company name when no separate QRIS merchant name is set.
        auto* name = new QLabel(m_company.qrisMerchantName.isEmpty() ? m_company.name : m_company.qrisMerchantName);
        name->setObjectName(QStringLiteral("qrisMerchantName"));
        QFont bold = name->font();
        bold.setWeight(QFont::Bold);
        name->setFont(bold);
        merchant->addWidget(name, 0, Qt::AlignHCenter);
        // The NMID line appears only when a value is configured.
        if (!m_company.qrisNmid.isEmpty()) {
            auto* nmid = new QLabel(QStringLiteral("NMID ") + m_company.qrisNmid);
            theme::setRole(nmid, "muted");
            merchant->addWidget(nmid, 0, Qt::AlignHCenter);
        }
    }
    m_qrisMissingTitle = new QLabel;
    m_qrisMissingText = new QLabel;
    m_qrisMissing = warningCard(QStringLiteral("qrisMissingCard"), m_qrisMissingTitle, m_qrisMissingText);
    m_qrisMerchant->setVisible(m_qrisImageFound);
    m_qrisMissing->setVisible(!m_qrisImageFound);

    m_qrisReferenceCaption = new QLabel;
    m_qrisReference = lineInput(QStringLiteral("qrisReference"));
    connect(m_qrisReference, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_values.update([&](CheckoutState& s) { s.inputs.reference = text; }); });
    m_qrisReceived = new QCheckBox;
    m_qrisReceived->setObjectName(QStringLiteral("qrisReceived"));
    // clicked, unlike toggled, fires only for user clicks, so the setChecked call in refresh()
    // does not echo back into the state.
    connect(m_qrisReceived, &QCheckBox::clicked, this,
            [this](bool ticked) { m_values.update([&](CheckoutState& s) { s.qrisReceived = ticked; }); });
    m_qrisReceivedNote = noteLabel(QStringLiteral("qrisReceivedNote"));
    m_qrisPart = column({m_qrisMerchant, m_qrisMissing, labelledInput(m_qrisReferenceCaption, m_qrisReference),
                         column({m_qrisReceived, m_qrisReceivedNote})});
    return m_qrisPart;
}

QWidget* PaymentMethodPanel::buildCard()
{
    // Connects a field to one member of CheckoutInputs through a pointer-to-member, so each card
    // field writes only its own input on every user edit.
    auto bind = [this](QLineEdit* field, QString CheckoutInputs::*input) {
        connect(field, &QLineEdit::textEdited, this, [this, input](const QString& text) {
            m_values.update([&](CheckoutState& s) { s.inputs.*input = text; });
        });
    };
    m_bankCaption = new QLabel;
    m_bank = lineInput(QStringLiteral("cardBank"));
    bind(m_bank, &CheckoutInputs::bank);
    m_lastFourCaption = new QLabel;
    m_lastFour = lineInput(QStringLiteral("cardLastFour"));
    // The length limit and the validator together allow empty, partial or complete runs of up to
    // four digits and nothing else.
    m_lastFour->setMaxLength(4);
    m_lastFour->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_lastFour));
    bind(m_lastFour, &CheckoutInputs::cardLastFour);
    m_approvalCaption = new QLabel;
    m_approval = lineInput(QStringLiteral("cardApproval"));
    bind(m_approval, &CheckoutInputs::approvalCode);
    m_edcCaption = new QLabel;
    m_edcReference = lineInput(QStringLiteral("edcReference"));
    bind(m_edcReference, &CheckoutInputs::reference);
    m_feeCaption = new QLabel;
    m_fee = lineInput(QStringLiteral("mdrFee"));
    bind(m_fee, &CheckoutInputs::mdrFee);
    m_feeNote = new QLabel;
    m_feeMessage = amountMessage(QStringLiteral("mdrFeeMessage"));

    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(theme::kGrid * 2);
    layout->setVerticalSpacing(theme::kGrid);
    // Two columns: bank beside the last four digits, approval code beside the EDC reference. The
    // fee row and its message each span both columns.
    layout->addWidget(labelledInput(m_bankCaption, m_bank), 0, 0);
    layout->addWidget(labelledInput(m_lastFourCaption, m_lastFour), 0, 1);
    layout->addWidget(labelledInput(m_approvalCaption, m_approval), 1, 0);
    layout->addWidget(labelledInput(m_edcCaption, m_edcReference), 1, 1);
    layout->addWidget(labelledInput(m_feeCaption, rupiahInput(m_fee), m_feeNote), 2, 0, 1, 2);
    layout->addWidget(m_feeMessage, 3, 0, 1, 2);
    m_cardPart = grid;
    return m_cardPart;
}

QWidget* PaymentMethodPanel::buildTransfer()
{
    m_transferCaption = new QLabel;
    m_transferReference = lineInput(QStringLiteral("transferReference"));
    connect(m_transferReference, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_values.update([&](CheckoutState& s) { s.inputs.reference = text; }); });
    m_transferPart = labelledInput(m_transferCaption, m_transferReference);
    return m_transferPart;
}

// Only some texts go through tx() with a second language. The rest are set to fixed strings on
// every call.
void PaymentMethodPanel::retranslate()
{
    m_cashCaption->setText(QStringLiteral("Uang diterima dari pembeli"));
    m_changeLabel->setText(QStringLiteral("Kembalian"));
    m_shortTitle->setText(tx(QStringLiteral("Pembayaran belum cukup"), QStringLiteral("Insufficient payment")));
    m_pickDate->setToolTip(QStringLiteral("Pilih jatuh tempo"));
    m_qrisMissingTitle->setText(
        tx(QStringLiteral("QRIS merchant belum diatur"), QStringLiteral("QRIS merchant is not configured")));
    m_qrisMissingText->setText(QStringLiteral("Buka Pengaturan > Pembayaran untuk memilih gambar QRIS."));
    m_qrisReferenceCaption->setText(QStringLiteral("Nomor referensi QRIS"));
    m_qrisReference->setPlaceholderText(QStringLiteral("Masukkan nomor dari notifikasi merchant"));
    m_qrisReceived->setText(tx(QStringLiteral("Pembayaran sudah diterima"), QStringLiteral("Payment received")));
    m_bankCaption->setText(QStringLiteral("Bank / Acquirer"));
    m_bank->setPlaceholderText(QStringLiteral("BCA, Mandiri, BRI, ..."));
    m_lastFourCaption->setText(QStringLiteral("4 digit terakhir kartu"));
    m_approvalCaption->setText(QStringLiteral("Approval code"));
    m_edcCaption->setText(QStringLiteral("Nomor referensi EDC"));
    m_feeCaption->setText(QStringLiteral("MDR yang ditagihkan bank (Rp)"));
    m_feeNote->setText(QStringLiteral("Biaya internal toko; tidak ditambahkan ke total pelanggan"));
    m_transferCaption->setText(QStringLiteral("Nomor referensi transfer"));
}

void PaymentMethodPanel::refresh(const CheckoutAmounts& amounts)
{
    const CheckoutState& s = m_values.state();
    const QString& method = s.paymentMethod;
    // The part visibility depends only on the method. Only the visible part's fields are then
    // copied from the state.
    m_cashPart->setVisible(method == payment_method::kCash);
    m_qrisPart->setVisible(method == payment_method::kQris);
    m_cardPart->setVisible(payment_method::isCard(method));
    m_transferPart->setVisible(method == payment_method::kTransfer);
    m_creditPart->setVisible(method == payment_method::kCredit);

    if (method == payment_method::kCash) {
        keepText(m_cash, s.inputs.cashReceived);
        refreshQuickAmounts(amounts.total);
        // A negative change amount is shown as zero. The shortfall is reported separately by the
        // short-payment card.
        m_change->setText(ReceiptService::money(std::max<qint64>(amounts.change, 0)));
        showAmountMessage(m_cashMessage, s.inputs.cashReceived);
        // A field that holds no amount has its own message; it is not a short payment of 0.
        const bool isShort = typedAmount(s.inputs.cashReceived) && amounts.paid < amounts.total;
        m_shortCard->setVisible(isShort);
        if (isShort)
            m_shortText->setText(QStringLiteral("Kurang ") + ReceiptService::money(amounts.total - amounts.paid));
    } else if (method == payment_method::kQris) {
        keepText(m_qrisReference, s.inputs.reference);
        m_qrisReceived->setChecked(s.qrisReceived);
        // The note repeats the full total so the cashier can check it against the amount in the
        // merchant app.
        m_qrisReceivedNote->setText(QStringLiteral("Konfirmasi nominal ") + ReceiptService::money(amounts.total) +
                                    QStringLiteral(" pada aplikasi merchant"));
    } else if (payment_method::isCard(method)) {
        keepText(m_bank, s.inputs.bank);
        keepText(m_lastFour, s.inputs.cardLastFour);
        keepText(m_approval, s.inputs.approvalCode);
        keepText(m_edcReference, s.inputs.reference);
        keepText(m_fee, s.inputs.mdrFee);
        showAmountMessage(m_feeMessage, s.inputs.mdrFee);
    } else if (method == payment_method::kTransfer) {
        keepText(m_transferReference, s.inputs.reference);
    } else if (method == payment_method::kCredit) {
        // Credit is always shown against a customer. Without one, the text asks the cashier to
        // pick a customer instead.
        m_creditFor->setText(s.customer ? QStringLiteral("Kredit untuk ") + s.customer->name
                                        : QStringLiteral("Pilih pelanggan terlebih dahulu"));
        // Keeps the first ten characters of the ISO local text, which is the date part, and drops
        // the time.
        m_dueDate->setText(QStringLiteral("Jatuh tempo ") + toIsoLocal(s.dueDate).left(10));
    }
}

// Uses the same method checks as refresh(), but any method that matches none of them falls back to
// the cash part.
QWidget* PaymentMethodPanel::shownPart() const
{
    const QString& method = m_values.state().paymentMethod;
    if (method == payment_method::kQris)
        return m_qrisPart;
    if (payment_method::isCard(method))
        return m_cardPart;
    if (method == payment_method::kTransfer)
        return m_transferPart;
    if (method == payment_method::kCredit)
        return m_creditPart;
    return m_cashPart;
}

void PaymentMethodPanel::refreshQuickAmounts(qint64 total)
{
    const QList<qint64> amounts = quickCashAmounts(total);
    // The chips are rebuilt only when the list of amounts changes. When a chip is clicked, the
    // redraw that follows finds the same list and returns early, so the clicked button is not
    // deleted while its own handler is running.
    if (amounts == m_quickShown)
        return;
    m_quickShown = amounts;
    // Empties the flow layout by deleting each item's widget and then the layout item itself.
    while (QLayoutItem* item = m_quickAmounts->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const qint64 amount : amounts) {
        auto* chip = new QPushButton(ReceiptService::money(amount));
        chip->setObjectName(QStringLiteral("quickAmount"));
        // Buttons inside a dialog are auto-default by default, and this line turns that off.
        // Without it, pressing Enter could press a chip instead of the dialog's completion.
        chip->setAutoDefault(false);
        chip->setMinimumHeight(40);
        connect(chip, &QPushButton::clicked, this, [this, amount] {
            // The chip writes the plain number without formatting into the state, and the next
            // refresh() puts it into m_cash. Focus then moves to the cash field so the amount can
            // be adjusted.
            m_values.update([&](CheckoutState& s) { s.inputs.cashReceived = QString::number(amount); });
            m_cash->setFocus();
        });
        m_quickAmounts->addWidget(chip);
    }
}

void PaymentMethodPanel::pickDueDate()
{
    const Timestamp now = m_values.now();
    const QDateTime due = localDateTime(m_values.state().dueDate);
    // The picker allows dates from today up to 730 days after the checkout's current time, and
    // starts on the current due date.
    auto* picker =
        new DatePickerDialog(window(), tx(QStringLiteral("Pilih jatuh tempo"), QStringLiteral("Choose due date")),
                             QStringLiteral("dueDateDialog"), localDateTime(now).date(),
                             localDateTime(now + std::chrono::days(kLongestCreditDays)).date(), due.date());
    // The dialog deletes itself once it closes, whether the cashier accepted or cancelled.
    connect(picker, &QDialog::finished, picker, &QObject::deleteLater);
    connect(picker, &QDialog::accepted, this, [this, picker, due] {
        // Only the date is taken from the picker. The time of day of the previous due date is
        // kept.
        const Timestamp picked = timestampOf(QDateTime(picker->date(), due.time()));
        m_values.update([&](CheckoutState& s) { s.dueDate = picked; });
    });
    // open() shows the picker without blocking, and the result arrives through the accepted
    // signal.
    picker->open();
}

}  // namespace tessaly

#include "moc_payment_method_panel.cpp"
