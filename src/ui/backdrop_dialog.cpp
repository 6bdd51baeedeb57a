#include "ui/backdrop_dialog.h"

#include "ui/theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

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
    m_cardLayout->insertWidget(1, body);
}

void BackdropDialog::setClosesOnOutsidePress(bool closes)
{
    m_closesOnOutsidePress = closes;
}

int BackdropDialog::setCardWidth(int width)
{
    m_card->setFixedWidth(width);
    return width - 2 * (kCardPadding + kCardBorder);
}

void BackdropDialog::addButton(QPushButton* button)
{
    // Enter in a one-line field must not press a button.
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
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
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        coverWindow();
    return QDialog::eventFilter(watched, event);
}

void BackdropDialog::mousePressEvent(QMouseEvent* event)
{
    if (!m_card->geometry().contains(event->position().toPoint())) {
        if (m_closesOnOutsidePress)
            reject();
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
    setGeometry(QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()));
}

}  // namespace tessaly

#include "moc_backdrop_dialog.cpp"
