#pragma once

#include "workspace/shell_actions.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly::bench {

// The window's actions for a page measured without a window around it: notices go nowhere and every dialog the
// shell would show is declined.
class SilentShellActions final : public ShellActions {
public:
    void notify(const QString&) override {}
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
};

}  // namespace tessaly::bench
