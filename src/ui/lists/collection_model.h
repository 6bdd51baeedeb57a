#pragma once

#include "ui/lists/list_sort.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QStringList>

#include <functional>

namespace tessaly {

// An icon button at the end of a tile; a click on it is reported under its name.
struct CollectionAction {
    QString name;
    QString icon;
    QString toolTip;
};

// What one row of a list shows. In a tile: the avatar, the bold title, the subtitle lines and a chip at the end;
// in list mode with columns: one text per column (the "Foto" and "Aksi" cells show the avatar and the row menu).
struct CollectionRow {
    QString title;
    QStringList subtitle;
    QStringList cells;
    QString badge;
    // The Material icon of the avatar; empty for none.
    QString avatarIcon;
    // A picture file shown in the avatar's circle instead of the icon; the icon stays when it cannot be read.
    QString avatarPhoto;
    // Per column, what hovering its cell shows; empty for nothing.
    QStringList cellToolTips;
    // Per subtitle line, the label of the column it stands for (empty for none): the line then shows that cell's
    // tooltip and answers a click as that cell does.
    QStringList subtitleColumns;
    // Buttons at the end of a tile, in place of the row menu.
    QList<CollectionAction> tileActions;
};

// The content of the item at a position of the list handed to setItems, made when the row is drawn.
using CollectionRowSource = std::function<CollectionRow(qsizetype position)>;

// The items of a list page as the view shows them: those matching the search query, in the order of the sort code,
// each with the selection box of its id. Searching and sorting use the entries made once per reload; a row's
// content is made only while it is drawn, so a list of 100,000 items costs no more than its entries.
class CollectionModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        // The CollectionRow of the item.
        RowRole,
    };

    explicit CollectionModel(QObject* parent = nullptr);

    // Replaces the items: the index of their entries, in the order of the page's list, and the source of their rows.
    void setIndex(ListIndex index, CollectionRowSource rowOf);
    void setQuery(const QString& query);
    void setSortCode(const QString& sortCode);
    void setSelection(const QSet<QString>& selection);
    // Lists without selection (the selling page) show no boxes.
    void setCheckable(bool checkable);

    QString query() const { return m_query; }
    QString sortCode() const { return m_sortCode; }
    qsizetype totalCount() const { return m_index.size(); }
    // The ids of the rows shown, in their order.
    const QStringList& visibleIds() const { return m_visibleIds; }
    const QSet<QString>& selection() const { return m_selection; }
    bool isCheckable() const { return m_checkable; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // A row's box was ticked or cleared.
    void selectionToggled(const QString& itemId, bool selected);

private:
    ListIndex m_index;
    CollectionRowSource m_rowOf;
    QString m_query;
    QString m_sortCode = kDefaultSortCode;
    QSet<QString> m_selection;
    bool m_checkable = true;
    // Positions in m_entries of the rows shown, and their ids.
    QList<qsizetype> m_visible;
    QStringList m_visibleIds;

    void refilter();
    void announceChecks();
};

}  // namespace tessaly

Q_DECLARE_METATYPE(tessaly::CollectionRow)
