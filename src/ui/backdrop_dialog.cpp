/*
 * A frameless, translucent, window-modal dialog that covers its parent window with a dimmed
 * backdrop and shows its content in a centred card: a title, an optional body below it and a
 * right-aligned row of buttons. It filters the window's events to follow its moves and resizes. It
 * filters the buttons' events so that Enter gives a single click. A press outside the card can
 * reject the dialog, except just after it was shown.
 */
#include "ui/backdrop_dialog.h"

#include "ui/theme/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

const QColor kBackdrop{0, 0, 0, 0x8A};
const int kCardPadding = 3 * theme::kGrid;
// The card's outline, drawn by the style sheet.
const int kCardBorder = 1;

}  // namespace

BackdropDialog::BackdropDialog(QWidget* window, const QString& title)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint), m_window(window)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("dialogCard"));
    theme::setRole(m_card, "card");
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    m_cardLayout->setSpacing(2 * theme::kGrid);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    theme::setRole(heading, "title");
    m_cardLayout->addWidget(heading);
    m_heading = heading;

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(theme::kGrid);
    m_buttons->addStretch();
    m_cardLayout->addLayout(m_buttons);

    if (window) {
        coverWindow();
        window->installEventFilter(this);
    }
}

BackdropDialog::~BackdropDialog()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void BackdropDialog::setBody(QWidget* body)
{
    // Index 1 is directly below the title, or the title row made by decorateTitle, and above the
    // buttons; a second call places its widget above the first.
    m_cardLayout->insertWidget(1, body);
}

void BackdropDialog::setClosesOnOutsidePress(bool closes)
{
    m_closesOnOutsidePress = closes;
}

int BackdropDialog::setCardWidth(int width)
{
    m_card->setFixedWidth(width);
    // Returns the width left for content: a card of width w holds w − 2 × (kCardPadding +
    // kCardBorder).
    return width - 2 * (kCardPadding + kCardBorder);
}

int BackdropDialog::fitCardToBody(int bodyWidth)
{
    const QMargins margins = layout()->contentsMargins();
    const int inside = 2 * (kCardPadding + kCardBorder);
    // The body gets the dialog width minus the outer margins and the card's padding and border,
    // clamped between 0 and the requested width; the card is then sized around it.
    const int fitting = std::clamp(width() - margins.left() - margins.right() - inside, 0, bodyWidth);
    m_card->setFixedWidth(fitting + inside);
    return fitting;
}

void BackdropDialog::addButton(QPushButton* button)
{
    setEnterRule(button, false);
    m_buttons->addWidget(button);
}

void BackdropDialog::setEnterRule(QPushButton* button, bool pressedByEnter)
{
    // The dialog gives Enter to a focused button itself (eventFilter), so that a held key answers once.
    button->setAutoDefault(false);
    button->installEventFilter(this);
    if (pressedByEnter)
        button->setDefault(true);
}

DialogButtons BackdropDialog::addMainButtons(const QString& cancelName, const QString& mainName, EnterPresses enter)
{
    DialogButtons buttons;
    if (!cancelName.isEmpty()) {
        buttons.cancel = new QPushButton;
        buttons.cancel->setObjectName(cancelName);
        theme::setRole(buttons.cancel, "text");
        connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
        addButton(buttons.cancel);
        setEnterRule(buttons.cancel, enter == EnterPresses::Cancel);
    }
    buttons.main = new QPushButton;
    buttons.main->setObjectName(mainName);
    theme::setRole(buttons.main, "primary");
    addButton(buttons.main);
    // The main button takes Enter when asked to, or when there is no cancel button. The stretch
    // added first keeps the buttons right-aligned, with cancel before main.
    setEnterRule(buttons.main, enter == EnterPresses::Main || !buttons.cancel);
    return buttons;
}

void BackdropDialog::decorateTitle(QWidget* leading, QWidget* trailing)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(theme::kGrid);
    m_cardLayout->removeWidget(m_heading);
    if (leading)
        line->addWidget(leading);
    line->addWidget(m_heading, 1);
    if (trailing)
        line->addWidget(trailing);
    m_cardLayout->insertLayout(0, line);
}

bool BackdropDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // An auto-repeated Enter on a button is consumed without a click, so holding the key
            // answers once.
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
    }
    // Moves and resizes of the window keep the backdrop covering it; the event is still passed on.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        coverWindow();
    return QDialog::eventFilter(watched, event);
}

void BackdropDialog::showEvent(QShowEvent* event)
{
    m_shown.start();
    QDialog::showEvent(event);
}

void BackdropDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button, else the default one while it is enabled; a held Enter answers once.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->isAutoRepeat()) {
        event->accept();
        return;
    }
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); enter && focused) {
        event->accept();
        focused->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BackdropDialog::mousePressEvent(QMouseEvent* event)
{
    // The press position and the card's geometry are both in the dialog's coordinates, because the
    // card is a child laid out in the dialog.
    if (!m_card->geometry().contains(event->position().toPoint())) {
        // A double click's second press (a double-click event arrives here too) lands on a dialog that its
        // first press opened.
        const bool openedByThisClick = m_shown.isValid() && m_shown.elapsed() < qApp->doubleClickInterval();
        if (m_closesOnOutsidePress && !openedByThisClick)
            reject();
        // An outside press never reaches the base handler, whether or not it closed the dialog.
        return;
    }
    QDialog::mousePressEvent(event);
}

void BackdropDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackdrop);
}

void BackdropDialog::coverWindow()
{
    // The dialog is a top-level window, so its geometry is given in screen coordinates from the
    // window's mapped origin and its size.
    setGeometry(QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()));
}

}  // namespace tessaly

#include "moc_backdrop_dialog.cpp"
