#pragma once

#include "core/json.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace tessaly {

class FinancialManagementPage;

// The end of the payables tab: the branch's supplier debit notes, each with its amounts and "Selesaikan" while
// something remains, else a green tick. Object name "debitNoteSection"; each note a "debitNoteCard".
class SupplierDebitNoteSection final : public QWidget {
    Q_OBJECT

public:
    explicit SupplierDebitNoteSection(FinancialManagementPage& page, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    FinancialManagementPage& m_page;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_empty;
    QVBoxLayout* m_notes;
    QList<Json> m_shownNotes;
    QString m_shownLanguage;

    void refresh();
    void showNotes();
};

// Settles an open debit note by bank, cash or an offset against one of the supplier's open bills, with the owner's
// one-time token. The settlement is kept as a pending record from before its first send until the server answers
// for good, and while it is kept only the same settlement (same id) by the same user is sent again.
QCoro::Task<> settleSupplierDebitNote(QPointer<FinancialManagementPage> page, Json note);

}  // namespace tessaly
