#pragma once

#include "pages/reports/history_entry.h"
#include "pages/reports/history_row_view.h"

#include <QFrame>
#include <QStringList>

class QAbstractButton;

namespace tessaly {

class ReportDirectory;

// One sale of the history on a narrow window: receipt number and net total, time, items, branch, cashier and
// payment, the status, sync, discount and promotion tags, and the correction buttons. Object name "historyCard";
// buttons "historyDetails", "historyReturn", "historyVoid", "historyFinishVoid".
class HistoryCard final : public QFrame {
    Q_OBJECT

public:
    HistoryCard(const HistoryEntry& entry, const QStringList& itemColumns, const ReportDirectory& directory,
                bool canApproveReturns, QWidget* parent = nullptr);

    QList<QAbstractButton*> actionButtons() const { return m_buttons; }

Q_SIGNALS:
    void actionRequested(tessaly::HistoryAction action);

private:
    QList<QAbstractButton*> m_buttons;
};

// The button of one row action: text and icon or icon and tooltip, as the card and the table show them.
QAbstractButton* historyActionButton(HistoryAction action, bool onCard, QWidget* parent = nullptr);

}  // namespace tessaly
