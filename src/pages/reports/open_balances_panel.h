#pragma once

#include "core/json.h"

#include <QFrame>
#include <QList>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace tessaly {

class ShellActions;
class Workspace;

// The last section of the reports page: open customer receivables and open supplier payables, each document with
// its total, the part paid and the rest, and a way to the finance page's matching tab. The server's rows of the
// active branch once the central report was loaded for it (roles that may view central reports), else the local
// open receivables, read while shown once per workspace load; the rows shown stay on screen while they are read.
class OpenBalancesPanel final : public QFrame {
    Q_OBJECT

public:
    static constexpr int kFinancePage = 13;
    static constexpr int kReceivablesTab = 3;
    static constexpr int kPayablesTab = 4;

    OpenBalancesPanel(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);

    // Draws the panel from the workspace; reads the local balances when a load has been applied since the last read.
    void refresh();

Q_SIGNALS:
    // The panel was drawn from a finished local read.
    void localBalancesRead();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    // The local open receivables as last read (none when the read failed), and the load they were read after.
    std::optional<QList<Json>> m_localRows;
    std::optional<qint64> m_readAfterLoad;
    bool m_reading = false;
    // What the sections were last drawn from.
    QList<Json> m_drawnRows;
    std::optional<std::pair<bool, bool>> m_drawnSourceAndAccess;
    QLabel* m_source;
    QLabel* m_loading;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_layout;

    QCoro::Task<> readLocalBalances(qint64 load);
    void draw(const QList<Json>& rows, bool fromServer);
    QWidget* section(const QString& title, const QList<Json>& rows, int financeTab);
    void openFinance(int tab);
};

}  // namespace tessaly
