/*
 * Builds the labels of master-list cells and the clickable id cell. styleValue gives every value
 * label the same body font, one elided line and a dash for empty text. partyIdValue adds a
 * ClickAction event filter whose click runs copyPartyId, which answerPartyRowClicks also calls.
 */
#include "pages/parties/party_cells.h"

#include "domain/party_balances.h"
#include "platform/platform_services.h"
#include "ui/elided_label.h"
#include "workspace/shell_actions.h"

#include <QFont>
#include <QMouseEvent>

namespace tessaly {

namespace {

constexpr int kBodyPixels = 14;

// Runs an action when the watched widget is clicked with the left button.
class ClickAction final : public QObject {
public:
    // Parented to the watched widget, so it is deleted along with it.
    ClickAction(QWidget* watched, std::function<void()> onClick) : QObject(watched), m_onClick(std::move(onClick))
    {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* release = static_cast<QMouseEvent*>(event);
            const auto* widget = static_cast<QWidget*>(watched);
            // A release outside the widget's rect, for example after dragging off it, does not
            // count as a click.
            if (release->button() == Qt::LeftButton && widget->rect().contains(release->position().toPoint()))
                m_onClick();
        }
        // The click is only observed: the base filter's result is returned, so the release still
        // reaches the widget.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

// The theme's fonts draw digits at equal width by default (Qt 6.4 cannot ask for "tnum").
void styleValue(ElidedLabel* label, const QString& text, bool strong)
{
    label->setObjectName(QStringLiteral("masterValue"));
    QFont font = label->font();
    font.setPixelSize(kBodyPixels);
    font.setWeight(strong ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    label->setMaximumLines(1);
    // An empty text shows "—", so the cell never looks blank.
    label->setFullText(text.isEmpty() ? QStringLiteral("—") : text);
}

}  // namespace

QLabel* masterValue(const QString& text, bool strong, QWidget* parent)
{
    auto* label = new ElidedLabel(parent);
    styleValue(label, text, strong);
    return label;
}

QWidget* partyIdValue(const QString& id, PlatformServices& platform, ShellActions& actions, QWidget* parent)
{
    auto* label = new ElidedLabel(parent);
    styleValue(label, shortPartyId(id), false);
    // platform and actions are captured by reference, so both must outlive the label. id is
    // captured by value, and the full id is copied even though the label shows only the short
    // form.
    new ClickAction(label, [&platform, &actions, id] { copyPartyId(platform, actions, id); });
    // Set after styleValue, because styleValue names the label masterValue.
    label->setObjectName(QStringLiteral("partyIdValue"));
    label->setToolTip(partyIdToolTip(id));
    return label;
}

QString partyIdToolTip(const QString& id)
{
    return QStringLiteral("ID lengkap: ") + id + QStringLiteral("\nKlik untuk menyalin");
}

void copyPartyId(PlatformServices& platform, ShellActions& actions, const QString& id)
{
    platform.copyText(id);
    actions.notify(QStringLiteral("ID disalin"));
}

}  // namespace tessaly
