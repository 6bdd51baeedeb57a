/*
 * Builds the small widgets the payment dialog's parts assemble: captioned inputs, a field with a
 * rupiah prefix, a warning card, and note or error labels, styled through theme roles. Each
 * builder returns a new widget without a parent; it becomes owned once the caller adds it to a
 * layout. keepText and showAmountMessage are the refreshers the dialog calls when it redraws.
 */
#include "pages/selling/checkout_widgets.h"

#include "pages/selling/checkout_amounts.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tessaly {

namespace {

const QColor kCheckoutWidgetsErrorContainer{0xFD, 0xE7, 0xE4};
const QColor kOnErrorContainer{0x41, 0x0E, 0x0B};

}  // namespace

QWidget* labelledInput(QLabel* caption, QWidget* input, QLabel* note)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Caption, input and note are spaced half a theme grid apart.
    layout->setSpacing(theme::kGrid / 2);
    theme::setRole(caption, "note");
    layout->addWidget(caption);
    layout->addWidget(input);
    if (note) {
        note->setWordWrap(true);
        theme::setRole(note, "note");
        layout->addWidget(note);
    }
    return box;
}

QLineEdit* lineInput(const QString& objectName)
{
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setMinimumHeight(theme::kButtonHeight);
    return field;
}

QWidget* rupiahInput(QLineEdit* input)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::kGrid / 2);
    auto* prefix = new QLabel(QStringLiteral("Rp "));
    theme::setRole(prefix, "muted");
    row->addWidget(prefix);
    // The input takes the spare width, while the prefix keeps its natural size.
    row->addWidget(input, 1);
    return box;
}

QFrame* warningCard(const QString& objectName, QLabel* title, QLabel* text)
{
    auto* card = new QFrame;
    card->setObjectName(objectName);
    // The selector is scoped by object name, so the background fills this card only. Labels are
    // frames too, but they take just the on-error text colour.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; } QLabel { color: %3; }")
                            .arg(objectName, kCheckoutWidgetsErrorContainer.name(), kOnErrorContainer.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    // The icon is aligned to the top, so it stays beside the title when the text wraps.
    row->addWidget(iconLabel(QStringLiteral("warning_amber"), kOnErrorContainer, 24), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    text->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    return card;
}

void keepText(QLineEdit* field, const QString& text)
{
    // setText moves the cursor to the end. Setting identical text on every redraw would therefore
    // throw the cursor away while the user is typing mid-field.
    if (field->text() != text)
        field->setText(text);
}

QLabel* noteLabel(const QString& objectName)
{
    auto* label = new QLabel;
    // An empty name leaves the label unnamed.
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setWordWrap(true);
    theme::setRole(label, "note");
    return label;
}

QLabel* amountMessage(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    theme::setRole(label, "error");
    label->hide();
    return label;
}

void showAmountMessage(QLabel* message, const QString& typed)
{
    const bool holdsAmount = typedAmount(typed).has_value();
    // Text the typed-amount parser accepts hides the label and clears it; anything else shows the
    // not-an-amount message.
    message->setText(holdsAmount ? QString() : notAnAmountMessage());
    message->setVisible(!holdsAmount);
}

}  // namespace tessaly
