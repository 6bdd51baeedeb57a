/*
 * Implements the shells used by record page tests. AnsweringShell counts reloads and answers forms
 * by script, while FormShell hands forms to the real form dialog over its window.
 * RecordPageFixture installs an AnsweringShell after the base open, and clicks the archive
 * question's buttons for a test.
 */
#include "record_page_fixture.h"

#include "ui/form_dialog.h"
#include "ui/form_field.h"

#include <QDialog>
#include <QPushButton>

namespace tessaly::testing {

QCoro::Task<> AnsweringShell::reload()
{
    ++reloads;
    // Reloads the workspace, so the page then sees what was stored.
    co_await m_workspace.load();
}

QCoro::Task<bool> AnsweringShell::formDialog(QString title, QList<QWidget*> fields, FormCheck validate)
{
    formTitles.append(title);
    // Without a script the form counts as cancelled, and its check never runs.
    if (!answer)
        co_return false;
    answer(fields);
    if (validate) {
        auto checking = validate();
        const std::optional<QString> refusal = co_await std::move(checking);
        // An acceptance is recorded as an empty string, so the list keeps one entry per check run.
        checkResults.append(refusal.value_or(QString()));
        if (refusal)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> FormShell::formDialog(QString title, QList<QWidget*> fields, FormCheck validate)
{
    return runFormDialog(m_window, std::move(title), std::move(fields), std::move(validate));
}

void RecordPageFixture::open(const QString& userId, const QString& role, bool onServer, bool linked)
{
    MasterPageFixture::open(userId, role, onServer, linked);
    // Created after the base open, because the shell needs the workspace that open builds.
    forms = std::make_unique<AnsweringShell>(*workspace);
}

void RecordPageFixture::answerWith(const QList<std::pair<QString, QString>>& texts)
{
    // The texts are captured by value, so the script outlives the argument. Names that match no
    // field are skipped without notice.
    forms->answer = [texts](const QList<QWidget*>& fields) {
        for (const auto& [name, text] : texts)
            if (FormField* field = formChild<FormField>(fields, name))
                field->setText(text);
    };
}

bool RecordPageFixture::answerArchiveQuestion(bool confirm)
{
    auto* button = window.findChild<QPushButton*>(confirm ? QStringLiteral("archiveQuestionConfirm")
                                                          : QStringLiteral("archiveQuestionCancel"));
    // A hidden button counts as no question shown.
    if (!button || !button->isVisible())
        return false;
    button->click();
    return true;
}

}  // namespace tessaly::testing
