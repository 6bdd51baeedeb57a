#pragma once

#include "ui/form_check.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// What the main window does for its pages. Pages are handed this, never the window itself.
class ShellActions {
public:
    virtual ~ShellActions() = default;

    // A short notice at the bottom of the window, in the words of userNotice.
    virtual void notify(const QString& text) = 0;
    // Shows the page, or refuses it with a notice when the role may not open it.
    virtual void openPage(int page) = 0;
    // Rereads the whole workspace; never fails.
    virtual QCoro::Task<> reload() = 0;
    // The modal form: true when the user saved and the check accepted. The fields stay the caller's.
    virtual QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck validate = {}) = 0;
    // The trimmed reason of a correction (at least 5 characters), or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> reasonDialog(QString title) = 0;
    // The operations inbox over the window; returns when the user has closed it.
    virtual QCoro::Task<> showNotificationCenter() = 0;

protected:
    ShellActions() = default;
    ShellActions(const ShellActions&) = default;
    ShellActions& operator=(const ShellActions&) = default;
};

}  // namespace tessaly
