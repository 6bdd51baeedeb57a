#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

// How much a reset takes away, from the least to the most, and the plan for emptying the central data.
enum class ResetScope { Settings, TerminalData, ReleaseDevice, Factory, CentralPlan };

// A row of the level dialog.
struct ResetLevel {
    ResetScope scope;
    QString name;  // the value's name: "settings", "terminalData", ...
    QString icon;
    QString title;
    QString description;
    bool danger = false;
};
// The five levels in the order the dialog lists them.
const QList<ResetLevel>& resetLevels();
const ResetLevel& resetLevel(ResetScope scope);

// The code the server is asked for: SETTINGS, TERMINAL_DATA, RELEASE_DEVICE or FACTORY. The plan has none and
// fails with "Rencana tidak menjalankan reset".
QString resetScopeCode(ResetScope scope);
// "RESET " + the level's name in capitals + " " + the device identifier.
QString resetConfirmationPhrase(ResetScope scope, const QString& deviceId);
// Whether the typed text, trimmed, is the phrase exactly, capitals included.
bool resetPhraseMatches(const QString& typed, const QString& phrase);
// Whether the server's answer confirms the reset asked for with the code: accepted true, the same scope, and
// deviceReleased a boolean that is false for TERMINAL_DATA and true for the device's release.
bool resetAnswerConfirms(const Json& answer, const QString& scopeCode);

// The groups of central data the plan lists, in their order (name, description).
struct CentralDataGroup {
    QString name;
    QString description;
};
const QList<CentralDataGroup>& centralDataGroups();
// The ticks after one box changed: ticking a group after the first also ticks the first (the transactions that
// the lists are bound to); unticking the first unticks all.
QList<bool> toggledCentralGroups(QList<bool> ticked, qsizetype index, bool tick);
// The plan's text as it is put on the clipboard.
QString centralResetPlanText(const QString& companyName, const QStringList& groups);

}  // namespace tessaly
