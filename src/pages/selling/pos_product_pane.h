#pragma once

#include "core/latest_off_thread.h"
#include "domain/master_data.h"

#include <QList>
#include <QString>
#include <QWidget>


class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QListView;
class QModelIndex;
class QStackedWidget;

namespace tessaly {

class EmptyCollection;
class ListCountLine;
class ListSearchField;
class PosProductDelegate;
class PosProductModel;
class Workspace;
struct PosProductIndex;

// The product side of the till: the search field, the category chips, the count with sort and view controls
// (list key "pos") and the products as a grid or a list, or what to do when none is shown.
class PosProductPane final : public QWidget {
    Q_OBJECT

public:
    explicit PosProductPane(Workspace& workspace, QWidget* parent = nullptr);

    ListSearchField* searchField() const { return m_search; }
    PosProductModel* model() const { return m_model; }
    // Called with the workspace's state: reloads the products when the list was replaced (a long list is indexed on
    // the thread pool, the products shown so far staying meanwhile), and the preferences.
    void refresh();
    // Whether a product of the workspace's list has this barcode.
    bool hasBarcode(const QString& barcode) const;
    // Filters by the search text.
    void filter(const QString& text);
    // Makes the narrow (one column) or wide grid.
    void setNarrow(bool narrow);

Q_SIGNALS:
    // The user changed the search text or pressed Enter in it.
    void searchEdited(const QString& text);
    void searchSubmitted(const QString& text);
    void productChosen(const Product& product);
    void addProductRequested();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Workspace& m_workspace;
    ListSearchField* m_search;
    QLabel* m_searchHint;
    QWidget* m_chips;
    QHBoxLayout* m_chipRow;
    QButtonGroup* m_chipGroup;
    ListCountLine* m_countLine;
    QStackedWidget* m_stack;
    PosProductModel* m_model;
    PosProductDelegate* m_delegate;
    QWidget* m_viewHolder;
    QListView* m_view;
    EmptyCollection* m_empty;
    QList<Product> m_loaded;
    LatestOffThread m_indexing;
    QStringList m_shownCategories;
    QString m_category;
    bool m_narrow = false;
    bool m_listMode = false;

    void applyIndex(PosProductIndex index);
    void rebuildChips();
    void updateState();
    void relayoutGrid();
    void retranslate();
    // A click on the item: its picture opens the preview, elsewhere the product is chosen.
    void itemClicked(const QModelIndex& index, const QPoint& position);
};

}  // namespace tessaly
