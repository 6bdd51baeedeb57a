#pragma once

#include "workspace/shell_actions.h"

#include <QStringList>

#include <functional>

namespace tessaly::testing {

// Records notices; the form dialog is answered by `answerForm` (cancelled when unset) with the fields it shows.
class ScriptedShellActions final : public ShellActions {
public:
    void notify(const QString& text) override { notices.append(text); }
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck) override
    {
        formTitles.append(title);
        co_return answerForm ? answerForm(fields) : false;
    }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }

    QStringList notices;
    QStringList formTitles;
    std::function<bool(const QList<QWidget*>&)> answerForm;
};

}  // namespace tessaly::testing
