#pragma once

#include "ui/lists/bulk_selection.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessaly {

class FlowLayout;

// The selection bar of a master list: the select-all box of the items shown, "Pilih semua yang tampil · <k>
// dipilih", and while something is selected "Batalkan pilihan" and the page's bulk actions. Its parts wrap, 8
// pixels apart. The owner keeps the selection; the bar reports what the user asks for.
class BulkSelectionBar final : public QWidget {
    Q_OBJECT

public:
    explicit BulkSelectionBar(QList<BulkAction> actions, QWidget* parent = nullptr);

    // The ids shown now, in their order, and the page's whole selection.
    void setSelectionState(const QStringList& visibleIds, const QSet<QString>& selection);
    void setActions(const QList<BulkAction>& actions);

    QCheckBox* selectAllBox() const { return m_selectAll; }
    QString countText() const;
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* actionButton(const QString& code) const;

Q_SIGNALS:
    // The selection the select-all box asks for (selectionAfterSelectAll).
    void selectionReplaced(const QSet<QString>& selection);
    void clearRequested();
    void actionRequested(const QString& code);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCheckBox* m_selectAll;
    QLabel* m_count;
    QPushButton* m_clear;
    QList<QPushButton*> m_actionButtons;
    FlowLayout* m_layout;
    QStringList m_visibleIds;
    QSet<QString> m_selection;

    void refresh();
    void retranslate();
};

}  // namespace tessaly
