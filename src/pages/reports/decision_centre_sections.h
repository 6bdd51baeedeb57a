#pragma once

#include "core/json.h"

#include <QFrame>
#include <QString>

#include <functional>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// A card of the insights page that reacts to a click and, when focused, to Enter or Space.
class DecisionActionCard final : public QFrame {
    Q_OBJECT

public:
    explicit DecisionActionCard(std::function<void()> activate, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_activate;
};

// The welcome card: greeting, branch, server state and the quick ways into the pages the role may open.
QWidget* decisionWelcomeCard(Workspace& workspace, ShellActions& actions, const QString& branchLabel);
// The card for a shop without products: add the first product, open the till.
QWidget* decisionGettingStartedCard(Workspace& workspace, ShellActions& actions);
// One recommended action: flag, title, next step, the target's button label and the severity chip; a click or
// Enter opens the target's page. Without a target it does not react.
QWidget* decisionActionCard(const Json& action, Workspace& workspace, ShellActions& actions);
// One inventory risk: product, branch and "Stok <quantity> · tambah <suggested>".
QWidget* decisionRiskRow(const Json& risk, const Workspace& workspace);
// One best-selling product at position `position` (from 1).
QWidget* decisionProductRow(const Json& product, int position, const Workspace& workspace);
// One branch's transactions and revenue; its picture opens in the photo preview.
QWidget* decisionBranchRow(const Json& branchRow, const Workspace& workspace);

}  // namespace tessaly
