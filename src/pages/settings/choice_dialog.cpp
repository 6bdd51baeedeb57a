/*
 * Presents choices as large clickable rows in a scrolling dialog and returns the code of the row
 * that was clicked. Each row is a push button holding an icon and two labels; the labels pass
 * mouse events through to the button. A click stores the row's code in m_chosen and accepts the
 * dialog. askChoice opens the dialog, awaits its finished signal, and returns the code only when
 * the result is Accepted and a code was stored.
 */
#include "pages/settings/choice_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace tessaly {

namespace {

const int kChoiceDialogWidth = 460;
const int kChoiceRowHeight = 64;

class ChoiceDialog final : public BackdropDialog {
public:
    ChoiceDialog(QWidget* window, const QString& name, const QString& title, const QList<ChoiceRow>& rows)
        : BackdropDialog(window, title)
    {
        setObjectName(name);
        setClosesOnOutsidePress(false);
        const int width = fitCardToBody(kChoiceDialogWidth);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid / 2);
        for (const ChoiceRow& row : rows)
            column->addWidget(rowButton(name, row));
        auto* scroller = new QScrollArea;
        scroller->setObjectName(name + QStringLiteral("Rows"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setWidget(list);
        scroller->setFixedWidth(width);
        // Reserves height for up to four rows and lets the rest scroll. Three rows get 3 × (64 +
        // kGrid / 2); ten rows get the same height as four.
        scroller->setMinimumHeight(std::min<int>(int(rows.size()), 4) * (kChoiceRowHeight + theme::kGrid / 2));
        setBody(scroller);
        auto* cancel = new QPushButton(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        cancel->setObjectName(name + QStringLiteral("Cancel"));
        theme::setRole(cancel, "text");
        // Cancel rejects without setting m_chosen, so askChoice returns nothing.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        addButton(cancel);
    }

    const QString& chosen() const { return m_chosen; }

private:
    QString m_chosen;

    QPushButton* rowButton(const QString& name, const ChoiceRow& row)
    {
        const QColor colour = row.danger ? theme::kError : theme::kPrimary;
        auto* button = new QPushButton;
        // The row's object name joins the dialog's name and the row's code, so two dialogs with
        // equal codes still differ.
        button->setObjectName(name + QLatin1Char('_') + row.code);
        theme::setRole(button, "text");
        button->setMinimumHeight(kChoiceRowHeight);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* line = new QHBoxLayout(button);
        line->setContentsMargins(theme::kGrid, theme::kGrid / 2, theme::kGrid, theme::kGrid / 2);
        line->setSpacing(2 * theme::kGrid);
        QLabel* icon = iconLabel(row.icon, colour, 28);
        // The icon and the labels ignore the mouse so that a press anywhere on the row reaches the
        // button underneath.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(row.title);
        title->setObjectName(QStringLiteral("choiceTitle"));
        // A dangerous row colours its title with the error colour through a style sheet, on top of
        // the red icon.
        if (row.danger)
            title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::kError.name()));
        else
            title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        auto* subtitle = new QLabel(row.subtitle);
        subtitle->setObjectName(QStringLiteral("choiceSubtitle"));
        subtitle->setWordWrap(true);
        theme::setRole(subtitle, "muted");
        for (QLabel* label : {title, subtitle})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        setEnterRule(button, false);
        // The code is copied into the lambda, so the click does not depend on the rows list
        // outliving the constructor.
        connect(button, &QPushButton::clicked, this, [this, code = row.code] {
            m_chosen = code;
            accept();
        });
        return button;
    }
};

}  // namespace

QCoro::Task<std::optional<QString>> askChoice(QWidget* window, QString name, QString title, QList<ChoiceRow> rows)
{
    auto* dialog = new ChoiceDialog(window, name, title, rows);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // Read before deleteLater, and copied, because the reference from chosen() points into the
    // dialog.
    const QString chosen = dialog->chosen();
    dialog->deleteLater();
    // An empty code also counts as no answer, so a row whose code is empty can never be returned.
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

}  // namespace tessaly
