/*
 * Builds the empty-state widget: a themed card holding an inbox icon, a title, a message and a
 * filled add button, centred by stretches on every side. setContent fills the three texts and
 * hides the button when its label is empty. showLoading reuses setContent with loading texts in
 * the app's language and no label, so no button shows while data loads. A click on the button is
 * passed on as actionRequested.
 */
#include "ui/lists/empty_collection.h"

#include "core/app_locale.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tessaly {

namespace {

constexpr int kCardWidth = 420;
constexpr int kIconSize = 48;

}  // namespace

EmptyCollection::EmptyCollection(QWidget* parent)
    : QWidget(parent), m_title(new QLabel), m_message(new QLabel), m_action(new QPushButton)
{
    setObjectName(QStringLiteral("emptyCollection"));
    auto* card = new QFrame;
    theme::setRole(card, "card");
    // The card grows no wider than kCardWidth and no taller than its content, so the stretches
    // around it take the spare space.
    card->setMaximumWidth(kCardWidth);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    m_title->setObjectName(QStringLiteral("emptyTitle"));
    theme::setRole(m_title, "title");
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("emptyMessage"));
    theme::setRole(m_message, "muted");
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_action->setObjectName(QStringLiteral("emptyAction"));
    theme::setRole(m_action, "primary");
    m_action->setIcon(iconNamed(QStringLiteral("add"), Qt::white));
    // The button's click is forwarded unchanged, so the owner only listens to actionRequested.
    connect(m_action, &QPushButton::clicked, this, &EmptyCollection::actionRequested);

    auto* content = new QVBoxLayout(card);
    content->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    content->setSpacing(theme::kGrid);
    content->addWidget(iconLabel(QStringLiteral("inbox"), theme::kMutedText, kIconSize), 0, Qt::AlignHCenter);
    content->addWidget(m_title);
    content->addWidget(m_message);
    content->addSpacing(theme::kGrid);
    content->addWidget(m_action, 0, Qt::AlignHCenter);

    auto* centred = new QVBoxLayout(this);
    centred->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // A stretch of 100 against 1 on each side lets the card take nearly all of a narrow row up to
    // its maximum width; past that, the two side stretches split the rest equally, which keeps the
    // card centred.
    row->addWidget(card, 100);
    row->addStretch(1);
    centred->addStretch();
    centred->addLayout(row);
    centred->addStretch();
}

void EmptyCollection::setContent(const QString& title, const QString& message, const QString& actionLabel)
{
    m_title->setText(title);
    m_message->setText(message);
    m_action->setText(actionLabel);
    // An empty label hides the button, so a title and message alone show no action.
    m_action->setVisible(!actionLabel.isEmpty());
}

void EmptyCollection::showLoading()
{
    setContent(tx(QStringLiteral("Memuat data…"), QStringLiteral("Loading data…")),
               tx(QStringLiteral("Data toko sedang dibaca dari perangkat ini."),
                  QStringLiteral("The shop's data is being read from this device.")));
}

}  // namespace tessaly

#include "moc_empty_collection.cpp"
