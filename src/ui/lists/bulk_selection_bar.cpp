/*
 * Shows the selection bar of a master list and turns its clicks into requests, while the selection
 * stays with its owner. The owner passes the visible ids and the selection through
 * setSelectionState after each change. refresh then sets the box's tick, the count, and whether
 * the clear and action buttons show. A click on the box emits selectionReplaced, computed from
 * that stored state, so the tick changes only once the owner passes the new selection back.
 */
#include "ui/lists/bulk_selection_bar.h"

#include "core/app_locale.h"
#include "ui/flow_layout.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace tessaly {

namespace {

// A box whose ticks are set by its owner only: a press reports the wish, the owner's new selection sets the tick.
class SelectAllBox final : public QCheckBox {
public:
    SelectAllBox() { setTristate(true); }

protected:
    // The empty nextCheckState keeps a click from changing the tick; clicked is still emitted, and
    // the tick waits for setSelectionState.
    void nextCheckState() override {}
};

}  // namespace

BulkSelectionBar::BulkSelectionBar(QList<BulkAction> actions, QWidget* parent)
    : QWidget(parent),
      m_selectAll(new SelectAllBox),
      m_count(new QLabel),
      m_clear(new QPushButton),
      m_layout(new FlowLayout(theme::kGrid, this))
{
    setObjectName(QStringLiteral("bulkSelectionBar"));
    m_selectAll->setObjectName(QStringLiteral("selectAllBox"));
    m_selectAll->setToolTip(QStringLiteral("Pilih semua data yang tampil"));
    m_count->setObjectName(QStringLiteral("selectionCount"));
    m_clear->setObjectName(QStringLiteral("clearSelectionButton"));
    theme::setRole(m_clear, "text");
    // The new selection is computed from the last state the owner passed in, not from the box's
    // tick.
    connect(m_selectAll, &QCheckBox::clicked, this,
            [this] { Q_EMIT selectionReplaced(selectionAfterSelectAll(m_visibleIds, m_selection)); });
    connect(m_clear, &QPushButton::clicked, this, &BulkSelectionBar::clearRequested);

    // The box and its text stay together when the bar wraps.
    auto* selectAll = new QWidget;
    auto* selectAllLine = new QHBoxLayout(selectAll);
    selectAllLine->setContentsMargins(0, 0, 0, 0);
    selectAllLine->setSpacing(theme::kGrid);
    selectAllLine->addWidget(m_selectAll);
    selectAllLine->addWidget(m_count);
    selectAll->setMinimumHeight(theme::kButtonHeight);
    m_layout->addWidget(selectAll);
    m_layout->addWidget(m_clear);
    // setActions runs before retranslate. setActions calls refresh, so the new buttons start
    // hidden while nothing is selected, and the clear button gets its text only in retranslate.
    setActions(actions);
    retranslate();
}

void BulkSelectionBar::setActions(const QList<BulkAction>& actions)
{
    // Deleting the old buttons also takes them out of the layout; the new ones are added after the
    // clear button.
    qDeleteAll(m_actionButtons);
    m_actionButtons.clear();
    for (const BulkAction& action : actions) {
        auto* button = new QPushButton(escapeMnemonic(bulkActionLabel(action.code)));
        button->setObjectName(action.code + QStringLiteral("BulkButton"));
        // The code is kept on the button so that actionButton and retranslate can find and relabel
        // it.
        button->setProperty("bulkAction", action.code);
        button->setEnabled(action.enabled);
        const QString code = action.code;
        connect(button, &QPushButton::clicked, this, [this, code] { Q_EMIT actionRequested(code); });
        m_layout->addWidget(button);
        m_actionButtons.append(button);
    }
    refresh();
}

void BulkSelectionBar::setSelectionState(const QStringList& visibleIds, const QSet<QString>& selection)
{
    m_visibleIds = visibleIds;
    m_selection = selection;
    refresh();
}

QString BulkSelectionBar::countText() const
{
    return m_count->text();
}

QPushButton* BulkSelectionBar::actionButton(const QString& code) const
{
    for (QPushButton* button : m_actionButtons) {
        if (button->property("bulkAction").toString() == code)
            return button;
    }
    return nullptr;
}

void BulkSelectionBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A language change relabels the clear and action buttons; the count text is built the same
    // way in every language.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void BulkSelectionBar::refresh()
{
    m_selectAll->setCheckState(selectAllState(m_visibleIds, m_selection));
    // With no visible ids the box is disabled, since a press would select nothing.
    m_selectAll->setEnabled(!m_visibleIds.isEmpty());
    // The count covers the whole selection, including ids the page does not show.
    m_count->setText(selectionCountText(m_selection.size()));
    const bool anySelected = !m_selection.isEmpty();
    // The clear and action buttons show only while something is selected.
    m_clear->setVisible(anySelected);
    for (QPushButton* button : m_actionButtons)
        button->setVisible(anySelected);
}

void BulkSelectionBar::retranslate()
{
    m_clear->setText(tx(QStringLiteral("Batalkan pilihan"), QStringLiteral("Clear selection")));
    for (QPushButton* button : m_actionButtons)
        button->setText(escapeMnemonic(bulkActionLabel(button->property("bulkAction").toString())));
}

}  // namespace tessaly

#include "moc_bulk_selection_bar.cpp"
