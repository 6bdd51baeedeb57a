/*
 * Shows a modal date-range picker and returns the chosen span through a coroutine. pickDateRange
 * builds a DateRangeDialog, opens it, waits for its finished signal, and reads period() before
 * scheduling deletion. It returns the period only when the dialog was accepted. Inside the dialog,
 * the end field's minimum follows the start field, and period() raises the end to the start, so a
 * result never runs backwards.
 */
#include "pages/reports/date_range_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/form_widgets.h"
#include "ui/theme/theme.h"

#include <QDateEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

class DateRangeDialog final : public BackdropDialog {
public:
    DateRangeDialog(QWidget* window, QDate first, QDate last, const std::optional<ReportPeriod>& current)
        : BackdropDialog(window, tx(QStringLiteral("Pilih rentang tanggal"), QStringLiteral("Choose a date range"))),
          m_start(new QDateEdit),
          m_end(new QDateEdit)
    {
        setObjectName(QStringLiteral("dateRangeDialog"));
        for (QDateEdit* edit : {m_start, m_end}) {
            edit->setCalendarPopup(true);
            edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            edit->setDateRange(first, last);
            edit->setMinimumHeight(theme::kButtonHeight);
        }
        m_start->setObjectName(QStringLiteral("rangeStart"));
        m_end->setObjectName(QStringLiteral("rangeEnd"));
        // The default is the day before `last`, but never before `first`. With `last` one day
        // after `first` this gives `first`; with `first` equal to `last`, the day before falls
        // outside, so `first` wins.
        const QDate today = std::max(first, last.addDays(-1));
        m_start->setDate(current ? current->start : today);
        m_end->setDate(current ? current->end : today);
        // The start date was set before this connection, so that first change never reached it.
        // The following line applies the same floor to the preset dates once.
        connect(m_start, &QDateEdit::dateChanged, m_end, [this](QDate start) { m_end->setMinimumDate(start); });
        m_end->setMinimumDate(m_start->date());

        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(captionedField(tx(QStringLiteral("Dari"), QStringLiteral("From")), m_start));
        layout->addWidget(captionedField(tx(QStringLiteral("Sampai"), QStringLiteral("To")), m_end));
        setBody(body);

        const DialogButtons buttons = addMainButtons(QStringLiteral("rangeCancel"), QStringLiteral("rangeChoose"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        buttons.main->setText(tx(QStringLiteral("Pilih"), QStringLiteral("Choose")));
        // Choosing accepts the dialog, and pickDateRange checks exactly for that result.
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
    }

    // The max keeps the end from preceding the start whatever the two fields hold.
    ReportPeriod period() const { return {m_start->date(), std::max(m_start->date(), m_end->date())}; }

private:
    QDateEdit* m_start;
    QDateEdit* m_end;
};

}  // namespace

QCoro::Task<std::optional<ReportPeriod>> pickDateRange(QWidget* window, QDate first, QDate last,
                                                       std::optional<ReportPeriod> current)
{
    auto* dialog = new DateRangeDialog(window, first, last, current);
    dialog->open();
    // The awaitable is taken after open(); the signal can only arrive from the event loop, so it
    // is not missed. It yields the dialog's result code.
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // The period is read before deleteLater. Deletion waits for the event loop, so both fields
    // still exist here.
    const ReportPeriod period = dialog->period();
    dialog->deleteLater();
    // Any result other than Accepted, such as cancelling or pressing Escape, yields nothing,
    // although the period was read.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return period;
}

}  // namespace tessaly
