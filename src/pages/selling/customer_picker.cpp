/*
 * A customer search field with a popup of matching customers, plus a button that clears back to
 * the walk-in customer. Typing drops any picked customer and re-queries the suggestions model.
 * Choosing a popup row fills the field and emits that customer. Open balances are requested once,
 * the first time a query has suggestions to show, and reach the model through setBalances.
 */
#include "pages/selling/customer_picker.h"

#include "core/app_locale.h"
#include "pages/selling/customer_suggestions.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int kPopupWidth = 500;
constexpr int kCustomerPickerPopupHeight = 320;
// At 80 px per row, the 320 px popup shows four rows at once.
constexpr int kRowHeight = 80;
constexpr int kCustomerPickerPadding = 12;

// Name, up to two lines of phone and address cut with an ellipsis, and the open balance.
class SuggestionDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row has the same fixed height, matching the uniform item sizes set on the list.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        // Selected and hovered rows share one highlight colour.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(option.rect, QColor(0xEE, 0xF2, 0xFA));
        // 12 px inside on each side and 6 px top and bottom.
        const QRect area = option.rect.adjusted(kCustomerPickerPadding, 6, -kCustomerPickerPadding, -6);
        QFont bold = option.font;
        bold.setWeight(QFont::DemiBold);
        const QFontMetrics boldMetrics(bold);
        const QFontMetrics metrics(option.font);
        painter->setFont(bold);
        painter->setPen(theme::kText);
        painter->drawText(QRect(area.left(), area.top(), area.width(), boldMetrics.height()), Qt::AlignLeft,
                          boldMetrics.elidedText(index.data().toString(), Qt::ElideRight, area.width()));
        painter->setFont(option.font);
        painter->setPen(theme::kMutedText);
        // Lines stack down from under the name, each one font height tall, so the balance lands
        // below however many detail lines were drawn.
        int y = area.top() + boldMetrics.height();
        const QString detail = index.data(CustomerSuggestions::DetailRole).toString();
        if (!detail.isEmpty()) {
            // Two lines at most: the first as far as it goes, the rest cut with an ellipsis.
            QString lineOne = detail;
            QString lineTwo;
            if (metrics.horizontalAdvance(detail) > area.width()) {
                qsizetype fits = detail.size();
                // The loop removes one character at a time from the end until the prefix fits. For
                // a 60-character detail where 45 fit, line one takes 45 characters and line two
                // the other 15, elided if still too wide.
                while (fits > 0 && metrics.horizontalAdvance(detail.left(fits)) > area.width())
                    --fits;
                lineOne = detail.left(fits);
                lineTwo = metrics.elidedText(detail.mid(fits), Qt::ElideRight, area.width());
            }
            painter->drawText(QRect(area.left(), y, area.width(), metrics.height()), Qt::AlignLeft, lineOne);
            y += metrics.height();
            if (!lineTwo.isEmpty()) {
                painter->drawText(QRect(area.left(), y, area.width(), metrics.height()), Qt::AlignLeft, lineTwo);
                y += metrics.height();
            }
        }
        // The balance line is drawn on every row, empty when the model gives no balance text.
        painter->drawText(QRect(area.left(), y, area.width(), metrics.height()), Qt::AlignLeft,
                          index.data(CustomerSuggestions::BalanceRole).toString());
        painter->restore();
    }
};

}  // namespace

CustomerPicker::CustomerPicker(QList<Customer> customers, QWidget* parent)
    : QWidget(parent), m_suggestions(new CustomerSuggestions(std::move(customers), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::kGrid);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("customerSearch"));
    row->addWidget(m_field, 1);
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("customerClear"));
    m_clear->setIcon(iconNamed(QStringLiteral("close"), theme::kMutedText));
    m_clear->setIconSize(QSize(20, 20));
    m_clear->setFixedSize(40, 40);
    m_clear->setAutoRaise(true);
    m_clear->setVisible(false);
    row->addWidget(m_clear);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("customerSuggestions"));
    m_list->setUniformItemSizes(true);
    // The rows cut their texts to the popup's width: nothing to scroll sideways to.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMaximumSize(kPopupWidth, kCustomerPickerPopupHeight);
    m_completer = new QCompleter(m_suggestions, this);
    // Unfiltered mode shows the model's rows as they are, because the matching is done by the
    // model's query in showSuggestions.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setPopup(m_list);
    // After setPopup, which gives the list a delegate of its own that draws the name only.
    m_list->setItemDelegate(new SuggestionDelegate(m_list));
    m_completer->setMaxVisibleItems(kCustomerPickerPopupHeight / kRowHeight);
    m_completer->setWidget(m_field);

    // textEdited fires only for the user's own edits, not for the setText after a pick. Choosing a
    // customer therefore does not drop it again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        // Any edit drops the current customer before the suggestions are refreshed.
        Q_EMIT customerDropped();
        showSuggestions(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_field->clear();
        m_clear->setVisible(false);
        m_list->hide();
        Q_EMIT customerDropped();
        m_field->setFocus();
    });
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        // The completer is unfiltered, so the activated index is a row of the suggestions model
        // itself.
        const Customer picked = m_suggestions->customerAt(index.row());
        m_field->setText(picked.name);
        m_clear->setVisible(true);
        Q_EMIT customerPicked(picked);
    });
    retranslate();
}

void CustomerPicker::setBalances(const PartyBalances& balances)
{
    m_suggestions->setBalances(balances);
}

void CustomerPicker::retranslate()
{
    m_field->setPlaceholderText(QStringLiteral("Cari nama, telepon, email, alamat, atau ID"));
    m_clear->setToolTip(QStringLiteral("Pelanggan umum"));
}

void CustomerPicker::showSuggestions(const QString& text)
{
    m_suggestions->setQuery(text);
    // A query with no matches hides the popup instead of showing an empty list.
    if (m_suggestions->rowCount() == 0) {
        m_list->hide();
        return;
    }
    // Balances are requested once per picker, and only when there are suggestions to show them on.
    if (!m_balancesAsked) {
        m_balancesAsked = true;
        Q_EMIT balancesWanted();
    }
    // The popup is as wide as the field, capped at 500 px.
    m_completer->complete(QRect(0, 0, std::min(kPopupWidth, m_field->width()), m_field->height()));
}

}  // namespace tessaly

#include "moc_customer_picker.cpp"
