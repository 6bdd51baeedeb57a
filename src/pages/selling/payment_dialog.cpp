/*
 * Builds the payment dialog over CheckoutValues. Each input writes into the checkout state through
 * update or a CheckoutValues call. Every changed signal runs refresh, which rebuilds the amount
 * rows and pushes the state back into the widgets. Open balances load once, on first demand,
 * through the context's partyBalances callback. Method chips and F1–F6 choose a method, then
 * scroll its panel part into view after layout. runPaymentDialog opens the dialog, waits for
 * finished and reports acceptance; done tells CheckoutValues the dialog closed.
 */
#include "pages/selling/payment_dialog.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "data/documents/receipt_service.h"
#include "pages/selling/checkout_values.h"
#include "pages/selling/checkout_widgets.h"
#include "pages/selling/customer_picker.h"
#include "pages/selling/customer_suggestions.h"
#include "pages/selling/payment_method_panel.h"
#include "pages/selling/payment_row.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kPaymentDialogContentWidth = 500;
// The scroll column is at most this share of the screen height, e.g. int(768 × 0.58) = 445 pixels.
constexpr double kPaymentDialogHeightShare = 0.58;
// What the card holds besides the scrolling column (title, buttons, paddings), and the least column height.
constexpr int kCardChrome = 200;
constexpr int kLeastScrollHeight = 160;

// The chips' icons, in the order of payment_method::all().
const QStringList kMethodIcons{QStringLiteral("payments"),        QStringLiteral("qr_code_2"),
                               QStringLiteral("credit_card"),     QStringLiteral("credit_card"),
                               QStringLiteral("account_balance"), QStringLiteral("event_note")};

const QString kChipStyle = QStringLiteral(
    "QPushButton[role=\"chip\"] { border-radius: 8px; padding: 0 12px; min-height: 40px; color: #1B2330;"
    " font-weight: 500; }"
    "QPushButton[role=\"chip\"]:checked { background: #E3EAF7; color: #35589A; border: 1px solid #35589A; }");

QString orNotFilled(const QString& text)
{
    // Empty customer fields show as "Belum diisi" instead of a blank after the caption.
    return text.isEmpty() ? QStringLiteral("Belum diisi") : text;
}

QFrame* divider()
{
    auto* line = new QFrame;
    theme::setRole(line, "divider");
    return line;
}

}  // namespace

// Customers, company, discount limit and cart total are taken once, at this call. partyBalances
// captures the workspace by reference, so the workspace must still exist when the callback runs.
PaymentDialogContext paymentDialogContext(Workspace& workspace)
{
    PaymentDialogContext context;
    context.customers = workspace.data().customerList;
    context.company = workspace.data().company;
    context.maximumDiscountPercent = workspace.maximumDiscountPercent();
    context.cartTotal = workspace.cart().total();
    context.partyBalances = [&workspace] { return workspace.partyBalances(); };
    return context;
}

PaymentDialog::PaymentDialog(QWidget* window, CheckoutValues& values, PaymentDialogContext context)
    : BackdropDialog(window, tx(QStringLiteral("Pembayaran"), QStringLiteral("Payment"))),
      m_values(values),
      m_context(std::move(context))
{
    setObjectName(QStringLiteral("paymentDialog"));
    // The body comes first: buttons, fitWindow and retranslate all use the widgets it creates.
    setBody(buildBody());
    const DialogButtons buttons = addMainButtons(QStringLiteral("paymentCancel"), QStringLiteral("paymentConfirm"));
    m_cancel = buttons.cancel;
    m_confirm = buttons.main;
    m_confirm->setIcon(iconNamed(QStringLiteral("check"), Qt::white));
    // Confirm is enabled only while refresh finds the payment confirmable.
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);

    // Connected before retranslate, whose refresh gives the widgets their first values.
    connect(&m_values, &CheckoutValues::changed, this, &PaymentDialog::refresh);
    retranslate();
    fitWindow();
}

void PaymentDialog::fitWindow()
{
    // The vertical bar is always on, so its width is reserved beside the content width.
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    const int scrollWidth = fitCardToBody(kPaymentDialogContentWidth + scrollBar);
    // The content gets the fitted width less the bar: with a 12 px bar and 512 fitted, it is 500
    // wide.
    m_content->setFixedWidth(scrollWidth - scrollBar);
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
    // 768 is used when there is no parent or no screen.
    const int screenShare = int((screen ? screen->geometry().height() : 768) * kPaymentDialogHeightShare);
    // The column takes the card's height less kCardChrome, kept between 160 and the screen share.
    // Example: height 900 gives 700, held to 445 on a 768-pixel screen.
    m_scroll->setFixedSize(scrollWidth, std::clamp(height() - kCardChrome, kLeastScrollHeight, screenShare));
}

void PaymentDialog::revealMethod()
{
    // The layouts that the change asked for first (each may ask for another), so that the part has its place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The method's own part holds what the cashier types next (the cash field, its quick amounts and the change).
    m_scroll->ensureWidgetVisible(m_methodPanel->shownPart(), 0, theme::kGrid);
}

PaymentDialog::~PaymentDialog() = default;

QWidget* PaymentDialog::buildBody()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("paymentContent"));
    m_content = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, theme::kGrid, 0);
    column->setSpacing(2 * theme::kGrid);

    // Holds the amount rows box that refresh replaces on each change.
    m_amountsHolder = new QVBoxLayout;
    m_amountsHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_amountsHolder);

    m_customerCaption = new QLabel;
    m_customer = new CustomerPicker(m_context.customers);
    column->addWidget(labelledInput(m_customerCaption, m_customer));
    // Balances are requested before the customer is chosen, so the customer lines can show the
    // balance once it arrives.
    connect(m_customer, &CustomerPicker::customerPicked, this, [this](const Customer& picked) {
        askBalances();
        runAction(QStringLiteral("choose the customer"), m_values.selectCustomer(picked));
    });
    // Any edit of the picker's text clears the chosen customer from the checkout state.
    connect(m_customer, &CustomerPicker::customerDropped, this,
            [this] { runAction(QStringLiteral("drop the customer"), m_values.selectCustomer(std::nullopt)); });
    connect(m_customer, &CustomerPicker::balancesWanted, this, &PaymentDialog::askBalances);
    m_customerLines = new QLabel;
    m_customerLines->setObjectName(QStringLiteral("customerLines"));
    m_customerLines->setWordWrap(true);
    theme::setRole(m_customerLines, "muted");
    column->addWidget(m_customerLines);

    column->addWidget(buildDiscount());
    column->addWidget(buildVoucher());

    m_vat = new QCheckBox;
    m_vat->setObjectName(QStringLiteral("vatSwitch"));
    // clicked, not toggled: refresh's setChecked must not write back into the state.
    connect(m_vat, &QCheckBox::clicked, this,
            [this](bool on) { m_values.update([&](CheckoutState& s) { s.vat = on; }); });
    m_vatNote = noteLabel();
    auto* vat = new QWidget;
    auto* vatColumn = new QVBoxLayout(vat);
    vatColumn->setContentsMargins(0, 0, 0, 0);
    vatColumn->setSpacing(2);
    vatColumn->addWidget(m_vat);
    vatColumn->addWidget(m_vatNote);
    column->addWidget(vat);

    column->addWidget(buildMethods());
    m_methodPanel = new PaymentMethodPanel(m_values, m_context.company);
    column->addWidget(m_methodPanel);

    m_noteCaption = new QLabel;
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("saleNote"));
    m_note->setTabChangesFocus(true);
    // Two text lines plus 24 pixels for the frame and margins.
    m_note->setFixedHeight(2 * m_note->fontMetrics().lineSpacing() + 24);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        // Skips the update, and the refresh it triggers, when the state already holds this text.
        if (text != m_values.state().inputs.note)
            m_values.update([&](CheckoutState& s) { s.inputs.note = text; });
    });
    column->addWidget(labelledInput(m_noteCaption, m_note));
    column->addStretch();

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("paymentScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Kept on so the width reserved in fitWindow always matches.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the scroll area's size, so its fixed width from fitWindow applies.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(content);
    return m_scroll;
}

QWidget* PaymentDialog::buildDiscount()
{
    m_discountCaption = new QLabel;
    m_discount = lineInput(QStringLiteral("discountAmount"));
    // textEdited fires only on user edits, so text that refresh puts back does not loop into
    // another update.
    connect(m_discount, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_values.update([&](CheckoutState& s) { s.inputs.discount = text; }); });
    m_discountNote = new QLabel;
    m_discountNote->setObjectName(QStringLiteral("discountLimit"));
    m_discountMessage = amountMessage(QStringLiteral("discountMessage"));
    m_modeCaption = new QLabel;
    m_mode = new QComboBox;
    m_mode->setObjectName(QStringLiteral("discountMode"));
    m_mode->setMinimumHeight(theme::kButtonHeight);
    m_mode->addItems({kDiscountNominal, kDiscountPercent});
    // Index 1 is the percent item, matching the order given to addItems.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        m_values.update([&](CheckoutState& s) { s.discountMode = index == 1 ? kDiscountPercent : kDiscountNominal; });
    });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2 * theme::kGrid);
    auto* amount = labelledInput(m_discountCaption, m_discount, m_discountNote);
    amount->layout()->addWidget(m_discountMessage);
    // The amount takes 3 parts of the row and the discount type takes 2.
    layout->addWidget(amount, 3);
    layout->addWidget(labelledInput(m_modeCaption, m_mode), 2, Qt::AlignTop);
    return row;
}

QWidget* PaymentDialog::buildVoucher()
{
    m_voucherCaption = new QLabel;
    m_voucher = lineInput(QStringLiteral("voucherCode"));
    connect(m_voucher, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_values.update([&](CheckoutState& s) { s.inputs.voucherCode = text; }); });
    m_voucherButton = new QPushButton;
    m_voucherButton->setObjectName(QStringLiteral("voucherButton"));
    // Not auto-default, so focus on this button does not make Enter press it as the dialog's
    // default.
    m_voucherButton->setAutoDefault(false);
    connect(m_voucherButton, &QPushButton::clicked, this, &PaymentDialog::pressVoucherButton);
    m_voucherError = new QLabel;
    m_voucherError->setObjectName(QStringLiteral("voucherError"));
    m_voucherError->setWordWrap(true);
    theme::setRole(m_voucherError, "error");
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(theme::kGrid);
    fieldRow->addWidget(m_voucher, 1);
    fieldRow->addWidget(m_voucherButton);
    m_voucherBox = new QWidget;
    auto* column = new QVBoxLayout(m_voucherBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid / 2);
    theme::setRole(m_voucherCaption, "note");
    column->addWidget(m_voucherCaption);
    column->addLayout(fieldRow);
    column->addWidget(m_voucherError);
    return m_voucherBox;
}

QWidget* PaymentDialog::buildMethods()
{
    auto* box = new QWidget;
    box->setStyleSheet(kChipStyle);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid);
    m_methodHeading = new QLabel;
    QFont heading = m_methodHeading->font();
    heading.setWeight(QFont::DemiBold);
    m_methodHeading->setFont(heading);
    column->addWidget(m_methodHeading);
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(theme::kGrid, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    const QStringList methods = payment_method::all();
    for (int i = 0; i < methods.size(); ++i) {
        auto* chip = new QPushButton(escapeMnemonic(methods[i]));
        // Chips are named method1 to method6, one per method in payment_method::all() order.
        chip->setObjectName(QStringLiteral("method") + QString::number(i + 1));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        // kMethodIcons must list one icon per method, in the same order.
        chip->setIcon(iconNamed(kMethodIcons[i], theme::kPrimary));
        theme::setRole(chip, "chip");
        // Each chip keeps its own index, the same index F1–F6 use.
        connect(chip, &QPushButton::clicked, this, [this, i] { chooseMethod(i); });
        flow->addWidget(chip);
        m_methods << chip;
    }
    column->addWidget(chips);
    return box;
}

void PaymentDialog::retranslate()
{
    setWindowTitle(tx(QStringLiteral("Pembayaran"), QStringLiteral("Payment")));
    if (auto* title = findChild<QLabel*>(QStringLiteral("dialogTitle")))
        title->setText(windowTitle());
    m_customerCaption->setText(QStringLiteral("Pelanggan (opsional)"));
    m_customer->retranslate();
    m_modeCaption->setText(QStringLiteral("Jenis diskon"));
    // Example: a 10% limit reads "… di atas 10% perlu persetujuan".
    m_discountNote->setText(QStringLiteral("Diskon manual menggantikan promo otomatis · di atas ") +
                            QString::number(m_context.maximumDiscountPercent) + QStringLiteral("% perlu persetujuan"));
    m_voucherCaption->setText(QStringLiteral("Kode voucher pelanggan"));
    m_vat->setText(tx(QStringLiteral("Tambahkan PPN 11%"), QStringLiteral("Add 11% VAT")));
    m_vatNote->setText(QStringLiteral("Aktifkan hanya untuk transaksi kena pajak"));
    m_methodHeading->setText(QStringLiteral("Metode pembayaran"));
    m_noteCaption->setText(QStringLiteral("Catatan transaksi (opsional)"));
    m_cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    m_confirm->setText(tx(QStringLiteral("Selesaikan"), QStringLiteral("Complete")));
    m_methodPanel->retranslate();
    // Labels that depend on the state, such as the discount caption and the voucher button, are
    // set there.
    refresh();
}

void PaymentDialog::refresh()
{
    const CheckoutState& s = m_values.state();
    const CheckoutAmounts amounts = m_values.amounts();

    // A new box is built on each refresh. The old one is hidden at once and destroyed later by
    // deleteLater.
    QWidget* rows = amountRows(amounts);
    if (m_amounts) {
        m_amounts->hide();
        m_amounts->deleteLater();
    }
    m_amounts = rows;
    m_amountsHolder->addWidget(rows);
    // The holder keeps one entry: after adding the new box, the first layout item (the old box's)
    // is taken out. Deleting it frees only the layout item, not the widget.
    if (m_amountsHolder->count() > 1)
        delete m_amountsHolder->takeAt(0);

    // The address, phone and balance lines appear only while a customer is chosen.
    m_customerLines->setVisible(s.customer.has_value());
    if (s.customer) {
        m_customerLines->setText(QStringLiteral("Alamat: ") + orNotFilled(s.customer->address) + u'\n' +
                                 QStringLiteral("Telepon: ") + orNotFilled(s.customer->phone) + u'\n' +
                                 CustomerSuggestions::balanceLine(*s.customer, m_balances));
    }

    const bool percent = s.discountMode == kDiscountPercent;
    m_discountCaption->setText(percent ? QStringLiteral("Diskon (%)") : QStringLiteral("Diskon (Rp)"));
    m_mode->setCurrentIndex(percent ? 1 : 0);
    keepText(m_discount, s.inputs.discount);
    showAmountMessage(m_discountMessage, s.inputs.discount);
    // The manual discount is locked while a voucher is applied or being checked.
    m_discount->setEnabled(!s.voucherCode && !s.voucherChecking);

    // Vouchers are offered only with a customer.
    m_voucherBox->setVisible(s.customer.has_value());
    keepText(m_voucher, s.inputs.voucherCode);
    // An applied voucher's code is read-only, and the button then releases it.
    m_voucher->setReadOnly(s.voucherCode.has_value());
    // Both the field and the button wait while customer prices load or a voucher is checked.
    const bool voucherWaits = s.customerPricesLoading || s.voucherChecking;
    m_voucher->setEnabled(!voucherWaits);
    m_voucherButton->setEnabled(!voucherWaits);
    m_voucherButton->setText(s.voucherCode ? tx(QStringLiteral("Lepas"), QStringLiteral("Remove"))
                                           : tx(QStringLiteral("Gunakan"), QStringLiteral("Apply")));
    m_voucherError->setVisible(s.voucherError.has_value());
    m_voucherError->setText(s.voucherError.value_or(QString()));

    m_vat->setChecked(s.vat);
    const QStringList methods = payment_method::all();
    for (int i = 0; i < m_methods.size(); ++i)
        m_methods[i]->setChecked(methods[i] == s.paymentMethod);
    m_methodPanel->refresh(amounts);
    // canConfirmPayment also receives the company's QRIS image path.
    m_confirm->setEnabled(canConfirmPayment(s, amounts, m_context.company.qrisImagePath));
}

QWidget* PaymentDialog::amountRows(const CheckoutAmounts& amounts) const
{
    const CheckoutState& s = m_values.state();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("paymentAmounts"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto status = [rows](const QString& text) {
        QLabel* line = noteLabel(QStringLiteral("amountStatus"));
        line->setText(text);
        rows->addWidget(line);
    };
    // A discount takes its amount off; no discount is Rp0, not "-Rp0".
    const auto minus = [](qint64 amount) -> QString {
        return (amount > 0 ? QStringLiteral("-") : QString()) + ReceiptService::money(amount);
    };

    rows->addWidget(paymentRow(QStringLiteral("Subtotal"), ReceiptService::money(amounts.subtotal)));
    // Only the first matching price note is shown. For example, a cart of 100000 priced at 95000
    // by the server, with nothing loading or unavailable, gives the third note.
    if (s.customerPricesLoading)
        status(QStringLiteral("Memeriksa harga pelanggan…"));
    else if (s.pricesUnavailable)
        status(QStringLiteral("Harga khusus belum dapat diperiksa. Harga keranjang digunakan."));
    else if (amounts.subtotal != m_context.cartTotal)
        status(QStringLiteral("Subtotal sudah memakai harga yang berlaku dari server."));
    // The promotions note is independent of the price notes and can appear alongside one.
    if (!s.promotionsAvailable)
        status(QStringLiteral("Promosi tidak tersedia saat server tidak dapat dihubungi."));
    rows->addWidget(paymentRow(QStringLiteral("Diskon"), minus(amounts.manualDiscount)));
    // The promotion and voucher rows appear only while one applies.
    if (amounts.promotion)
        rows->addWidget(
            paymentRow(QStringLiteral("Promo ") + amounts.promotion->name, minus(amounts.promotion->discount)));
    if (s.voucherCode)
        rows->addWidget(paymentRow(QStringLiteral("Voucher ") + *s.voucherCode, minus(amounts.voucherDiscount)));
    rows->addWidget(paymentRow(QStringLiteral("Pajak"), ReceiptService::money(amounts.tax)));
    rows->addSpacing(theme::kGrid / 2);
    rows->addWidget(divider());
    QWidget* total = paymentRow(QStringLiteral("TOTAL"), ReceiptService::money(amounts.total), true);
    total->setObjectName(QStringLiteral("paymentTotal"));
    rows->addWidget(total);
    return box;
}

void PaymentDialog::chooseMethod(int index)
{
    const QStringList methods = payment_method::all();
    // Indexes outside the methods are ignored, e.g. F6 when fewer than six methods exist.
    if (index < 0 || index >= methods.size())
        return;
    m_values.choosePaymentMethod(methods[index]);
    // Choosing cash puts the cursor straight into the cash amount.
    if (methods[index] == payment_method::kCash)
        m_methodPanel->cashField()->setFocus();
    revealMethodWhenLaidOut();
}

void PaymentDialog::revealMethodWhenLaidOut()
{
    // The part's new place is known only once the change has been laid out: reveal after the change's own work.
    QMetaObject::invokeMethod(this, &PaymentDialog::revealMethod, Qt::QueuedConnection);
}

void PaymentDialog::pressVoucherButton()
{
    // The button toggles: it releases an applied voucher, otherwise it starts checking the typed
    // code.
    if (m_values.state().voucherCode) {
        m_values.releaseVoucher();
        return;
    }
    runAction(QStringLiteral("apply the voucher"), m_values.applyVoucher());
}

void PaymentDialog::askBalances()
{
    // Only the first demand loads. The flag is set before loading, so a later demand, even after a
    // failed load, starts nothing; with no callback nothing loads.
    if (m_balancesAsked || !m_context.partyBalances)
        return;
    m_balancesAsked = true;
    runAction(QStringLiteral("load the open balances"), loadBalances());
}

QCoro::Task<> PaymentDialog::loadBalances()
{
    QPointer<PaymentDialog> self(this);
    auto loading = m_context.partyBalances();
    const PartyBalances balances = co_await std::move(loading);
    // The dialog may have closed and been destroyed while the balances loaded.
    if (!self)
        co_return;
    m_balances = balances;
    // The same balances go to the suggestions and, through refresh, to the customer lines.
    m_customer->setBalances(balances);
    refresh();
}

void PaymentDialog::done(int result)
{
    // CheckoutValues learns of every close, accepted or not, before the base closes the dialog.
    m_values.closeDialog();
    BackdropDialog::done(result);
}

void PaymentDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // F1 to F6 map to indexes 0 to 5, e.g. F3 chooses the third method; the key is consumed even
    // if the index is out of range.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F6) {
        event->accept();
        chooseMethod(key - Qt::Key_F1);
        return;
    }
    BackdropDialog::keyPressEvent(event);
}

void PaymentDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    BackdropDialog::changeEvent(event);
}

void PaymentDialog::showEvent(QShowEvent* event)
{
    BackdropDialog::showEvent(event);
    // On opening with cash already chosen, the cash field gets focus and the method part is
    // scrolled into view.
    if (m_values.state().paymentMethod == payment_method::kCash)
        m_methodPanel->cashField()->setFocus();
    revealMethodWhenLaidOut();
}

void PaymentDialog::resizeEvent(QResizeEvent* event)
{
    // The card is refitted to the new size before the base handles the resize.
    fitWindow();
    BackdropDialog::resizeEvent(event);
}

QCoro::Task<bool> runPaymentDialog(QWidget* window, CheckoutValues& values, PaymentDialogContext context)
{
    auto* dialog = new PaymentDialog(window, values, std::move(context));
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    // Resumes with the dialog's result code; only Accepted counts as a completed payment.
    const int result = co_await std::move(finished);
    // Destroyed later, after control returns to the event loop.
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly

#include "moc_payment_dialog.cpp"
