/*
 * Builds the shared widgets of the commercial tabs and runs their modal dialogs. CommercialHeading
 * keeps its icon, texts and optional action in one grid and rebuilds that grid only when its width
 * crosses 650 pixels. runCommercialDialog makes a CommercialDialog, which puts the fields in a
 * CommercialDialogScroll when a body height is given and accepts only once the check returns no
 * refusal. The coroutine then waits for QDialog::finished and schedules the dialog's deletion. The
 * small factories give the tabs and dialogs their common object names, roles and sizes.
 */
#include "pages/commercial/commercial_pieces.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

// The comparison is strictly less-than: at 649 pixels of width the heading stacks, at 650 it stays
// side by side.
const int kStackedBelow = 650;
const int kIconSize = 32;
const int kStackedIconSize = 26;

}  // namespace

// The constructor calls arrange(false) so that the grid is filled before any resize event; the
// first resize narrower than the threshold then restacks it.
CommercialHeading::CommercialHeading(const QString& icon, QWidget* action, QWidget* parent)
    : QWidget(parent),
      m_icon(icon),
      m_iconLabel(new QLabel),
      m_title(new QLabel),
      m_subtitle(new QLabel),
      m_action(action),
      m_layout(new QGridLayout(this))
{
    setObjectName(QStringLiteral("commercialHeading"));
    m_title->setObjectName(QStringLiteral("commercialHeadingTitle"));
    m_subtitle->setObjectName(QStringLiteral("commercialHeadingSubtitle"));
    theme::setRole(m_title, "headline");
    theme::setRole(m_subtitle, "muted");
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(2 * theme::kGrid);
    m_layout->setVerticalSpacing(theme::kGrid / 2);
    arrange(false);
}

void CommercialHeading::setTexts(const QString& title, const QString& subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

void CommercialHeading::resizeEvent(QResizeEvent* event)
{
    // Comparing with m_stacked means that resizes within the same band neither rebuild the grid
    // nor render the pixmap again.
    const bool stacked = event->size().width() < kStackedBelow;
    if (stacked != m_stacked)
        arrange(stacked);
    QWidget::resizeEvent(event);
}

// The icon, title and subtitle keep the same cells in both modes; only the icon size and the
// action's cell change. Each widget is taken out before it is placed, so that it sits in one cell
// only.
void CommercialHeading::arrange(bool stacked)
{
    m_stacked = stacked;
    const int size = stacked ? kStackedIconSize : kIconSize;
    // The pixmap is rendered at the target size rather than scaled by the label, so the icon stays
    // sharp at 26 and 32 pixels.
    m_iconLabel->setPixmap(iconNamed(m_icon, theme::kPrimary).pixmap(size, size));
    m_iconLabel->setFixedSize(size, size);
    m_layout->removeWidget(m_iconLabel);
    m_layout->removeWidget(m_title);
    m_layout->removeWidget(m_subtitle);
    m_layout->addWidget(m_iconLabel, 0, 0, 2, 1, Qt::AlignTop);
    m_layout->addWidget(m_title, 0, 1);
    m_layout->addWidget(m_subtitle, 1, 1);
    m_layout->setColumnStretch(1, 1);
    // Without an action only the icon and text columns are used.
    if (!m_action)
        return;
    m_layout->removeWidget(m_action);
    // When stacked, the action fills row 2 across three columns and expands horizontally, so it
    // runs full width under the texts. Otherwise it takes column 2 beside both text rows, keeps a
    // fixed size and is centred vertically.
    if (stacked) {
        m_action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_layout->addWidget(m_action, 2, 0, 1, 3);
    } else {
        m_action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_layout->addWidget(m_action, 0, 2, 2, 1, Qt::AlignVCenter);
    }
}

CommercialEmpty::CommercialEmpty(QWidget* parent) : QFrame(parent), m_message(new QLabel)
{
    setObjectName(QStringLiteral("commercialEmpty"));
    theme::setRole(this, "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    column->setSpacing(theme::kGrid);
    column->addWidget(iconLabel(QStringLiteral("inbox"), theme::kMutedText, 40), 0, Qt::AlignHCenter);
    m_message->setObjectName(QStringLiteral("commercialEmptyMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    theme::setRole(m_message, "muted");
    column->addWidget(m_message);
}

void CommercialEmpty::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString CommercialEmpty::message() const
{
    return m_message->text();
}

namespace {

const int kDialogFieldGap = 12;

class CommercialDialog final : public BackdropDialog {
public:
    CommercialDialog(QWidget* window, const CommercialDialogSpec& spec, const QList<QWidget*>& fields,
                     CommercialDialogCheck check)
        : BackdropDialog(window, spec.title), m_check(std::move(check))
    {
        setObjectName(spec.name);
        if (spec.width > 0)
            setCardWidth(spec.width);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        m_message = new QLabel;
        m_message->setObjectName(spec.name + QStringLiteral("Message"));
        m_message->setWordWrap(true);
        m_message->hide();
        theme::setRole(m_message, "error");
        column->addWidget(m_message);
        // A positive bodyHeight puts the fields in a fixed-height scroll area that takes the spare
        // room. Otherwise they are added directly, and the dialog grows with them.
        if (spec.bodyHeight > 0) {
            auto* scroll = new CommercialDialogScroll(fields);
            scroll->setFixedHeight(spec.bodyHeight);
            column->addWidget(scroll, 1);
        } else {
            for (QWidget* field : fields)
                column->addWidget(field);
        }
        setBody(body);

        const DialogButtons buttons =
            addMainButtons(spec.name + QStringLiteral("Cancel"), spec.name + QStringLiteral("Confirm"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        buttons.main->setText(spec.confirmText);
        // The confirm button does not accept directly; it goes through confirmIfAccepted so that
        // the check can refuse.
        connect(buttons.main, &QPushButton::clicked, this, [this] { confirmIfAccepted(); });
        // withConfirm is called after the button's text is set, so a caller can disable it or
        // connect to it.
        if (spec.withConfirm)
            spec.withConfirm(buttons.main);
    }

private:
    CommercialDialogCheck m_check;
    QLabel* m_message;

    void confirmIfAccepted()
    {
        // Without a check, every confirm accepts. A refusal only shows the message; the fields are
        // not rebuilt, so what was typed stays.
        const std::optional<QString> refusal = m_check ? m_check() : std::nullopt;
        if (!refusal) {
            accept();
            return;
        }
        m_message->setText(*refusal);
        m_message->show();
    }
};

}  // namespace

CommercialDialogScroll::CommercialDialogScroll(const QList<QWidget*>& fields, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("commercialDialogScroll"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The scroll bar is always shown, which keeps the width of the viewport steady; the 14-pixel
    // right margin set below keeps the fields clear of the bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #AAB4C3; border-radius: 4px; min-height: 32px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 14, 8);
    layout->setSpacing(kDialogFieldGap);
    for (QWidget* field : fields)
        layout->addWidget(field);
    // The trailing stretch keeps the fields at the top when they are shorter than the fixed
    // height.
    layout->addStretch();
    setWidget(column);
    // The column paints no background of its own, so the dialog card shows through behind the
    // fields.
    column->setAutoFillBackground(false);
}

void arrangeCommercialTab(QWidget* tab, QWidget* heading, QWidget* list)
{
    auto* column = new QVBoxLayout(tab);
    // The bottom margin is zero so that the list reaches the tab's lower edge; the stretch factor
    // of 1 gives the list all remaining height.
    column->setContentsMargins(3 * theme::kGrid, 2 * theme::kGrid, 3 * theme::kGrid, 0);
    column->setSpacing(2 * theme::kGrid);
    column->addWidget(heading);
    column->addWidget(list, 1);
}

QPushButton* commercialAddButton(const QString& objectName)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setIcon(iconNamed(QStringLiteral("add"), Qt::white));
    theme::setRole(button, "primary");
    return button;
}

QLineEdit* commercialLineEdit(const QString& objectName, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(40);
    return edit;
}

QCoro::Task<bool> runCommercialDialog(QWidget* window, CommercialDialogSpec spec, QList<QWidget*> fields,
                                      CommercialDialogCheck check)
{
    // The dialog is held by QPointer because it can be destroyed while the coroutine is suspended.
    // open() returns at once, so finished cannot fire before its awaiter is made on the next line.
    QPointer<CommercialDialog> dialog = new CommercialDialog(window, spec, fields, std::move(check));
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(finished);
    // deleteLater rather than delete, since the coroutine resumes from inside the dialog's own
    // finished emission.
    if (dialog)
        dialog->deleteLater();
    // Only Accepted counts; Cancel, Escape or a press outside the card yield false.
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly

#include "moc_commercial_pieces.cpp"
