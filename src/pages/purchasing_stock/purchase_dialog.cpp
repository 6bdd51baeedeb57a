/*
 * Builds and runs the purchase dialog, which either records goods that have arrived or drafts a
 * purchase order. runPurchaseDialog first checks access and data through openingRefusal and fills
 * empty hooks with defaults. It then puts a PurchaseForm in a fixed-height scroll area inside a
 * SellingDialog and waits for the dialog to close. PurchaseForm keeps the chosen supplier, the
 * selected product and the PurchaseLines; a change to the supplier, the lines or an order amount
 * goes through redraw, which rebuilds the line cards, the total and whether Save is enabled.
 * Scanning adds a product from the in-memory barcode index while the user types, or on Enter from
 * the database and then the lookUpBarcode hook. Saving is guarded by m_saving and either stores a
 * direct purchase or hands the entries to the saveOrder hook; the coroutines hold the form through
 * a QPointer and check it after each await, since the dialog may close in between.
 */
#include "pages/purchasing_stock/purchase_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "data/database/local_database.h"
#include "data/database/product_store.h"
#include "data/database/purchase_store.h"
#include "domain/user_notice.h"
#include "pages/master_data/product_barcode_lookup.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_entry.h"
#include "pages/purchasing_stock/purchase_order_creation.h"
#include "pages/purchasing_stock/purchasing_fields.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/suggestion_field.h"
#include "pages/selling/date_picker_dialog.h"
#include "pages/selling/payment_row.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/product_image.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace tessaly {

namespace {

// The page that openingRefusal opens when the workspace has no suppliers yet.
constexpr int kSuppliersPageNumber = 5;
// The content width passed to the SellingDialog.
constexpr int kPurchaseDialogContentWidth = 720;
// A window narrower than this when the dialog opens gets stacked rows instead of side-by-side
// fields. The choice is made once and is not revisited if the window is resized later.
constexpr int kNarrowWidth = 600;
// The least height of the scrolling content, on the shortest windows.
constexpr int kLeastContentHeight = 240;
// The pixel size of the product image on the card of the last scanned product.
constexpr int kThumbnail = 58;
// What the backdrop's margins, the card's padding, the title and the buttons take of the window's height.
constexpr int kDialogChrome = 200;
// The default estimated arrival and due date, counted in days from the workspace clock's now. For
// a dialog opened on 1 March, arrival defaults to 8 March and the due date to 31 March.
constexpr int kDaysToArrival = 7;
constexpr int kDaysToDue = 30;
// The latest date the picker offers, in days after today, so a picked date falls between today and
// today plus 730 days.
constexpr int kLongestPickedDays = 730;

// The field is released from its owning pointer and has no parent until the caller adds it to a
// layout.
FormField* field(const QString& label, const QString& objectName, const QString& text, FieldOptions options = {})
{
    return makeFormField(label, objectName, text, std::move(options)).release();
}

QBoxLayout* stackedOrRow(bool narrow)
{
    // Narrow forms stack their children vertically; wide forms put them side by side with one grid
    // unit between them.
    auto* layout = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid);
    return layout;
}

// Takes the widgets out of the layout at once; they are deleted later, since one of them may be the button whose
// click is running.
void clearLayout(QLayout* layout)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // This deletes only the layout item. The widget it held was handled above.
        delete item;
    }
}

QDateTime localTime(Timestamp instant)
{
    // fromMSecsSinceEpoch gives a QDateTime in local time, so the dates derived from it are the
    // user's local calendar days.
    return QDateTime::fromMSecsSinceEpoch(epochMillis(instant));
}

// The dialog's entries and what they do; it lives inside the dialog.
class PurchaseForm final : public QWidget {
public:
    PurchaseForm(Workspace& workspace, ShellActions& actions, SellingDialog& dialog, PurchaseDialogUse use,
                 PurchaseDialogHooks hooks, bool narrow);

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    SellingDialog& m_dialog;
    // Decides which fields are built, which labels are shown and which save path runs. It is fixed
    // for the life of the form.
    const bool m_order;
    const bool m_narrow;
    PurchaseDialogHooks m_hooks;
    // These are copies of the workspace lists taken when the dialog opens. Suggestion indices and
    // barcode positions are indices into these copies. m_barcodes is declared after m_products, so
    // it is built from an already initialised list.
    const QList<Supplier> m_suppliers;
    const QList<Product> m_products;
    const BarcodeIndex m_barcodes;

    // Set only by picking a suggestion and cleared when the supplier text is edited. Saving is
    // refused while it is empty.
    std::optional<Supplier> m_supplier;
    // m_selected is what the add button puts into the lines. m_lastScanned is what the
    // scanned-product card shows, and it stays until the next scan.
    std::optional<Product> m_selected;
    std::optional<Product> m_lastScanned;
    PurchaseLines m_lines;
    // m_saving disables Save and blocks a second save while one is awaited. m_lookingUp lets only
    // one Enter lookup run at a time.
    bool m_saving = false;
    bool m_lookingUp = false;
    // The date buttons write into these members through pointers, so they must outlive the
    // buttons, which the form owns.
    QDateTime m_expectedArrival;
    QDateTime m_dueDate;

    SuggestionField* m_supplierField;
    QLineEdit* m_scan;
    QVBoxLayout* m_scannedCard;
    SuggestionField* m_productField;
    FormField* m_quantity;
    FormField* m_cost;
    QVBoxLayout* m_lineList;
    QLabel* m_total;
    // Null for a purchase order, which has no paid amount. The order-only fields below stay null
    // for a direct purchase.
    FormField* m_paid = nullptr;
    FormField* m_note;
    // Discount, tax, shipping and other cost, in that order. shownTotal and orderEntries read them
    // by the indices 0 to 3.
    QList<FormField*> m_orderAmounts;
    FormField* m_paymentTerms = nullptr;
    FormField* m_terms = nullptr;
    QPushButton* m_arrivalButton = nullptr;
    QPushButton* m_dueButton = nullptr;
    QList<std::pair<FormField*, FormField*>> m_signatories;
    FormField* m_approvalLimit = nullptr;
    QCheckBox* m_showNames = nullptr;
    QPushButton* m_save;

    QWidget* buildEntry();
    QWidget* buildOrderFields();
    QPushButton* dateButton(const QString& objectName, QDateTime* value);
    void addLine();
    void addScanned(const Product& product);
    void removeLine(qsizetype position);
    void redraw();
    void drawLines();
    void drawScannedCard();
    void focusScanAfterRedraw();
    qint64 shownTotal() const;
    void pickDate(QPushButton* button, QDateTime* value);
    PurchaseOrderEntries orderEntries() const;

    static QCoro::Task<> scanIncomingProduct(QPointer<PurchaseForm> form, QString barcode);
    static QCoro::Task<> save(QPointer<PurchaseForm> form);
    static QCoro::Task<> saveDirectPurchase(QPointer<PurchaseForm> form);
    static QCoro::Task<> saveOrder(QPointer<PurchaseForm> form);
};

PurchaseForm::PurchaseForm(Workspace& workspace, ShellActions& actions, SellingDialog& dialog, PurchaseDialogUse use,
                           PurchaseDialogHooks hooks, bool narrow)
    : m_workspace(workspace),
      m_actions(actions),
      m_dialog(dialog),
      m_order(use == PurchaseDialogUse::PurchaseOrder),
      m_narrow(narrow),
      m_hooks(std::move(hooks)),
      m_suppliers(workspace.data().supplierList),
      m_products(workspace.data().productList),
      m_barcodes(m_products)
{
    setObjectName(QStringLiteral("purchaseForm"));
    // Both default dates are computed from the workspace clock rather than the system clock.
    const QDateTime now = localTime(workspace.clock().now());
    m_expectedArrival = now.addDays(kDaysToArrival);
    m_dueDate = now.addDays(kDaysToDue);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, theme::kGrid, 0);
    layout->setSpacing(2 * theme::kGrid);

    m_supplierField = new SuggestionField(
        QStringLiteral("purchaseSupplier"), tx(QStringLiteral("Pemasok"), QStringLiteral("Supplier")),
        tx(QStringLiteral("Ketik nama, ID, atau telepon"), QStringLiteral("Type a name, ID, or phone number")),
        supplierSuggestions(m_suppliers), [this](qsizetype i) { return m_suppliers.at(i).name; });
    // Picking a supplier redraws, so Save can become enabled.
    connect(m_supplierField, &SuggestionField::picked, this, [this](qsizetype i) {
        m_supplier = m_suppliers.at(i);
        redraw();
    });
    // Any typing after a pick drops the chosen supplier, and Save stays disabled until one is
    // picked again.
    connect(m_supplierField, &SuggestionField::edited, this, [this] {
        m_supplier.reset();
        redraw();
    });
    layout->addWidget(m_supplierField);

    m_scan = new QLineEdit;
    m_scan->setObjectName(QStringLiteral("purchaseScan"));
    m_scan->setPlaceholderText(QStringLiteral("Scanner USB/Bluetooth atau ketik kode"));
    m_scan->addAction(iconNamed(QStringLiteral("qr_code_scanner"), theme::kMutedText), QLineEdit::LeadingPosition);
    // Runs on each edit. When the index gives a position for the text typed so far, the product is
    // added at once without waiting for Enter, and addScanned clears the field.
    connect(m_scan, &QLineEdit::textEdited, this, [this](const QString& text) {
        const qsizetype position = m_barcodes.positionOf(text);
        if (position >= 0)
            addScanned(m_products.at(position));
    });
    // Enter covers codes the in-memory index did not match, looking them up in the database and
    // then through the hook.
    connect(m_scan, &QLineEdit::returnPressed, this, [this] {
        runAction(QStringLiteral("look up a scanned barcode"),
                  scanIncomingProduct(QPointer<PurchaseForm>(this), m_scan->text()));
    });
    layout->addWidget(captionedField(QStringLiteral("Scan barcode barang masuk"), m_scan));

    // Holds at most one card, which drawScannedCard rebuilds.
    m_scannedCard = new QVBoxLayout;
    m_scannedCard->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_scannedCard);

    m_productField = new SuggestionField(
        QStringLiteral("purchaseProduct"), tx(QStringLiteral("Barang"), QStringLiteral("Product")),
        tx(QStringLiteral("Ketik nama, ID, atau barcode"), QStringLiteral("Type a name, ID, or barcode")),
        productSuggestions(m_products), [this](qsizetype i) { return m_products.at(i).name; });
    // Picking a product only selects it and prefills its cost; the add button creates the line.
    connect(m_productField, &SuggestionField::picked, this, [this](qsizetype i) {
        m_selected = m_products.at(i);
        m_cost->setText(QString::number(m_selected->cost));
    });
    // Editing the product text drops the selection, so addLine refuses until a product is picked
    // or scanned again.
    connect(m_productField, &SuggestionField::edited, this, [this] { m_selected.reset(); });
    layout->addWidget(m_productField);
    layout->addWidget(buildEntry());

    // The lines take the room they need; the dialog's one scroll bar moves them with the rest.
    auto* lines = new QWidget;
    lines->setObjectName(QStringLiteral("purchaseLines"));
    m_lineList = new QVBoxLayout(lines);
    m_lineList->setContentsMargins(0, 0, 0, 0);
    m_lineList->setSpacing(theme::kGrid);
    layout->addWidget(lines);

    QWidget* totalRow = paymentRow(m_order ? QStringLiteral("Total Purchase Order") : QStringLiteral("Total Pembelian"),
                                   formatRupiah(0), true);
    totalRow->setObjectName(QStringLiteral("purchaseTotalRow"));
    // The total label is found by the object name that paymentRow gives it, then renamed so it can
    // be addressed as the purchase total.
    m_total = totalRow->findChild<QLabel*>(QStringLiteral("paymentRowAmount"));
    m_total->setObjectName(QStringLiteral("purchaseTotal"));
    layout->addWidget(totalRow);

    // An order gets its cost fields and signatories. A direct purchase gets only the amount paid,
    // where 0 leaves the purchase on credit.
    if (m_order)
        layout->addWidget(buildOrderFields());
    else {
        m_paid = purchasingAmountField(QStringLiteral("Jumlah dibayar (0 jika tempo)"), QStringLiteral("purchasePaid"),
                                       QStringLiteral("0"));
        layout->addWidget(m_paid);
    }
    m_note = field(m_order ? QStringLiteral("Catatan PO") : QStringLiteral("Nomor faktur / catatan"),
                   QStringLiteral("purchaseNote"), QString());
    layout->addWidget(m_note);
    layout->addStretch(1);

    // The buttons go onto the dialog, not the form, so they stay visible while the form scrolls.
    purchase_buttons::addCancel(m_dialog);
    m_save = purchase_buttons::addMain(m_dialog, QStringLiteral("purchaseSave"),
                                       m_order ? QStringLiteral("Simpan Draft PO") : QStringLiteral("Terima Barang"),
                                       QStringLiteral("inventory_2"), false);
    connect(m_save, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("save a purchase"), save(QPointer<PurchaseForm>(this))); });
    // The first redraw shows the empty-lines message and leaves Save disabled, because no supplier
    // is chosen yet.
    redraw();
    focusScanAfterRedraw();
}

QWidget* PurchaseForm::buildEntry()
{
    auto* entry = new QWidget;
    // Quantity and cost both accept decimals. They start at 1 and 0 until a product's cost is
    // filled in.
    QBoxLayout* row = stackedOrRow(m_narrow);
    entry->setLayout(row);
    FieldOptions quantity;
    quantity.number = true;
    quantity.decimal = true;
    m_quantity = field(QStringLiteral("Jumlah"), QStringLiteral("purchaseQuantity"), QStringLiteral("1"), quantity);
    FieldOptions cost;
    cost.number = true;
    cost.decimal = true;
    m_cost = field(QStringLiteral("Harga modal"), QStringLiteral("purchaseCost"), QStringLiteral("0"), cost);
    auto* add = new QPushButton;
    add->setObjectName(QStringLiteral("purchaseAddLine"));
    add->setAutoDefault(false);
    add->setIcon(iconNamed(QStringLiteral("add"), theme::kSurface));
    add->setToolTip(tx(QStringLiteral("Tambah barang"), QStringLiteral("Add item")));
    add->setMinimumSize(theme::kButtonHeight, theme::kButtonHeight);
    theme::setRole(add, "primary");
    connect(add, &QPushButton::clicked, this, &PurchaseForm::addLine);
    row->addWidget(m_quantity, 1);
    row->addWidget(m_cost, 1);
    // When narrow, the button sits on its own row at the right. When wide, it is bottom-aligned to
    // line up with the field inputs.
    row->addWidget(add, 0, m_narrow ? Qt::AlignRight : Qt::AlignBottom);
    return entry;
}

QWidget* PurchaseForm::buildOrderFields()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2 * theme::kGrid);

    auto* amounts = new QGridLayout;
    amounts->setSpacing(theme::kGrid);
    const QList<std::pair<QString, QString>> names{{QStringLiteral("Diskon"), QStringLiteral("orderDiscount")},
                                                   {QStringLiteral("PPN"), QStringLiteral("orderTax")},
                                                   {QStringLiteral("Ongkir"), QStringLiteral("orderShipping")},
                                                   {QStringLiteral("Biaya lain"), QStringLiteral("orderOtherCost")}};
    for (const auto& [text, objectName] : names) {
        // Each edit of an amount redraws, so the shown order total follows what is typed.
        FormField* amount =
            purchasingAmountField(text, objectName, QStringLiteral("0"), [this](const QString&) { redraw(); });
        // The index is taken before the append, so it equals the field's position in
        // m_orderAmounts. Narrow forms place the third amount at row 2, column 0; wide forms place
        // it at row 0, column 2.
        const int at = int(m_orderAmounts.size());
        amounts->addWidget(amount, m_narrow ? at : 0, m_narrow ? 0 : at);
        m_orderAmounts.append(amount);
    }
    layout->addLayout(amounts);

    m_paymentTerms =
        field(QStringLiteral("Termin pembayaran"), QStringLiteral("orderPaymentTerms"), QStringLiteral("30 hari"));
    m_paymentTerms->setHint(QStringLiteral("Contoh: 30 hari setelah faktur"));
    layout->addWidget(m_paymentTerms);

    QBoxLayout* dates = stackedOrRow(m_narrow);
    m_arrivalButton = dateButton(QStringLiteral("orderArrival"), &m_expectedArrival);
    m_dueButton = dateButton(QStringLiteral("orderDue"), &m_dueDate);
    dates->addWidget(
        captionedField(tx(QStringLiteral("Estimasi tiba"), QStringLiteral("Estimated arrival")), m_arrivalButton));
    dates->addWidget(captionedField(tx(QStringLiteral("Jatuh tempo"), QStringLiteral("Due date")), m_dueButton));
    layout->addLayout(dates);

    FieldOptions twoLines;
    twoLines.maxLines = 2;
    m_terms = field(QStringLiteral("Syarat pembelian"), QStringLiteral("orderTerms"), QString(), twoLines);
    layout->addWidget(m_terms);

    layout->addWidget(purchasingBoldLabel(QStringLiteral("Penanda tangan dokumen")));
    const QList<std::pair<QString, QString>> signers{
        {QStringLiteral("Dibuat oleh"), QStringLiteral("Pembelian")},
        {QStringLiteral("Diperiksa oleh"), QStringLiteral("Supervisor")},
        {QStringLiteral("Disetujui oleh"), QStringLiteral("Pemilik / Pejabat Berwenang")},
        {QStringLiteral("Pemasok"), QStringLiteral("PIC Pemasok")}};
    for (qsizetype i = 0; i < signers.size(); ++i) {
        const QString index = QString::number(i);
        // Only the first signer, the preparer, is prefilled, with the signed-in user's cashier
        // name. The other names start empty, and every title starts from the list above.
        const QString name = i == 0 ? m_workspace.cashierName(m_workspace.data().signedInUserId) : QString();
        // Object names run from signatoryName0 to signatoryName3, matching the signatories' order
        // in PurchaseOrderEntries.
        FormField* signerName =
            field(signers.at(i).first + QStringLiteral(" — nama"), QStringLiteral("signatoryName") + index, name);
        FormField* signerTitle =
            field(QStringLiteral("Jabatan"), QStringLiteral("signatoryTitle") + index, signers.at(i).second);
        QBoxLayout* row = stackedOrRow(m_narrow);
        row->addWidget(signerName, 1);
        row->addWidget(signerTitle, 1);
        layout->addLayout(row);
        m_signatories.append(std::pair(signerName, signerTitle));
    }

    // Empty by default, meaning no limit was typed.
    m_approvalLimit = purchasingAmountField(QStringLiteral("Batas kewenangan (opsional)"),
                                            QStringLiteral("orderApprovalLimit"), QString());
    layout->addWidget(m_approvalLimit);
    layout->addWidget(purchasingLabel(QStringLiteral("PO ditolak bila total melampaui batas ini."), "muted"));
    m_showNames = new QCheckBox(
        tx(QStringLiteral("Tampilkan nama dan jabatan pada PDF"), QStringLiteral("Show name and role on PDF")));
    m_showNames->setObjectName(QStringLiteral("orderShowNames"));
    m_showNames->setChecked(true);
    layout->addWidget(m_showNames);
    return box;
}

QPushButton* PurchaseForm::dateButton(const QString& objectName, QDateTime* value)
{
    // The button shows the date as yyyy-MM-dd and is relabelled each time a date is picked.
    auto* button = new QPushButton(value->toString(QStringLiteral("yyyy-MM-dd")));
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setIcon(iconNamed(QStringLiteral("calendar_today"), theme::kPrimary));
    theme::setRole(button, "outlined");
    // The button and the pointer are captured, so both order dates share this one handler.
    connect(button, &QPushButton::clicked, this, [this, button, value] { pickDate(button, value); });
    return button;
}

void PurchaseForm::pickDate(QPushButton* button, QDateTime* value)
{
    const QDate today = localTime(m_workspace.clock().now()).date();
    // The picker's title is the text of the first QLabel under the button's parent, which is the
    // caption that captionedField adds. The current value is preselected.
    auto* picker = new DatePickerDialog(window(), button->parentWidget()->findChild<QLabel*>()->text(),
                                        QStringLiteral("purchaseDateDialog"), today, today.addDays(kLongestPickedDays),
                                        value->date());
    // The picker deletes itself whether it is accepted or cancelled.
    connect(picker, &QDialog::finished, picker, &QObject::deleteLater);
    connect(picker, &QDialog::accepted, this, [picker, button, value] {
        // Only the date changes; the time of day from the clock at opening is kept.
        value->setDate(picker->date());
        button->setText(value->toString(QStringLiteral("yyyy-MM-dd")));
    });
    // open() shows the picker window-modal and returns at once; the result arrives through
    // accepted.
    picker->open();
}

void PurchaseForm::addLine()
{
    if (!m_selected) {
        m_actions.notify(QStringLiteral("Pilih produk atau scan barcode terlebih dahulu"));
        return;
    }
    // PurchaseLines checks the typed quantity and cost. When it returns a notice, nothing is added
    // and the typed values stay for correction.
    if (const std::optional<QString> refusal = m_lines.add(*m_selected, m_quantity->text(), m_cost->text())) {
        m_actions.notify(*refusal);
        return;
    }
    redraw();
    focusScanAfterRedraw();
}

void PurchaseForm::addScanned(const Product& product)
{
    // A scan also makes the product the current selection and fills its name and cost, so the user
    // can add it again with other numbers.
    m_selected = product;
    m_productField->setText(product.name);
    m_lastScanned = product;
    m_cost->setText(QString::number(product.cost));
    // A refused scanned line is only reported. The card and the cleared scan field still follow.
    if (const std::optional<QString> refusal = m_lines.addScanned(product))
        m_actions.notify(*refusal);
    m_scan->clear();
    drawScannedCard();
    redraw();
    focusScanAfterRedraw();
}

void PurchaseForm::removeLine(qsizetype position)
{
    // The position is the index captured when the cards were drawn. Each removal redraws, so the
    // captured indices always match the current list.
    m_lines.remove(position);
    redraw();
}

void PurchaseForm::focusScanAfterRedraw()
{
    // Deferred to the event loop, so focus lands after the current handler finishes. With m_scan
    // as the context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_scan, [scan = m_scan] { scan->setFocus(); });
}

qint64 PurchaseForm::shownTotal() const
{
    if (!m_order)
        return m_lines.total();
    // An order's total combines the lines with the four typed amounts, passed in the fixed order
    // discount, tax, shipping, other cost.
    return purchaseOrderTotal(m_lines.total(), m_orderAmounts.at(0)->text(), m_orderAmounts.at(1)->text(),
                              m_orderAmounts.at(2)->text(), m_orderAmounts.at(3)->text());
}

void PurchaseForm::redraw()
{
    drawLines();
    m_total->setText(formatRupiah(shownTotal()));
    // Save needs a chosen supplier, at least one line and no save in progress.
    m_save->setEnabled(m_supplier.has_value() && !m_lines.isEmpty() && !m_saving);
}

void PurchaseForm::drawLines()
{
    // Every redraw rebuilds all the line cards from m_lines rather than updating them in place.
    clearLayout(m_lineList);
    if (m_lines.isEmpty()) {
        QLabel* empty = purchasingLabel(
            tx(QStringLiteral("Tambahkan barang yang dibeli"), QStringLiteral("Add purchased goods")), "muted");
        empty->setObjectName(QStringLiteral("purchaseLinesEmpty"));
        m_lineList->addWidget(empty);
        return;
    }
    for (qsizetype i = 0; i < m_lines.lines().size(); ++i) {
        const PurchaseDraft& line = m_lines.lines().at(i);
        auto* entry = new QFrame;
        entry->setObjectName(QStringLiteral("purchaseLine"));
        theme::setRole(entry, "card");
        auto* remove = new QPushButton;
        remove->setObjectName(QStringLiteral("purchaseLineRemove"));
        remove->setAutoDefault(false);
        remove->setFlat(true);
        remove->setIcon(iconNamed(QStringLiteral("delete"), theme::kError));
        remove->setToolTip(tx(QStringLiteral("Hapus"), QStringLiteral("Remove")));
        remove->setFixedSize(40, 40);
        // The index is captured by value; removeLine relies on the list being redrawn after every
        // change.
        connect(remove, &QPushButton::clicked, this, [this, i] { removeLine(i); });
        // For example, a line with quantity 2 and unit pcs reads as the quantity, the unit, then
        // the unit cost after the multiplication sign.
        const QString quantity = shortestDecimal(line.quantity) + QLatin1Char(' ') + line.product.unit +
                                 QStringLiteral(" × ") + formatRupiah(line.unitCost);
        QLabel* subtotal = purchasingLabel(formatRupiah(line.subtotal()));
        subtotal->setObjectName(QStringLiteral("purchaseLineSubtotal"));
        subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Narrow cards stack name, quantity and subtotal. Wide cards keep the subtotal and remove
        // button on one row, with the subtotal unwrapped.
        if (m_narrow) {
            auto* column = new QVBoxLayout(entry);
            column->addWidget(purchasingBoldLabel(line.product.name));
            column->addWidget(purchasingLabel(quantity, "muted"));
            auto* bottom = new QHBoxLayout;
            bottom->addWidget(subtotal, 1);
            bottom->addWidget(remove);
            column->addLayout(bottom);
        } else {
            auto* row = new QHBoxLayout(entry);
            auto* texts = new QVBoxLayout;
            texts->addWidget(purchasingLabel(line.product.name));
            texts->addWidget(purchasingLabel(quantity, "muted"));
            row->addLayout(texts, 1);
            subtotal->setWordWrap(false);
            row->addWidget(subtotal);
            row->addWidget(remove);
        }
        m_lineList->addWidget(entry);
    }
}

void PurchaseForm::drawScannedCard()
{
    // Rebuilding from m_lastScanned means the card always shows the latest scan; with no scan yet
    // it stays empty.
    clearLayout(m_scannedCard);
    if (!m_lastScanned)
        return;
    const Product& product = *m_lastScanned;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("purchaseScannedCard"));
    theme::setRole(card, "card");
    auto* row = new QHBoxLayout(card);
    row->addWidget(new ProductImage(product, kThumbnail), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(purchasingBoldLabel(product.name));
    texts->addWidget(purchasingLabel(QStringLiteral("Barcode: ") + product.barcode, "muted"));
    texts->addWidget(purchasingLabel(
        QStringLiteral("Stok saat ini: ") + shortestDecimal(product.stock) + QLatin1Char(' ') + product.unit, "muted"));
    QLabel* cost = purchasingBoldLabel(formatRupiah(product.cost));
    cost->setObjectName(QStringLiteral("purchaseScannedCost"));
    if (m_narrow) {
        texts->addWidget(cost);
        row->addLayout(texts, 1);
    } else {
        row->addLayout(texts, 1);
        cost->setWordWrap(false);
        row->addWidget(cost);
    }
    m_scannedCard->addWidget(card);
}

// Only valid for an order form with a chosen supplier. save checks for a supplier before saveOrder
// calls this.
PurchaseOrderEntries PurchaseForm::orderEntries() const
{
    PurchaseOrderEntries entries;
    entries.supplier = *m_supplier;
    entries.lines = m_lines.lines();
    entries.discount = m_orderAmounts.at(0)->text();
    entries.tax = m_orderAmounts.at(1)->text();
    entries.shipping = m_orderAmounts.at(2)->text();
    entries.otherCost = m_orderAmounts.at(3)->text();
    entries.paymentTerms = m_paymentTerms->text();
    entries.terms = m_terms->text();
    entries.expectedArrival = m_expectedArrival;
    entries.dueDate = m_dueDate;
    for (const auto& [name, title] : m_signatories)
        entries.signatories.append(PurchaseOrderSignatory{name->text(), title->text()});
    entries.approvalLimit = m_approvalLimit->text();
    entries.showSignatoryNames = m_showNames->isChecked();
    entries.note = m_note->text();
    return entries;
}

QCoro::Task<> PurchaseForm::scanIncomingProduct(QPointer<PurchaseForm> form, QString barcode)
{
    // Surrounding spaces from a scanner or from typing are dropped. An empty code, or a lookup
    // already running, does nothing.
    const QString code = barcode.trimmed();
    if (code.isEmpty() || form->m_lookingUp)
        co_return;
    form->m_lookingUp = true;
    // The references are taken before any await, because the form may be destroyed while waiting.
    Workspace& workspace = form->m_workspace;
    ShellActions& actions = form->m_actions;
    const QPointer<Workspace> alive(&workspace);
    std::optional<Product> product;
    QString failure;
    try {
        ProductStore products(workspace.database());
        auto reading = products.productByBarcode(code);
        product = co_await std::move(reading);
        // The hook is a member of the form, so it is asked only when the database had no match and
        // the form still exists.
        if (!product && form) {
            auto lookingUp = form->m_hooks.lookUpBarcode(code);
            product = co_await std::move(lookingUp);
        }
    } catch (const std::exception& error) {
        // A thrown error becomes a notice instead of ending the action.
        failure = userNotice(errorText(error));
    }
    // Nothing more is done if the form or the workspace is gone. Otherwise the flag is cleared on
    // success, on no match and on failure alike.
    if (!form || !alive)
        co_return;
    form->m_lookingUp = false;
    if (!failure.isEmpty())
        actions.notify(failure);
    else if (product)
        form->addScanned(*product);
}

QCoro::Task<> PurchaseForm::save(QPointer<PurchaseForm> form)
{
    // Repeats redraw's rules, so a click that arrives while a save runs, or before a supplier and
    // a line exist, is ignored.
    if (!form || form->m_saving || !form->m_supplier || form->m_lines.isEmpty())
        co_return;
    form->m_saving = true;
    // This redraw disables Save for as long as the chosen path is awaited.
    form->redraw();
    auto saving = form->m_order ? saveOrder(form) : saveDirectPurchase(form);
    co_await std::move(saving);
    if (!form)
        co_return;
    // Cleared only if the form survived, which it does when saving failed and the dialog stayed
    // open.
    form->m_saving = false;
    form->redraw();
}

QCoro::Task<> PurchaseForm::saveDirectPurchase(QPointer<PurchaseForm> form)
{
    // The amount paid is checked against the lines' total. A refusal is a notice and every entry
    // stays.
    const std::optional<DirectPurchaseSettlement> settlement =
        settleDirectPurchase(form->m_lines.total(), form->m_paid->text());
    if (!settlement) {
        form->m_actions.notify(paidAmountRefusal());
        co_return;
    }
    Workspace& workspace = form->m_workspace;
    ShellActions& actions = form->m_actions;
    const WorkspaceData& data = workspace.data();
    // The purchase records the supplier, the active branch, the clock's now and the note text.
    const Purchase purchase = directPurchase(*settlement, form->m_supplier->id, data.activeBranchId,
                                             workspace.clock().now(), form->m_note->text());
    QString failure;
    try {
        PurchaseStore purchases(workspace.database());
        // The lines are stored with the signed-in user's id.
        auto storing = purchases.savePurchase(data.signedInUserId, purchaseLineRows(form->m_lines.lines()), purchase);
        co_await std::move(storing);
    } catch (const std::exception& error) {
        failure = userNotice(errorText(error));
    }
    if (!form)
        co_return;
    // On failure the notice is shown and the dialog stays open with every entry kept.
    if (!failure.isEmpty()) {
        actions.notify(failure);
        co_return;
    }
    // Closing with kConfirmed tells runPurchaseDialog to reload the workspace and confirm the
    // purchase.
    form->m_dialog.done(purchase_buttons::kConfirmed);
}

QCoro::Task<> PurchaseForm::saveOrder(QPointer<PurchaseForm> form)
{
    // The hook does its own checks and notices. The dialog closes only when it reports the order
    // as saved.
    auto saving = form->m_hooks.saveOrder(form->orderEntries());
    const bool saved = co_await std::move(saving);
    if (form && saved)
        form->m_dialog.done(purchase_buttons::kConfirmed);
}

// Who may open the dialog and whether it has what it needs; the notice that ends the call, or nothing.
std::optional<QString> openingRefusal(Workspace& workspace, ShellActions& actions, PurchaseDialogUse use)
{
    const bool order = use == PurchaseDialogUse::PurchaseOrder;
    // Both uses require the right to create products, and an order also requires the right to
    // manage operations. Rights are checked first, so a user without them is never sent to the
    // suppliers page.
    if (!workspace.canCreateProducts() || (order && !workspace.canManageOperations())) {
        return order ? QStringLiteral("Pembuatan purchase order memerlukan hak Supervisor atau Pemilik.")
                     : QStringLiteral("Peran ini tidak memiliki akses untuk mencatat pembelian.");
    }
    if (workspace.data().supplierList.isEmpty()) {
        // With no suppliers, the suppliers page opens and the dialog is not shown.
        actions.openPage(kSuppliersPageNumber);
        return QStringLiteral("Tambahkan pemasok terlebih dahulu");
    }
    if (workspace.data().productList.isEmpty())
        return QStringLiteral("Tambahkan produk terlebih dahulu");
    return std::nullopt;
}

PurchaseDialogHooks withDefaults(PurchaseDialogHooks hooks, Workspace& workspace, ShellActions& actions,
                                 QWidget* anchor)
{
    // Only empty hooks are filled, so callers can replace either one alone. The default lookup
    // captures the workspace and actions by reference.
    if (!hooks.lookUpBarcode)
        hooks.lookUpBarcode = [&workspace, &actions](QString barcode) {
            return productFromBarcode(workspace, actions, std::move(barcode));
        };
    if (!hooks.saveOrder)
        hooks.saveOrder = [context = SellingContext{&workspace, &actions, anchor}](PurchaseOrderEntries entries) {
            return savePurchaseOrder(context, std::move(entries));
        };
    return hooks;
}

}  // namespace

QCoro::Task<> runPurchaseDialog(Workspace& workspace, ShellActions& actions, QWidget* anchor, PurchaseDialogUse use,
                                PurchaseDialogHooks hooks)
{
    if (const std::optional<QString> refusal = openingRefusal(workspace, actions, use)) {
        actions.notify(*refusal);
        co_return;
    }
    // The dialog is parented to the anchor's window. That window's size at opening decides both
    // the narrow layout and the scroll height.
    QWidget* window = anchor->window();
    const bool order = use == PurchaseDialogUse::PurchaseOrder;
    // DialogHolder keeps the dialog for the rest of this coroutine.
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(window, order ? QStringLiteral("Purchase Order Baru") : QStringLiteral("Pembelian Baru"),
                          QStringLiteral("purchaseDialog"), kPurchaseDialogContentWidth));
    auto* form =
        new PurchaseForm(workspace, actions, *dialog, use, withDefaults(std::move(hooks), workspace, actions, anchor),
                         window->width() < kNarrowWidth);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("purchaseScroll"));
    // The vertical scroll bar always shows, so the content width stays the same whether or not the
    // lines overflow.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(form);
    // The content gets the window height minus the chrome, but never less than 240. A 700-pixel
    // window gives 500; a 400-pixel window would give 200 and is raised to 240.
    scroll->setFixedHeight(std::max(kLeastContentHeight, window->height() - kDialogChrome));
    dialog->content()->addWidget(scroll);

    // Guards the workspace across the awaits below, since it may be destroyed while the dialog is
    // open.
    const QPointer<Workspace> alive(&workspace);
    auto running = runSellingDialog(dialog.data());
    const int code = co_await std::move(running);
    // Cancelled dialogs and saved orders stop here. Only a confirmed direct purchase leads to the
    // reload and notice.
    if (code != purchase_buttons::kConfirmed || !alive || order)
        co_return;
    // The notice follows the reload and is shown only if the workspace still exists.
    auto reloading = actions.reload();
    co_await std::move(reloading);
    if (alive)
        actions.notify(QStringLiteral("Pembelian tersimpan · stok otomatis bertambah"));
}

}  // namespace tessaly
