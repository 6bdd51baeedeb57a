/*
 * A card for the central server's sales, drawn entirely from the workspace's data. The button
 * starts loadServerReports. refresh reads the loading flag, the error and the rows from the
 * workspace data and shows or hides each part. It rebuilds the summary and the preview only when
 * the row list is a different one. The preview holds at most kPreviewRows rows with the time,
 * branch, terminal and net total. retranslate sets the button and column texts again whenever the
 * language changes.
 */
#include "pages/reports/central_report_card.h"

#include "core/async.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "domain/sale_history_merge.h"
#include "domain/sale_history_rules.h"
#include "pages/reports/report_filters.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

QString centralPreviewCellText(const Json& row, const char* key)
{
    const QString text = jsonMemberText(row, key);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

// Example: "YYYY-MM-DDTHH:MM:SS.fff+offset" becomes "YYYY-MM-DD HH:MM:SS". Only the first 'T' is
// replaced, and left(19) drops any fractions and offset.
QString centralPreviewTime(const Json& value)
{
    const QString local = localCentralSaleTime(value);
    if (local.isEmpty())
        return QStringLiteral("-");
    QString shown = local;
    const qsizetype separator = shown.indexOf(QLatin1Char('T'));
    if (separator >= 0)
        shown[separator] = QLatin1Char(' ');
    return shown.left(19);
}

CentralReportCard::CentralReportCard(Workspace& workspace, QWidget* parent)
    : QFrame(parent),
      m_workspace(workspace),
      m_load(new QPushButton),
      m_error(new QLabel),
      m_summary(new QLabel),
      m_previewNote(new QLabel(QStringLiteral(
          "Pratinjau 20 transaksi terbaru. Gunakan riwayat dan filter laporan untuk melihat semuanya."))),
      m_preview(new QTableWidget),
      m_empty(new QLabel(QStringLiteral(
          "Belum ada transaksi pada server untuk perusahaan ini.\nJika transaksi ada di perangkat lain, pastikan "
          "kedua perangkat terhubung ke perusahaan yang sama di server.")))
{
    setObjectName(QStringLiteral("centralReportCard"));
    theme::setRole(this, "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(iconLabel(QStringLiteral("cloud"), theme::kPrimary, 24));
    auto* title = new QLabel(QStringLiteral("Laporan Server Pusat"));
    theme::setRole(title, "title");
    titleRow->addWidget(title, 1);
    m_load->setObjectName(QStringLiteral("centralReportLoad"));
    theme::setRole(m_load, "tonal");
    m_load->setMinimumHeight(theme::kButtonHeight);
    connect(m_load, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("load the central reports"), m_workspace.loadServerReports()); });
    titleRow->addWidget(m_load);
    layout->addLayout(titleRow);

    auto* line =
        new QLabel(QStringLiteral("Untuk pemilik: menampilkan transaksi yang sudah disinkronkan oleh "
                                  "seluruh kasir."));
    line->setWordWrap(true);
    theme::setRole(line, "muted");
    layout->addWidget(line);

    m_error->setObjectName(QStringLiteral("centralReportError"));
    m_error->setWordWrap(true);
    theme::setRole(m_error, "error");
    m_summary->setObjectName(QStringLiteral("centralReportSummary"));
    m_summary->setWordWrap(true);
    m_previewNote->setObjectName(QStringLiteral("centralReportPreviewNote"));
    m_previewNote->setWordWrap(true);
    theme::setRole(m_previewNote, "note");
    m_empty->setObjectName(QStringLiteral("centralReportEmpty"));
    m_empty->setWordWrap(true);
    theme::setRole(m_empty, "muted");

    m_preview->setObjectName(QStringLiteral("centralReportPreview"));
    m_preview->setColumnCount(4);
    m_preview->verticalHeader()->hide();
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionMode(QAbstractItemView::NoSelection);
    m_preview->setFocusPolicy(Qt::NoFocus);
    m_preview->setTabKeyNavigation(false);
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_preview->horizontalHeader()->setStretchLastSection(true);

    for (QWidget* part : QList<QWidget*>{m_error, m_summary, m_previewNote, m_preview, m_empty})
        layout->addWidget(part);
    // Texts are set before the first refresh, so the card starts filled from the current data.
    retranslate();
    refresh();
}

void CentralReportCard::refresh()
{
    const WorkspaceData& data = m_workspace.data();
    const bool loading = data.loadingCentralReports;
    // The button stays disabled while a load runs, so loads are not started twice.
    m_load->setEnabled(!loading);
    m_load->setIcon(iconNamed(loading ? QStringLiteral("hourglass_top") : QStringLiteral("download"), theme::kPrimary));

    m_error->setText(data.centralReportError);
    m_error->setVisible(!data.centralReportError.isEmpty());

    const QList<Json>& rows = data.serverHistoryRows;
    const bool hasRows = !rows.isEmpty();
    m_summary->setVisible(hasRows);
    // The note appears only when rows were cut, that is, with more than kPreviewRows rows.
    m_previewNote->setVisible(rows.size() > kPreviewRows);
    m_preview->setVisible(hasRows);
    // "No transactions" shows only after a finished load that returned no rows and no error.
    m_empty->setVisible(!hasRows && data.centralReportsLoaded && data.centralReportError.isEmpty());
    // Qt's implicit sharing makes an unchanged list share its data with m_shownRows, so the
    // rebuild is skipped. Any new or modified list has its own data and is rebuilt.
    if (!hasRows || rows.isSharedWith(m_shownRows))
        return;
    m_shownRows = rows;
    qint64 revenue = 0;
    for (const Json& row : rows) {
        // Voided sales are counted in the number of transactions but left out of the net revenue.
        if (jsonMember(row, "status") != "VOIDED")
            revenue += saleNetTotal(row);
    }
    m_summary->setText(QString::number(rows.size()) + QStringLiteral(" transaksi dari server · omzet bersih ") +
                       formatRupiah(revenue));
    fillPreview(rows);
}

void CentralReportCard::fillPreview(const QList<Json>& rows)
{
    // For example, 35 rows with a kPreviewRows of 20 give 20 table rows, taken from the front of
    // the list.
    const int shown = int(std::min<qsizetype>(rows.size(), kPreviewRows));
    m_preview->setRowCount(shown);
    for (int index = 0; index < shown; ++index) {
        const Json& row = rows.at(index);
        const QStringList cells{centralPreviewTime(jsonMember(row, "occurred_at")),
                                centralPreviewCellText(row, "branch_id"), centralPreviewCellText(row, "terminal_id"),
                                formatRupiah(saleNetTotal(row))};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // The fourth column, the total, is right-aligned like the other amounts.
            if (column == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_preview->setItem(index, column, item);
        }
    }
    m_preview->resizeColumnsToContents();
    // The vertical scroll bar is off, so the height must fit every row. It is the header, plus one
    // default section per row, plus both frames, plus 16 spare pixels. With 3 rows, a 30 px
    // header, 30 px sections and a 1 px frame, that is 30 + 90 + 2 + 16 = 138.
    m_preview->setFixedHeight(m_preview->horizontalHeader()->sizeHint().height() +
                              shown * m_preview->verticalHeader()->defaultSectionSize() + 2 * m_preview->frameWidth() +
                              16);
}

void CentralReportCard::retranslate()
{
    // "Terminal" and "Total" are the same in both languages, so they bypass reportText.
    m_load->setText(reportText(QStringLiteral("Muat dari Server"), QStringLiteral("Load from Server")));
    m_preview->setHorizontalHeaderLabels({reportText(QStringLiteral("Waktu"), QStringLiteral("Time")),
                                          reportText(QStringLiteral("Cabang"), QStringLiteral("Branch")),
                                          QStringLiteral("Terminal"), QStringLiteral("Total")});
}

void CentralReportCard::changeEvent(QEvent* event)
{
    // Handled before the base class, so the texts follow a language change as soon as it arrives.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

}  // namespace tessaly

#include "moc_central_report_card.cpp"
