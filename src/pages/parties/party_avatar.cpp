/*
 * Draws a fixed-size round avatar for a party and swaps in the party's photo once the workspace
 * reports one. The constructor starts lookUpPhoto through runAction. The lookup stores a
 * pre-scaled pixmap and the file path, and paintEvent and mouseReleaseEvent choose between the
 * icon and the photo from those two members.
 */
#include "pages/parties/party_avatar.h"

#include "core/async.h"
#include "ui/icons/icon.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tessaly {

namespace {

const QColor kAvatarTint{0xE3, 0xEA, 0xF7};
constexpr int kPartyAvatarIconSize = 24;

}  // namespace

PartyAvatar::PartyAvatar(Workspace& workspace, const QString& kind, const QString& id, const QString& iconName,
                         QWidget* parent)
    : QWidget(parent), m_kind(kind), m_iconName(iconName)
{
    setObjectName(QStringLiteral("partyAvatar"));
    // 46 by 46 pixels, the circle's diameter.
    setFixedSize(2 * kRadius, 2 * kRadius);
    runAction(QStringLiteral("show a party photo"), lookUpPhoto(workspace, id));
}

QCoro::Task<> PartyAvatar::lookUpPhoto(Workspace& workspace, QString id)
{
    // Guards against the widget being deleted while the workspace looks the photo up.
    const QPointer<PartyAvatar> self(this);
    auto looking = workspace.partyPhoto(m_kind, id);
    const std::optional<QString> file = co_await std::move(looking);
    if (!self || !file)
        co_return;
    // A missing or unreadable file gives a null pixmap, so the avatar keeps its icon and has no
    // click action.
    const QPixmap picture(*file);
    if (picture.isNull())
        co_return;
    // Scaled in device pixels so the photo stays sharp: at a ratio of 2 the side is 92.
    // KeepAspectRatioByExpanding fills the square, so a 400×300 photo at ratio 1 becomes 61×46.
    const int side = 2 * kRadius * devicePixelRatio();
    m_photo = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_photo.setDevicePixelRatio(devicePixelRatio());
    // m_photoFile is set only after a pixmap has loaded, so hasPhoto() means there is something to
    // show.
    m_photoFile = *file;
    setCursor(Qt::PointingHandCursor);
    update();
}

void PartyAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    if (m_photo.isNull()) {
        painter.fillPath(circle, kAvatarTint);
        // (46 − 24) / 2 = 11 on both axes, which centres the icon.
        const QRect iconRect((width() - kPartyAvatarIconSize) / 2, (height() - kPartyAvatarIconSize) / 2,
                             kPartyAvatarIconSize, kPartyAvatarIconSize);
        iconNamed(m_iconName, theme::kPrimary).paint(&painter, iconRect);
        return;
    }
    // The photo's longer side overflows the square and is centred, for example at x = (46 − 61) /
    // 2 = −7.5, with the circle clip cutting off the excess.
    painter.setClipPath(circle);
    const QSizeF shown = m_photo.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_photo);
}

void PartyAvatar::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must land inside the widget, so pressing and then dragging off cancels the
    // click; the event still goes on to QWidget afterwards.
    if (hasPhoto() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showPhotoPreview(window(), m_photoFile, QStringLiteral("Foto ") + m_kind);
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tessaly

#include "moc_party_avatar.cpp"
