#pragma once

#include "master_page_fixture.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessaly::testing {

// A window side whose form dialog is answered by a script: `answer` fills the fields shown (the form is cancelled
// when unset), then the form's own check runs and its refusal, if any, keeps the form from saving.
class AnsweringShell final : public ShellActions {
public:
    explicit AnsweringShell(Workspace& workspace) : m_workspace(workspace) {}

    void notify(const QString& text) override { notices.append(text); }
    void openPage(int) override {}
    QCoro::Task<> reload() override;
    QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck validate) override;
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }

    std::function<void(const QList<QWidget*>&)> answer;
    QStringList notices;
    QStringList formTitles;
    // What each check said: the refusal, or empty when it accepted.
    QStringList checkResults;
    int reloads = 0;

private:
    Workspace& m_workspace;
};

// A window side that shows the real form over the window.
class FormShell final : public ShellActions {
public:
    explicit FormShell(QWidget* window) : m_window(window) {}
    void notify(const QString& text) override { notices.append(text); }
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck validate) override;
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }

    QStringList notices;

private:
    QWidget* m_window;
};

// The child of one of the form's fields with that object name (the field itself when it has the name).
template <typename T>
T* formChild(const QList<QWidget*>& fields, const QString& name)
{
    for (QWidget* field : fields) {
        if (field->objectName() == name)
            if (auto* found = qobject_cast<T*>(field))
                return found;
        if (auto* found = field->findChild<T*>(name))
            return found;
    }
    return nullptr;
}

// A master-page fixture whose forms are answered by script.
struct RecordPageFixture : MasterPageFixture {
    std::unique_ptr<AnsweringShell> forms;

    void open(const QString& userId, const QString& role, bool onServer = false, bool linked = false);
    // Fills the form's fields by object name and saves it.
    void answerWith(const QList<std::pair<QString, QString>>& texts);
    // Presses a button of the archive question shown over the window; false when none is shown.
    bool answerArchiveQuestion(bool confirm);
};

}  // namespace tessaly::testing
