/*
 * Builds the return dialog for one sale. Each sale line gets a row with its name, its available
 * quantity and a return quantity field. Below the lines come the error label, the refund preview,
 * the reason field and the refund method choice, all in a SellingDialog. Every quantity edit hides
 * the error and recomputes the refund through the caller's RefundOf. "Record Return" runs check()
 * before the dialog ends with kRecord. The caller then reads chosenItem, chosenQuantity, reason
 * and refundMethod, which re-read the fields rather than storing a result.
 */
#include "pages/selling/sale_return_dialog.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "data/documents/receipt_service.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"
#include "domain/sale_return_refund.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// Kept narrow because the field only holds a short number; the line label beside it takes the rest
// of the row and wraps.
constexpr int kQuantityWidth = 90;
// Shared by the line labels and the method combo so that they line up with the FormField inputs.
constexpr int kFieldHeight = 40;
// The messages and the helper text spell out 5, so they must change together with this value.
constexpr int kReturnMinimumReasonLength = 5;

// What can still be returned: for example 10 sold with 3 already returned gives 7.
double availableOf(const Json& item)
{
    return saleLineSoldQuantity(item) - saleLineReturnedQuantity(item);
}

// Used both for the line label and for the over-quantity error. A line without a unit gives the
// number followed by a trailing space.
QString availableText(const Json& item)
{
    return shortestDecimal(availableOf(item)) + QLatin1Char(' ') + jsonTextOrEmpty(jsonMember(item, "unit"));
}

// The sale's lines with their quantity fields: they scroll only when the window is too short to show them whole.
class LinesScrollArea final : public QScrollArea {
public:
    explicit LinesScrollArea(QWidget* column)
    {
        setObjectName(QStringLiteral("returnScroll"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The lines stand on the card itself.
        setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#returnLines "
                           "{ background: transparent; }"));
        viewport()->setAutoFillBackground(false);
        column->setObjectName(QStringLiteral("returnLines"));
        setWidget(column);
    }

    QSize sizeHint() const override
    {
        const QWidget* column = widget();
        // Asks the column for its height at the scroll area's current width, so wrapped labels are
        // counted. When the column has no height-for-width it falls back to its own height hint.
        const int height = column->hasHeightForWidth() ? column->heightForWidth(width()) : -1;
        return {column->sizeHint().width(), height >= 0 ? height : column->sizeHint().height()};
    }

    // A list shorter than 160 never shrinks below its own height. A longer one may shrink to 160
    // and scroll. The width of 0 never forces the dialog wider.
    QSize minimumSizeHint() const override { return {0, std::min(kShortestHeight, sizeHint().height())}; }

private:
    static constexpr int kShortestHeight = 160;
};

// Falls back to the product id when the line has no name, so the label is never just the
// availability.
QString nameOf(const Json& item)
{
    const QString name = jsonTextOrEmpty(jsonMember(item, "name"));
    return name.isEmpty() ? jsonTextOrEmpty(jsonMember(item, "product_id")) : name;
}

}  // namespace

// Only the first 8 characters of the sale id go into the title. The items are held by reference,
// not copied.
SaleReturnDialog::SaleReturnDialog(QWidget* window, const QString& saleId, const Json& items, RefundOf refundOf)
    : m_dialog(new SellingDialog(window, tx(QStringLiteral("Retur · "), QStringLiteral("Return · ")) + saleId.left(8),
                                 QStringLiteral("returnDialog"), kWidth)),
      m_items(items),
      m_refundOf(std::move(refundOf))
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid);
    // Builds one row per item in order, so m_quantities index i belongs to m_items index i.
    // chosenIndexes and the chosen accessors rely on this.
    for (const Json& item : m_items) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(nameOf(item) + tx(QStringLiteral(" · tersedia "), QStringLiteral(" · available ")) +
                                 availableText(item));
        label->setWordWrap(true);
        // Level with the field under its caption.
        label->setMinimumHeight(kFieldHeight);
        row->addWidget(label, 1, Qt::AlignBottom);
        FieldOptions options;
        options.number = true;
        options.decimal = true;
        // Runs on every edit of any quantity, so the error from the last failed check disappears
        // and the preview follows the typing.
        options.onChanged = [this](const QString&) {
            m_error->hide();
            showRefund();
        };
        auto* quantity = new FormField(tx(QStringLiteral("Retur"), QStringLiteral("Return")), std::move(options));
        quantity->setObjectName(QStringLiteral("returnQuantity"));
        quantity->setFixedWidth(kQuantityWidth);
        // Every field starts at 0, so at first no line is chosen and the refund reads "-".
        quantity->setText(QStringLiteral("0"));
        row->addWidget(quantity);
        layout->addLayout(row);
        m_quantities.append(quantity);
    }
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("returnError"));
    m_error->setWordWrap(true);
    theme::setRole(m_error, "error");
    m_error->hide();
    m_dialog->content()->addWidget(new LinesScrollArea(column));
    m_dialog->content()->addWidget(m_error);
    // Under the lines and outside their scrolling, so that it shows however many lines the sale has.
    m_refund = new QLabel;
    m_refund->setObjectName(QStringLiteral("returnRefund"));
    theme::setRole(m_refund, "title");
    m_dialog->content()->addWidget(m_refund);

    FieldOptions reasonOptions;
    reasonOptions.maxLines = 2;
    m_reason = new FormField(tx(QStringLiteral("Alasan retur *"), QStringLiteral("Return reason *")),
                             std::move(reasonOptions));
    m_reason->setObjectName(QStringLiteral("returnReason"));
    m_dialog->content()->addWidget(m_reason);
    auto* helper = new QLabel(tx(QStringLiteral("Minimal 5 karakter"), QStringLiteral("At least 5 characters")));
    theme::setRole(helper, "note");
    m_dialog->content()->addWidget(helper);

    m_dialog->content()->addWidget(
        new QLabel(tx(QStringLiteral("Metode pengembalian dana"), QStringLiteral("Refund method"))));
    m_method = new QComboBox;
    m_method->setObjectName(QStringLiteral("returnMethod"));
    m_method->setMinimumHeight(kFieldHeight);
    m_method->addItem(tx(QStringLiteral("Tunai"), QStringLiteral("Cash")), QStringLiteral("TUNAI"));
    m_method->addItem(QStringLiteral("QRIS"), QStringLiteral("QRIS"));
    m_method->addItem(tx(QStringLiteral("Kartu"), QStringLiteral("Cards")), QStringLiteral("KARTU"));
    m_method->addItem(QStringLiteral("Transfer"), QStringLiteral("TRANSFER"));
    m_dialog->content()->addWidget(m_method);

    // Cancel ends with 0, the same code as Escape or a press outside, so the caller treats all
    // three alike.
    m_dialog->addAction(QStringLiteral("returnCancel"), tx(QStringLiteral("Batal"), QStringLiteral("Cancel")), 0);
    m_dialog->addAction(QStringLiteral("returnRecord"),
                        tx(QStringLiteral("Catat Retur"), QStringLiteral("Record Return")), kRecord, true,
                        [this] { return check(); });
    showRefund();
    // The cashier types the quantity of the first line at once, replacing its 0.
    m_quantities.first()->setFocus();
    m_quantities.first()->findChild<QLineEdit*>()->selectAll();
}

// deleteLater defers the deletion to the event loop, so the dialog is not destroyed while it is
// still delivering its own signals.
SaleReturnDialog::~SaleReturnDialog()
{
    m_dialog->deleteLater();
}

// Trims the text and reads a comma as the decimal point, so " 1,5 " gives 1.5. An empty field,
// "abc" or a non-finite value gives nothing. Negative numbers pass here; chosenIndexes leaves them
// out.
std::optional<double> SaleReturnDialog::readQuantity(const QString& text)
{
    QString normalized = text.trimmed();
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Blank, zero, negative and unreadable fields are not chosen. Two fields above 0 give two indexes,
// which check rejects.
QList<int> SaleReturnDialog::chosenIndexes() const
{
    QList<int> chosen;
    for (int i = 0; i < m_quantities.size(); ++i) {
        const std::optional<double> quantity = readQuantity(m_quantities.at(i)->text());
        if (quantity && *quantity > 0)
            chosen.append(i);
    }
    return chosen;
}

// Meaningful only after check has passed, when exactly one index is chosen.
const Json& SaleReturnDialog::chosenItem() const
{
    return m_items.at(std::size_t(chosenIndexes().first()));
}

double SaleReturnDialog::chosenQuantity() const
{
    return *readQuantity(m_quantities.at(chosenIndexes().first())->text());
}

QString SaleReturnDialog::reason() const
{
    return m_reason->text().trimmed();
}

QString SaleReturnDialog::refundMethod() const
{
    return m_method->currentData().toString();
}

// Applies the rules in order and shows only the first one that fails. Two lines with 1 each fail
// the single-line rule. Returning 8 of 7 available gives "The return quantity may not exceed 7 …".
// A reason typed as " bad " is trimmed to 3 characters and fails.
bool SaleReturnDialog::check()
{
    const QList<int> chosen = chosenIndexes();
    QString error;
    if (chosen.size() != 1) {
        error = tx(QStringLiteral("Pilih satu barang dengan jumlah retur lebih dari 0."),
                   QStringLiteral("Choose one item with a return quantity above 0."));
    } else {
        const Json& item = m_items.at(std::size_t(chosen.first()));
        if (!saleReturnQuantityWithinAvailable(chosenQuantity(), availableOf(item)))
            error = tx(QStringLiteral("Jumlah retur tidak boleh melebihi "),
                       QStringLiteral("The return quantity may not exceed ")) +
                    availableText(item) + QLatin1Char('.');
        else if (reason().size() < kReturnMinimumReasonLength)
            error = tx(QStringLiteral("Alasan retur minimal 5 karakter."),
                       QStringLiteral("The return reason needs at least 5 characters."));
    }
    // Showing the label only when there is a message keeps an empty error from taking space in the
    // dialog.
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    return error.isEmpty();
}

// Asks RefundOf only when exactly one line is chosen. When no line or several are chosen, or the
// rule refuses the quantity, it shows "-" instead of an amount.
void SaleReturnDialog::showRefund()
{
    const QList<int> chosen = chosenIndexes();
    std::optional<qint64> refund;
    if (chosen.size() == 1)
        refund = m_refundOf(m_items.at(std::size_t(chosen.first())), chosenQuantity());
    m_refund->setText(tx(QStringLiteral("Dana dikembalikan: "), QStringLiteral("Refund: ")) +
                      (refund ? ReceiptService::money(*refund) : QStringLiteral("-")));
}

}  // namespace tessaly
