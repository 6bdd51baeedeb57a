#pragma once

#include "core/json.h"
#include "pages/financial/ledger_rules.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStyledItemDelegate>

namespace tessaly {

class CommercialCardDelegate;

// The groups of a ledger as one list: each group that passes the search, and under each open group its three
// figures and its bills. Texts are made only while an entry is drawn, so a group of thousands of bills costs what
// is on screen.
class LedgerListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Entry { Group, Figures, Bill };
    struct Item {
        Entry entry = Entry::Group;
        // Index into groups().
        int group = 0;
        // Index into rows(), for a bill.
        int row = -1;
    };
    enum Role { EntryRole = Qt::UserRole + 100 };

    // The height of each entry, the 8 pixels below its card included.
    static int heightOf(Entry entry);

    explicit LedgerListModel(QObject* parent = nullptr);

    // Shows these groups of the rows, open as they were when a group of the same party is shown again.
    void show(QList<Json> rows, QList<LedgerGroup> groups, QList<int> shownGroups, QString languageCode);
    void setLanguageCode(const QString& languageCode);
    // Opens a closed group or closes an open one, by the index of any of its entries.
    void toggle(int item);
    bool isOpen(const QString& partyId) const { return m_open.contains(partyId); }

    const Item& itemAt(int item) const { return m_items.at(item); }
    const LedgerGroup& groupOf(int item) const { return m_groups.at(m_items.at(item).group); }
    const QList<Json>& rows() const { return m_rows; }
    const QString& languageCode() const { return m_languageCode; }
    // The rows of the group, in list order.
    QList<Json> groupRows(int item) const;
    // The sum of every entry's height.
    int contentHeight() const { return m_contentHeight; }
    // The entry of the group's heading, or -1 when the group is not shown.
    int headingOf(const QString& partyId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Json> m_rows;
    QList<LedgerGroup> m_groups;
    QList<int> m_shownGroups;
    QList<Item> m_items;
    QSet<QString> m_open;
    QString m_languageCode;
    int m_contentHeight = 0;

    void rebuildItems();
    QList<Item> openItems(int group) const;
};

// Draws the ledger's entries: groups and bills as cards (a bill indented, with its payment button or a green tick),
// the figures of an open group on a tinted card with "Detail" and "Rekap" when the group has a party.
class LedgerDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit LedgerDelegate(QObject* parent = nullptr);

    // Where a figures entry draws its two buttons ("detail", "summary").
    static QRect exportButtonRect(const QRect& entry, bool summary);
    // Where a bill draws its payment button or tick.
    static QRect billButtonRect(const QRect& entry);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    // A group's card or its arrow was clicked.
    void toggleClicked(int item);
    void payClicked(int item);
    // "detail" or "summary".
    void exportClicked(int item, const QString& report);

private:
    CommercialCardDelegate* m_cards;

    void paintFigures(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace tessaly
