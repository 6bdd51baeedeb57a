/*
 * Builds a list page's count line: a muted count label that takes the spare width, then a flow
 * layout holding the sort button and the card/list switch. Picking an order or a view only emits
 * sortChosen or listModeChosen; the widget changes its shown state only when the owner calls
 * setSortCode or setListMode back. resizeEvent turns the outer box between one row and a column at
 * kCountBesideWidth. changeEvent relabels the switch when the language changes.
 */
#include "ui/lists/list_count_line.h"

#include "core/app_locale.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/lists/list_sort.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>

namespace tessaly {

namespace {

constexpr int kCountBesideWidth = 760;

// A button whose face is a layout of its own: as wide as that layout wants.
class LaidOutButton final : public QPushButton {
public:
    // The icons and text sit in a child layout rather than in the button's own text, so the plain
    // hint would not count them; taking the larger size keeps the face unclipped, and the minimum
    // equals it so layouts never squeeze it.
    QSize sizeHint() const override { return QPushButton::sizeHint().expandedTo(layout()->sizeHint()); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A checkable button; its "segment" property carries its place in the pair ("first" or "last") for
// the theme to read.
QPushButton* segment(const char* name, const char* position)
{
    auto* button = new QPushButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    theme::setRole(button, "segment");
    button->setProperty("segment", QString::fromLatin1(position));
    return button;
}

}  // namespace

ListCountLine::ListCountLine(QWidget* parent)
    : QWidget(parent),
      m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)),
      m_count(new QLabel),
      m_sortButton(new LaidOutButton),
      m_sortMenu(new QMenu(this)),
      m_sortChoices(new QActionGroup(this)),
      m_cardButton(segment("cardViewButton", "first")),
      m_listButton(segment("listViewButton", "last"))
{
    setObjectName(QStringLiteral("countLine"));
    m_count->setObjectName(QStringLiteral("listCount"));
    theme::setRole(m_count, "muted");

    // The sort menu's face: a sort icon, "Urutkan: " and the current order, a down arrow.
    m_sortButton->setObjectName(QStringLiteral("sortButton"));
    theme::setRole(m_sortButton, "outlined");
    m_sortButton->setToolTip(QStringLiteral("Pilih urutan daftar"));
    auto* face = new QHBoxLayout(m_sortButton);
    face->setContentsMargins(12, 0, 8, 0);
    face->setSpacing(6);
    face->addWidget(iconLabel(QStringLiteral("sort"), theme::kText, 20));
    auto* sortText = new QLabel;
    sortText->setObjectName(QStringLiteral("sortText"));
    face->addWidget(sortText);
    face->addWidget(iconLabel(QStringLiteral("arrow_drop_down"), theme::kText, 20));
    // Clicks on the icons and the text pass through to the button, so any point of its face opens
    // the menu.
    for (QLabel* label : m_sortButton->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_sortMenu->setObjectName(QStringLiteral("sortMenu"));
    m_sortChoices->setExclusive(true);
    for (const QString& code : sortCodes()) {
        QAction* choice = m_sortMenu->addAction(escapeMnemonic(sortLabel(code)));
        choice->setData(code);
        choice->setCheckable(true);
        m_sortChoices->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, code] {
            // Choosing the order already shown emits nothing; m_sortCode itself changes only in
            // setSortCode.
            if (code != m_sortCode)
                Q_EMIT sortChosen(code);
        });
    }
    // The menu opens under the button's bottom-left corner, mapped to global coordinates.
    connect(m_sortButton, &QPushButton::clicked, this,
            [this] { m_sortMenu->popup(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height()))); });

    m_cardButton->setIcon(iconNamed(QStringLiteral("grid_view"), theme::kPrimary));
    m_listButton->setIcon(iconNamed(QStringLiteral("view_list"), theme::kPrimary));
    // The group is exclusive by default, so checking one segment unchecks the other.
    auto* segments = new QButtonGroup(this);
    segments->addButton(m_cardButton);
    segments->addButton(m_listButton);
    connect(m_cardButton, &QPushButton::clicked, this, [this] { Q_EMIT listModeChosen(false); });
    connect(m_listButton, &QPushButton::clicked, this, [this] { Q_EMIT listModeChosen(true); });
    auto* viewSwitch = new QHBoxLayout;
    viewSwitch->setSpacing(0);
    viewSwitch->addWidget(m_cardButton);
    viewSwitch->addWidget(m_listButton);
    auto* switchBox = new QWidget;
    switchBox->setLayout(viewSwitch);
    viewSwitch->setContentsMargins(0, 0, 0, 0);

    auto* controls = new FlowLayout(theme::kGrid);
    controls->addWidget(m_sortButton);
    controls->addWidget(switchBox);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::kGrid);
    m_layout->addWidget(m_count, 1);
    m_layout->addLayout(controls);

    // Starts on the default order and card view until the owner sets its stored state; since
    // m_beside starts true, the box starts as a row and the first resize decides the real
    // arrangement.
    setSortCode(kDefaultSortCode);
    setListMode(false);
    retranslate();
}

void ListCountLine::setCountText(const QString& text)
{
    m_count->setText(text);
}

QString ListCountLine::countText() const
{
    return m_count->text();
}

void ListCountLine::setSortCode(const QString& code)
{
    m_sortCode = code;
    for (QAction* choice : m_sortChoices->actions())
        choice->setChecked(choice->data().toString() == code);
    // The label is found by the object name set in the constructor; updateGeometry lets the flow
    // layout measure the button again after the text changes width.
    m_sortButton->findChild<QLabel*>(QStringLiteral("sortText"))
        ->setText(QStringLiteral("Urutkan: ") + sortLabel(code));
    m_sortButton->updateGeometry();
}

void ListCountLine::setListMode(bool listMode)
{
    m_listButton->setChecked(listMode);
    m_cardButton->setChecked(!listMode);
}

void ListCountLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeFor(event->size().width());
}

void ListCountLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void ListCountLine::arrangeFor(int width)
{
    const bool beside = width >= kCountBesideWidth;
    // Only crossing the threshold changes anything: at 760 pixels the row stays, at 759 the count
    // moves above the controls, and a move from 800 to 780 does nothing.
    if (beside == m_beside)
        return;
    m_beside = beside;
    m_layout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The count stretches only in a row; in a column a stretch would give it the spare height.
    m_layout->setStretch(0, beside ? 1 : 0);
}

void ListCountLine::retranslate()
{
    m_cardButton->setText(tx(QStringLiteral("Kartu"), QStringLiteral("Cards")));
    m_listButton->setText(tx(QStringLiteral("Daftar"), QStringLiteral("List")));
}

}  // namespace tessaly

#include "moc_list_count_line.cpp"
