/*
 * Builds and runs the form dialogs of the commercial page. runCommercialDialog creates a
 * CommercialDialog over the window, opens it, suspends until it finishes, and returns whether it
 * was accepted. The dialog puts a hidden error line above the fields, which are laid out directly
 * or inside a CommercialDialogScroll when a body height is given. Its confirm button runs the
 * check before accepting.
 */
#include "pages/commercial/commercial_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

const int kFieldGap = 12;

class CommercialDialog final : public BackdropDialog {
public:
    CommercialDialog(QWidget* window, const CommercialDialogSpec& spec, const QList<QWidget*>& fields,
                     CommercialDialogCheck check)
        : BackdropDialog(window, spec.title), m_check(std::move(check))
    {
        setObjectName(spec.name);
        // A width of 0 or less keeps the backdrop dialog's default card width.
        if (spec.width > 0)
            setCardWidth(spec.width);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        m_message = new QLabel;
        m_message->setObjectName(spec.name + QStringLiteral("Message"));
        m_message->setWordWrap(true);
        // The error line stays hidden until the check refuses for the first time.
        m_message->hide();
        theme::setRole(m_message, "error");
        column->addWidget(m_message);
        // With a body height, the fields scroll inside an area of that fixed height; otherwise
        // they stack at their natural size.
        if (spec.bodyHeight > 0) {
            auto* scroll = new CommercialDialogScroll(fields);
            scroll->setFixedHeight(spec.bodyHeight);
            column->addWidget(scroll, 1);
        } else {
            for (QWidget* field : fields)
                column->addWidget(field);
        }
        setBody(body);

        auto* cancel = new QPushButton(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        cancel->setObjectName(spec.name + QStringLiteral("Cancel"));
        theme::setRole(cancel, "text");
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        addButton(cancel);
        auto* confirm = new QPushButton(spec.confirmText);
        confirm->setObjectName(spec.name + QStringLiteral("Confirm"));
        theme::setRole(confirm, "primary");
        // As the default button, Enter goes through the same check as a click.
        confirm->setDefault(true);
        connect(confirm, &QPushButton::clicked, this, [this] { confirmIfAccepted(); });
        addButton(confirm);
    }

private:
    CommercialDialogCheck m_check;
    QLabel* m_message;

    void confirmIfAccepted()
    {
        // Without a check the dialog accepts at once. A message from an earlier refusal stays
        // shown until the dialog is accepted.
        const std::optional<QString> refusal = m_check ? m_check() : std::nullopt;
        if (!refusal) {
            accept();
            return;
        }
        // The dialog stays open with the fields as typed; only the message changes.
        m_message->setText(*refusal);
        m_message->show();
    }
};

}  // namespace

CommercialDialogScroll::CommercialDialogScroll(const QList<QWidget*>& fields, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("commercialDialogScroll"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Always shown, so the content width does not jump when the fields start to overflow.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: #AAB4C3; border-radius: 4px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    // The 14-pixel right margin leaves room for the 8-pixel bar.
    layout->setContentsMargins(0, 0, 14, 8);
    layout->setSpacing(kFieldGap);
    for (QWidget* field : fields)
        layout->addWidget(field);
    layout->addStretch();
    setWidget(column);
    column->setAutoFillBackground(false);
}

QCoro::Task<bool> runCommercialDialog(QWidget* window, CommercialDialogSpec spec, QList<QWidget*> fields,
                                      CommercialDialogCheck check)
{
    // Held through a QPointer because the dialog can be deleted while the coroutine waits, for
    // example with its window; deleteLater runs only if it still exists.
    QPointer<CommercialDialog> dialog = new CommercialDialog(window, spec, fields, std::move(check));
    dialog->open();
    // The awaiter is made right after the non-blocking open(); finished can only come from the
    // event loop later, so it is not missed.
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(finished);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly

#include "moc_commercial_dialog.cpp"
