#pragma once

#include "core/json.h"

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QList>
#include <QStackedWidget>
#include <QStyledItemDelegate>

#include <functional>

class QListView;

namespace tessaly {

// A button at the end of a card; a click on it is reported under its name.
struct CommercialCardButton {
    QString name;
    QString icon;
    QString toolTip;
    bool enabled = true;
};

// What one card of a commercial list shows: a round leading mark (a letter, else an icon), the title, the
// subtitle (one line per "\n"), a large text or a coloured chip at the end and its buttons. A highlighted card
// takes the error container's colour.
struct CommercialCard {
    QString letter;
    QString icon;
    // A picture in the mark's place, 44 pixels square with rounded corners, when not null.
    QImage picture;
    // The icon's colour; the primary colour when not set.
    QColor markColour;
    QString title;
    QString subtitle;
    QString trailing;
    QString chip;
    QColor chipColour;
    QList<CommercialCardButton> buttons;
    bool highlighted = false;
    // Whether a tap (or Enter) on the card itself does something.
    bool tappable = true;
};

using CommercialCardSource = std::function<CommercialCard(const Json& row)>;

// The rows of a tab as cards: the page's own list and the rule that turns a row into its card, applied only while
// the row is drawn, so a list of 50,000 rows costs no more than its rows.
class CommercialCardModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { CardRole = Qt::UserRole + 1 };

    CommercialCardModel(CommercialCardSource cardOf, QObject* parent = nullptr);

    void setRows(QList<Json> rows);
    const QList<Json>& rows() const { return m_rows; }
    CommercialCard cardAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    CommercialCardSource m_cardOf;
    QList<Json> m_rows;
};

// Draws the cards, 8 pixels apart, each 80 pixels high unless set otherwise; reports clicks on a card's enabled buttons
// and taps on a tappable card.
class CommercialCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kCardHeight = 80;
    void setCardHeight(int height) { m_cardHeight = height; }
    // Where the card of a row's rectangle has its buttons, from the first to the last of `count`.
    static QList<QRect> buttonRects(const QRect& row, int count);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void buttonClicked(int row, const QString& name, const QPoint& globalPosition);
    void tapped(int row);

private:
    int m_cardHeight = kCardHeight;
};

class CommercialEmpty;

// A tab's list of cards, with the empty card and its message in its place while there are no rows.
class CommercialCardList final : public QStackedWidget {
    Q_OBJECT

public:
    CommercialCardList(const QString& listName, CommercialCardSource cardOf, QWidget* parent = nullptr);

    QListView* view() const { return m_view; }
    CommercialCardModel* model() const { return m_model; }
    CommercialCardDelegate* delegate() const { return m_delegate; }
    void setEmptyMessage(const QString& message);
    // Shows the rows; the view is reset only when they are another list.
    void showRows(const QList<Json>& rows);

private:
    QListView* m_view;
    CommercialCardModel* m_model;
    CommercialCardDelegate* m_delegate;
    CommercialEmpty* m_empty;
};

}  // namespace tessaly

Q_DECLARE_METATYPE(tessaly::CommercialCard)
