/*
 * Builds the closing report dialog and the rules for what it shows. Each figure is looked up in
 * the closing row first and in its snapshot second, and the results form a fixed list of labelled
 * figures. The header lines, the late-change notice and the figures are stacked in a scrolling
 * column under a monthly or daily title. The snapshot helpers accept a JSON object or JSON text
 * and fall back to an empty object. runClosingReportDialog opens the dialog without blocking,
 * awaits its finished signal and reports whether the print button closed it.
 */
#include "pages/financial/closing_report_dialog.h"

#include "core/app_error.h"
#include "domain/json_reading.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace tessaly {

namespace {

// Width handed to fitCardToBody to set the scroll area's fixed width.
constexpr int kClosingReportWidth = 520;

// The figure under the key: the row's, else the snapshot's; null when neither has it.
const Json& closingFigure(const Json& row, const Json& snapshot, const char* key, const char* snapshotKey = nullptr)
{
    // The row wins whenever its member is non-null, even when it is 0. snapshotKey lets the
    // snapshot hold the same figure under another name.
    const Json& own = jsonMember(row, key);
    return own.is_null() ? jsonMember(snapshot, snapshotKey ? snapshotKey : key) : own;
}

const Json& closingFigureOf(const Json& row, const Json& snapshot, const char* key, const char* second)
{
    // Both names are tried, each first in the row and then in the snapshot. For "tax"/"taxes" the
    // order is row.tax, snapshot.tax, row.taxes, snapshot.taxes.
    const Json& first = closingFigure(row, snapshot, key);
    return first.is_null() ? closingFigure(row, snapshot, second) : first;
}

QString plainFigure(const Json& value)
{
    // A count found nowhere reads "0" rather than empty; money figures go through money() instead.
    return value.is_null() ? QStringLiteral("0") : jsonText(value);
}

QLabel* closingReportLabel(const QString& text, const QString& objectName = {})
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Selectable so a header line or notice can be copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QFrame* closingReportDivider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #D5DBE5;"));
    return line;
}

// `_closingDetail`: the label taking the free width, the value at the right, 3 above and below.
QWidget* closingDetail(const ClosingReportFigure& figure)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("closingDetail"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 3, 0, 3);
    row->addWidget(new QLabel(figure.label), 1);
    auto* value = new QLabel(figure.value);
    value->setObjectName(QStringLiteral("closingDetailValue"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    return line;
}

class ClosingReportDialog final : public BackdropDialog {
public:
    // Only a period_type of exactly "MONTHLY" gets the monthly title; any other or missing value
    // is titled as a daily closing.
    ClosingReportDialog(QWidget* window, const Json& row, const Json& snapshot, const QString& pageBranchId,
                        const QString& languageCode)
        : BackdropDialog(window, jsonMemberText(row, "period_type") == QLatin1String("MONTHLY")
                                     ? QStringLiteral("Laporan Tutup Bulanan")
                                     : QStringLiteral("Laporan Tutup Harian"))
    {
        setObjectName(QStringLiteral("closingReportDialog"));
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("closingReportClose"), QStringLiteral("closingReportPrint"));
        buttons.cancel->setText(financeLabel(QStringLiteral("Tutup"), languageCode));
        buttons.main->setText(financeLabel(QStringLiteral("Cetak"), languageCode));
        buttons.main->setIcon(iconNamed(QStringLiteral("print"), Qt::white));
        // Only the print button is wired to accept here, and accept is what runClosingReportDialog
        // turns into true.
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);

        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, theme::kGrid, 0);
        column->setSpacing(2);
        for (const QString& line : closingReportHeader(row, pageBranchId))
            column->addWidget(closingReportLabel(line, QStringLiteral("closingReportHeader")));
        const QString adjustment = closingAdjustmentNotice(row);
        if (!adjustment.isEmpty()) {
            // mid(1) drops the leading line break that closingAdjustmentNotice puts before its
            // text.
            QLabel* notice = closingReportLabel(adjustment.mid(1), QStringLiteral("closingReportNotice"));
            notice->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kError.name()));
            column->addWidget(notice);
        }
        column->addSpacing(theme::kGrid);
        column->addWidget(closingReportDivider());
        const QList<ClosingReportFigure> figures = closingReportFigures(row, snapshot);
        for (qsizetype i = 0; i < figures.size(); ++i) {
            column->addWidget(closingDetail(figures.at(i)));
            // A divider after "Biaya" separates the sales and profit figures from the cash figures
            // that follow.
            if (figures.at(i).label == QLatin1String("Biaya"))
                column->addWidget(closingReportDivider());
        }
        column->addStretch();

        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("closingReportScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(body);
        scroll->setFixedWidth(fitCardToBody(kClosingReportWidth));
        // The scroll area starts at the body's natural height but never asks for more than 420; a
        // taller body scrolls.
        scroll->setMinimumHeight(std::min(body->sizeHint().height(), 420));
        setBody(scroll);
        // Focus on the print button, so Enter prints.
        buttons.main->setFocus();
    }
};

}  // namespace

QString closingAdjustmentNotice(const Json& row)
{
    // Counts of returns and voids recorded after the closing was made.
    const qint64 returns = numValue(jsonMember(row, "late_return_count"));
    const qint64 voids = numValue(jsonMember(row, "late_void_count"));
    // The empty string when nothing changed lets callers test isEmpty and show no notice.
    if (returns == 0 && voids == 0)
        return {};
    // Example: 2 late returns refunding 15000 and 1 void give "\nPerubahan setelah tutup: 2 retur
    // (<money of 15000>), 1 pembatalan. …". The leading newline lets the text be appended under
    // another line.
    return QStringLiteral(
               "\nPerubahan setelah tutup: %1 retur (%2), %3 pembatalan. Angka dokumen ini tetap seperti saat "
               "disahkan; lihat laporan terkini untuk nilai terbaru.")
        .arg(QString::number(returns), money(jsonMember(row, "late_refund_amount")), QString::number(voids));
}

bool closingRowCarriesSnapshot(const Json& row)
{
    // Only presence is checked here, not whether the value decodes to an object.
    return !jsonMember(row, "snapshot").is_null() || !jsonMember(row, "snapshot_json").is_null();
}

Json closingSnapshotFromText(const QString& text)
{
    // A parse error and valid JSON that is not an object, such as an array or a number, both end
    // as an empty object.
    try {
        Json snapshot = parseJson(text);
        if (snapshot.is_object())
            return snapshot;
    } catch (const FormatError&) {
    }
    return Json::object();
}

Json closingRowSnapshot(const Json& row)
{
    const Json& own = jsonMember(row, "snapshot");
    // snapshot takes precedence; snapshot_json is read only when snapshot is null.
    const Json& value = own.is_null() ? jsonMember(row, "snapshot_json") : own;
    if (value.is_object())
        return value;
    // A stored object is used as it is, a string is decoded as JSON text, and anything else gives
    // an empty object.
    return value.is_string() ? closingSnapshotFromText(jsonText(value)) : Json::object();
}

QList<ClosingReportFigure> closingReportFigures(const Json& row, const Json& snapshot)
{
    const Json& revenue = closingFigure(row, snapshot, "revenue");
    // The row calls this figure hpp, while the snapshot calls it cost_of_goods.
    const Json& hpp = jsonMember(row, "hpp").is_null() ? jsonMember(snapshot, "cost_of_goods") : jsonMember(row, "hpp");
    const Json& grossProfit = closingFigure(row, snapshot, "gross_profit");
    return {
        {QStringLiteral("Transaksi"), plainFigure(closingFigureOf(row, snapshot, "transaction_count", "transactions"))},
        {QStringLiteral("Qty barang"), plainFigure(closingFigure(row, snapshot, "quantity"))},
        {QStringLiteral("Omzet"), money(revenue)},
        {QStringLiteral("Diskon"), money(closingFigureOf(row, snapshot, "discount", "discounts"))},
        {QStringLiteral("Retur"), money(closingFigure(row, snapshot, "returns"))},
        {QStringLiteral("Pajak"), money(closingFigureOf(row, snapshot, "tax", "taxes"))},
        {QStringLiteral("HPP"), money(hpp)},
        {QStringLiteral("Laba kotor"),
         grossProfit.is_null() ? money(Json(numValue(revenue) - numValue(hpp))) : money(grossProfit)},
        {QStringLiteral("Biaya"), money(closingFigure(row, snapshot, "expenses"))},
        {QStringLiteral("Kas seharusnya"), money(closingFigure(row, snapshot, "expected_cash"))},
        {QStringLiteral("Kas fisik"),
         money(jsonMember(row, "counted_cash").is_null() ? jsonMember(snapshot, "physical_cash")
                                                         : jsonMember(row, "counted_cash"))},
        {QStringLiteral("Selisih kas"),
         money(jsonMember(row, "difference").is_null() ? jsonMember(snapshot, "cash_variance")
                                                       : jsonMember(row, "difference"))},
    };
}

QStringList closingReportHeader(const Json& row, const QString& pageBranchId)
{
    // Document number first, then the row's id; "-" only when both are empty.
    QString document = jsonMemberText(row, "document_number");
    if (document.isEmpty())
        document = jsonMemberText(row, "id");
    // A row without branch_id is shown under the page's branch.
    const QString branch = jsonMemberText(row, "branch_id");
    return {
        QStringLiteral("Dokumen: ") + (document.isEmpty() ? QStringLiteral("-") : document),
        QStringLiteral("Cabang: ") + (branch.isEmpty() ? pageBranchId : branch),
        QStringLiteral("Periode: %1 s.d. %2")
            .arg(jsonMemberText(row, "period_start"), jsonMemberText(row, "period_end")),
        QStringLiteral("Status: ") + FinancialManagementPage::closingStatus(row),
    };
}

QCoro::Task<bool> runClosingReportDialog(QWidget* window, Json row, Json snapshot, QString pageBranchId,
                                         QString languageCode)
{
    // The dialog is heap-allocated so it outlives this coroutine's suspension. open() shows it
    // window-modal without a nested event loop.
    auto* dialog = new ClosingReportDialog(window, row, snapshot, pageBranchId, languageCode);
    dialog->open();
    // Subscribes to finished right after open and before suspending, so the close is not missed.
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // deleteLater frees the dialog only after the signal's emission has returned.
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly
