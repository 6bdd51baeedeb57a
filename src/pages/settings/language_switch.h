#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tessaly {

class ShellActions;
class Workspace;

// The language switch: only "id" and "en" are taken. The choice is stored as app_locale first; then the whole
// interface retranslates in place (page, scroll position and lists stay as they are) and, while the page is
// still open, the notice in the new language follows. When the choice cannot be stored the language stays and
// the notice says why.
QCoro::Task<> setAppLanguage(Workspace& workspace, ShellActions& actions, QString code, QPointer<QWidget> page);

}  // namespace tessaly
