/*
 * Shows the result of an import check in a modal card before anything is stored, and reports
 * whether the user confirmed it. ProblemModel exposes the refused rows as a flat list for a
 * QListView. ImportPreviewDialog builds the summary, the optional problem list and the buttons
 * from one ImportCheck. runImportPreview opens the dialog, waits for its finished signal and
 * deletes it afterwards, so the caller sees only a bool. The import button is the dialog's one
 * path to accept, and it is enabled only when there are good rows and no problems.
 */
#include "pages/master_data/import_preview_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

// The card is 620 pixels wide: the body and the card's padding on both sides.
const int kPreviewBodyWidth = 620 - 6 * theme::kGrid;
const int kListHeight = 280;
const QColor kWarning{0xE6, 0x7E, 0x00};

class ProblemModel final : public QAbstractListModel {
public:
    explicit ProblemModel(QList<ImportProblem> problems, QObject* parent)
        : QAbstractListModel(parent), m_problems(std::move(problems))
    {
    }

    // The list is flat: only the invisible root has rows, so a valid parent always reports zero
    // children.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_problems.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the end, and every role other than display, give an empty QVariant, which the
        // view draws as nothing.
        if (!index.isValid() || index.row() >= m_problems.size() || role != Qt::DisplayRole)
            return {};
        const ImportProblem& problem = m_problems[index.row()];
        // For a problem with row number 7, the cell reads "Baris 7", with the message on a second
        // line.
        return QStringLiteral("Baris %1\n%2").arg(problem.rowNumber).arg(problem.message);
    }

private:
    QList<ImportProblem> m_problems;
};

class ImportPreviewDialog final : public BackdropDialog {
public:
    ImportPreviewDialog(QWidget* window, const QString& type, const ImportCheck& check)
        : BackdropDialog(window, QStringLiteral("Preview impor ") + importTypeWord(type))
    {
        setObjectName(QStringLiteral("importPreviewDialog"));
        auto* body = new QWidget;
        body->setFixedWidth(kPreviewBodyWidth);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);

        // A single problem is enough to block the import, so the icon, the list and the button
        // state all depend on this one flag.
        const bool problems = !check.problems.isEmpty();
        auto* summaryRow = new QHBoxLayout;
        summaryRow->setSpacing(theme::kGrid);
        summaryRow->addWidget(problems ? iconLabel(QStringLiteral("warning"), kWarning, 24)
                                       : iconLabel(QStringLiteral("check_circle"), theme::kHealthy, 24));
        auto* summary = new QLabel(QStringLiteral("%1 baris valid · %2 baris bermasalah")
                                       .arg(check.goodRows.size())
                                       .arg(check.problems.size()));
        summary->setObjectName(QStringLiteral("importSummary"));
        summary->setWordWrap(true);
        summaryRow->addWidget(summary, 1);
        column->addLayout(summaryRow);
        m_note = new QLabel;
        m_note->setObjectName(QStringLiteral("importNote"));
        theme::setRole(m_note, "muted");
        column->addWidget(m_note);

        if (problems) {
            auto* list = new QListView;
            list->setObjectName(QStringLiteral("importProblems"));
            // Uniform sizes let the view take the row height from one item instead of measuring
            // every problem row.
            list->setUniformItemSizes(true);
            list->setSpacing(theme::kGrid / 2);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list->setSelectionMode(QAbstractItemView::NoSelection);
            // The list owns the model, so the model is destroyed with the list; the model keeps
            // its own copy of the problems.
            list->setModel(new ProblemModel(check.problems, list));
            list->setFixedHeight(kListHeight);
            column->addWidget(list);
        }
        setBody(body);

        const DialogButtons buttons = addMainButtons(QStringLiteral("importCancel"), QStringLiteral("importConfirm"));
        m_cancel = buttons.cancel;
        m_import = buttons.main;
        m_import->setText(QStringLiteral("Impor %1 baris").arg(check.goodRows.size()));
        // With 10 good rows and 1 problem, the button reads "Impor 10 baris" but stays disabled;
        // with 0 good rows and 0 problems, it is disabled as well.
        m_import->setEnabled(!check.goodRows.isEmpty() && !problems);
        connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
        (m_import->isEnabled() ? m_import : m_cancel)->setFocus();
        // The note and the cancel text are set only in retranslate, so it must run once here,
        // before the dialog is shown.
        retranslate();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        BackdropDialog::changeEvent(event);
    }

private:
    QLabel* m_note;
    QPushButton* m_cancel;
    QPushButton* m_import;

    void retranslate()
    {
        m_note->setText(tx(QStringLiteral("Data disimpan dalam satu transaksi lokal."),
                           QStringLiteral("Data is saved in one local transaction.")));
        m_cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    }
};

}  // namespace

QCoro::Task<bool> runImportPreview(QWidget* window, QString type, ImportCheck check)
{
    auto* dialog = new ImportPreviewDialog(window, type, check);
    // open() returns at once; the coroutine then waits for finished, whichever way the dialog
    // closes.
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // The dialog is deleted through the event loop rather than immediately.
    dialog->deleteLater();
    // Only accept, reached through the import button, gives true; any other way of closing the
    // dialog gives false.
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly
