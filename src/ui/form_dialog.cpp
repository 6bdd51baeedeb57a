/*
 * Runs a form as a BackdropDialog: the caller's field widgets are stacked in a scroll area under a
 * hidden message label. Save either accepts at once or runs the caller's check as a coroutine;
 * while it runs both buttons are disabled and Save shows a busy text. A refusal appears in the
 * label and keeps the dialog open. The fields are unparented before the dialog goes, both when
 * runFormDialog ends and in the destructor, so they outlive it.
 */
#include "ui/form_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "ui/backdrop_dialog.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <optional>

namespace tessaly {

namespace {

const int kContentWidth = 440;
const int kFieldGap = 12;

// The content's height follows the window's shape at the moment the form opens.
int contentHeight(const QWidget* window)
{
    // E.g. a 1000×800 window is landscape and gives 576 px of content; a 600×1000 window gives
    // 600.
    const double share = window->width() > window->height() ? 0.72 : 0.6;
    return qRound(window->height() * share);
}

// A refused operation's stored text carries this prefix; the form shows its bare message.
QString checkFailureText(QString text)
{
    const QLatin1String prefix("Bad state: ");
    // Only the first occurrence is removed, wherever it stands; text without the prefix comes back
    // unchanged.
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0)
        text.remove(at, prefix.size());
    return text;
}

class FormDialog final : public BackdropDialog {
public:
    FormDialog(QWidget* window, const QString& title, const QList<QWidget*>& fields, FormCheck validate,
               FormSaveText saveText)
        : BackdropDialog(window, title), m_validate(std::move(validate)), m_saveText(saveText)
    {
        setObjectName(QStringLiteral("formDialog"));
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("formContent"));
        // The content's size is fixed when the dialog is built: longer forms scroll instead of
        // growing the card.
        content->setFixedSize(kContentWidth, contentHeight(window));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        m_messageLabel = new QLabel;
        m_messageLabel->setObjectName(QStringLiteral("formMessage"));
        m_messageLabel->setWordWrap(true);
        m_messageLabel->hide();
        theme::setRole(m_messageLabel, "error");
        column->addWidget(m_messageLabel);

        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("formScroll"));
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget;
        auto* listLayout = new QVBoxLayout(list);
        // The right margin keeps the fields a grid step clear of the always-shown vertical scroll
        // bar.
        listLayout->setContentsMargins(0, 0, theme::kGrid, 0);
        listLayout->setSpacing(0);
        for (QWidget* field : fields) {
            // Held by QPointer so that a field deleted in the meantime is skipped when the fields
            // are released.
            m_fields.append(field);
            listLayout->addWidget(field);
            // Each field, the last included, is followed by the gap; the stretch keeps a short
            // form at the top.
            listLayout->addSpacing(kFieldGap);
        }
        listLayout->addStretch();
        scroll->setWidget(list);
        // The scroll area paints its widget in the page colour; the fields sit on the card.
        list->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        setBody(content);

        // The default EnterPresses::Main makes Enter press Save.
        const DialogButtons buttons = addMainButtons(QStringLiteral("formCancel"), QStringLiteral("formSave"));
        m_cancel = buttons.cancel;
        m_save = buttons.main;
        connect(m_save, &QPushButton::clicked, this, [this] {
            // With no check given, Save accepts at once.
            if (!m_validate)
                accept();
            else
                runAction(QStringLiteral("check a form"), check());
        });
        // Sets the first texts; changeEvent repeats this on each language change.
        retranslate();
    }

    ~FormDialog() override { releaseFields(); }

    // Hands the fields back to the caller before the dialog's children are deleted.
    void releaseFields()
    {
        // Fields already deleted are null and skipped; the cleared list makes a second call, from
        // the destructor after runFormDialog, do nothing.
        for (const QPointer<QWidget>& field : std::as_const(m_fields)) {
            if (field)
                field->setParent(nullptr);
        }
        m_fields.clear();
    }

    void done(int result) override
    {
        // Marks the dialog closed before the base closes it, so a check that ends afterwards
        // leaves it alone.
        m_closed = true;
        BackdropDialog::done(result);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        BackdropDialog::changeEvent(event);
    }

private:
    QList<QPointer<QWidget>> m_fields;
    FormCheck m_validate;
    FormSaveText m_saveText;
    bool m_checking = false;
    bool m_closed = false;
    QLabel* m_messageLabel;
    QPushButton* m_cancel;
    QPushButton* m_save;

    void retranslate()
    {
        m_cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        // The busy text is the same in every language, and with any FormSaveText but Translated
        // the save text is too.
        if (m_checking)
            m_save->setText(QStringLiteral("Memeriksa…"));
        else if (m_saveText == FormSaveText::Translated)
            m_save->setText(tx(QStringLiteral("Simpan"), QStringLiteral("Save")));
        else
            m_save->setText(QStringLiteral("Simpan"));
    }

    void setChecking(bool checking)
    {
        m_checking = checking;
        m_cancel->setEnabled(!checking);
        // Disabling Save keeps a second check from starting while one is running.
        m_save->setEnabled(!checking);
        retranslate();
    }

    void showMessage(const QString& message)
    {
        m_messageLabel->setText(message);
        m_messageLabel->show();
    }

    void clearMessage()
    {
        m_messageLabel->clear();
        m_messageLabel->hide();
    }

    QCoro::Task<> check()
    {
        // The label is hidden again, so a refusal from an earlier check does not stay on screen
        // while the new one runs.
        setChecking(true);
        clearMessage();
        QPointer<FormDialog> self(this);
        // The check is kept on this frame: the dialog may be gone before it ends.
        const FormCheck validate = m_validate;
        std::optional<QString> refusal;
        try {
            auto outcome = validate();
            refusal = co_await std::move(outcome);
        } catch (const std::exception& error) {
            // A thrown failure becomes a refusal: the dialog stays open showing the error text
            // instead of the exception leaving the coroutine.
            refusal = checkFailureText(errorText(error));
        } catch (...) {
            refusal = QStringLiteral("Unknown error");
        }
        // The dialog may have been deleted or closed during the wait; then the result is dropped
        // and nothing on it is touched.
        if (!self || self->m_closed)
            co_return;
        self->setChecking(false);
        // Any returned message refuses, even an empty one, which shows an empty label.
        if (refusal)
            self->showMessage(*refusal);
        else
            self->accept();
    }
};

}  // namespace

QCoro::Task<bool> runFormDialog(QWidget* window, QString title, QList<QWidget*> fields, FormCheck validate,
                                FormSaveText saveText)
{
    auto* dialog = new FormDialog(window, title, fields, std::move(validate), saveText);
    // open returns at once; the coroutine then waits for finished.
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // The fields are released before the deletion is queued, so the caller can still read their
    // values after the result.
    dialog->releaseFields();
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly
