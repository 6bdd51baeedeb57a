/*
 * Shows a modal dialog that collects a free-text reason and returns it through a coroutine.
 * Continue stays disabled until the trimmed text is long enough, and the button labels are set
 * again on each language change. runReasonDialog waits for the finished signal, reads the trimmed
 * reason and schedules the dialog's deletion.
 */
#include "ui/reason_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

// Counted on the trimmed text: "  abcd  " has 4 characters and keeps Continue disabled, while
// "abcde" enables it.
const int kMinimumReasonLength = 5;
const int kReasonLines = 3;
const int kBodyWidth = 400;

class ReasonDialog final : public BackdropDialog {
public:
    ReasonDialog(QWidget* window, const QString& title) : BackdropDialog(window, title)
    {
        setObjectName(QStringLiteral("reasonDialog"));
        const DialogButtons buttons = addMainButtons(QStringLiteral("reasonCancel"), QStringLiteral("reasonContinue"));
        m_cancel = buttons.cancel;
        m_continue = buttons.main;
        connect(m_continue, &QPushButton::clicked, this, &QDialog::accept);

        auto* body = new QWidget;
        body->setFixedWidth(kBodyWidth);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid / 2);
        FieldOptions options;
        options.maxLines = kReasonLines;
        options.onChanged = [this](const QString& text) {
            m_continue->setEnabled(text.trimmed().size() >= kMinimumReasonLength);
        };
        m_field = new FormField(QStringLiteral("Alasan wajib"), std::move(options));
        m_field->setObjectName(QStringLiteral("reasonField"));
        m_field->setHint(QStringLiteral("Contoh: perubahan harga pemasok / hasil stok opname"));
        column->addWidget(m_field);
        auto* helper = new QLabel(QStringLiteral("Minimal 5 karakter"));
        helper->setObjectName(QStringLiteral("reasonHelper"));
        theme::setRole(helper, "note");
        column->addWidget(helper);
        setBody(body);

        // The field starts empty, so Continue starts disabled until an edit brings the trimmed
        // text to the minimum.
        m_continue->setEnabled(false);
        m_field->setFocus();
        // Labels the buttons in the current language; changeEvent repeats this on each language
        // change.
        retranslate();
    }

    QString reason() const { return m_field->text().trimmed(); }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        BackdropDialog::changeEvent(event);
    }

private:
    FormField* m_field;
    QPushButton* m_cancel;
    QPushButton* m_continue;

    void retranslate()
    {
        m_cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        m_continue->setText(tx(QStringLiteral("Lanjutkan"), QStringLiteral("Continue")));
    }
};

}  // namespace

QCoro::Task<std::optional<QString>> runReasonDialog(QWidget* window, QString title)
{
    auto* dialog = new ReasonDialog(window, title);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // Read before deleteLater, while the field still exists. The dialog itself goes away only when
    // control is back in the event loop.
    const QString reason = dialog->reason();
    dialog->deleteLater();
    // Any result other than Accepted gives no reason, even when text was typed.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return reason;
}

}  // namespace tessaly
