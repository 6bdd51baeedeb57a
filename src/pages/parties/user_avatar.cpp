/*
 * Shows a user's photo clipped to a circle, with a person icon drawn on a filled circle until a
 * lookup through the workspace returns a file. The constructor draws the icon and then starts
 * lookUpPhoto. showPicture records that a picture was chosen, so a lookup that finishes later
 * leaves it in place. showPhoto is the shared path that scales, clips and records the file shown,
 * and the click handler passes that file to the preview.
 */
#include "pages/parties/user_avatar.h"

#include "core/async.h"
#include "ui/icons/icon.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace tessaly {

UserAvatar::UserAvatar(Workspace& workspace, QString userId, int radius, QWidget* parent)
    : QLabel(parent), m_userId(std::move(userId)), m_radius(radius)
{
    setObjectName(QStringLiteral("userAvatar"));
    setFixedSize(2 * radius, 2 * radius);
    showPersonIcon();
    // The icon is set before the lookup starts, so the label has a picture while the workspace
    // answers.
    runAction(QStringLiteral("look up the user's photo"), lookUpPhoto(workspace));
}

void UserAvatar::showPersonIcon()
{
    const int diameter = 2 * m_radius;
    QPixmap pixmap(diameter, diameter);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE3, 0xEA, 0xF7));
    painter.drawEllipse(0, 0, diameter, diameter);
    // The icon takes three fifths of the diameter and is centred: for the default radius 22, the
    // diameter is 44, the icon 26 (44*3/5 truncated) and its offset 9.
    const int iconSize = diameter * 3 / 5;
    painter.drawPixmap((diameter - iconSize) / 2, (diameter - iconSize) / 2,
                       iconNamed(QStringLiteral("person"), theme::kPrimary).pixmap(iconSize, iconSize));
    painter.end();
    setPixmap(pixmap);
}

QCoro::Task<> UserAvatar::lookUpPhoto(Workspace& workspace)
{
    // The widget can be destroyed while the lookup is awaited; the guard turns null then, and the
    // short-circuit in the check below reads no member of a destroyed widget.
    const QPointer<UserAvatar> self(this);
    auto lookingUp = workspace.userPhoto(m_userId);
    const std::optional<QString> file = co_await std::move(lookingUp);
    if (!self || !file || m_pictureChosen)
        co_return;
    showPhoto(*file);
}

void UserAvatar::showPicture(const QString& file)
{
    // The or keeps the flag set from an earlier chosen picture when this file cannot be read; a
    // failed file also leaves the current pixmap shown.
    m_pictureChosen = showPhoto(file) || m_pictureChosen;
}

bool UserAvatar::showPhoto(const QString& file)
{
    // A circle: rounded corners of half the size.
    const int diameter = 2 * m_radius;
    const QPixmap source(file);
    if (source.isNull())
        return false;
    // Expanding makes the shorter side equal the diameter, so the image covers the whole circle.
    // For diameter 44, a 200x100 source becomes 88x44, and the brush origin below is (-22, 0),
    // which centres the overflow.
    const QPixmap scaled = source.scaled(diameter, diameter, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap circle(diameter, diameter);
    circle.fill(Qt::transparent);
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QBrush(scaled));
    painter.setPen(Qt::NoPen);
    painter.setBrushOrigin((diameter - scaled.width()) / 2, (diameter - scaled.height()) / 2);
    painter.drawEllipse(0, 0, diameter, diameter);
    painter.end();
    m_photoFile = file;
    setPixmap(circle);
    return true;
}

void UserAvatar::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Runs on every release, also while the icon is shown and m_photoFile is empty.
    showPhotoPreview(this, m_photoFile, QStringLiteral("Foto pengguna"));
}

}  // namespace tessaly

#include "moc_user_avatar.cpp"
