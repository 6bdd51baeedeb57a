/*
 * Builds small pieces shared by the forms and pages: a captioned input, a round placeholder avatar
 * and a picture cut to a rounded square. The widgets are returned without a parent, for the caller
 * to place and own; the picture is returned as a pixmap value.
 */
#include "ui/form_widgets.h"

#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace tessaly {

QWidget* captionedField(const QString& caption, QWidget* input, const QString& note)
{
    // Fields keep their full height when the page is short; the page scrolls instead.
    input->setMinimumHeight(theme::kButtonHeight);
    // The input goes into the box's layout, so the box becomes its parent and deleting the box
    // deletes the input too.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid / 2);
    auto* label = new QLabel(caption);
    label->setBuddy(input);
    theme::setRole(label, "note");
    layout->addWidget(label);
    layout->addWidget(input);
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note);
        noteLabel->setWordWrap(true);
        theme::setRole(noteLabel, "note");
        layout->addWidget(noteLabel);
    }
    return box;
}

QLabel* shopAvatar(int diameter)
{
    // The pixmap holds diameter × ratio device pixels but is painted in logical pixels. At a ratio
    // of 2, a 40 px avatar is 80 device pixels wide.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(diameter, diameter) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE3, 0xEA, 0xF7));
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    // The glyph is half the diameter and centred: at a diameter of 40 it is 20 px square at (10,
    // 10).
    const int glyph = diameter / 2;
    iconNamed(QStringLiteral("storefront"), theme::kPrimary)
        .paint(&painter, QRect((diameter - glyph) / 2, (diameter - glyph) / 2, glyph, glyph));
    painter.end();

    auto* label = new QLabel;
    label->setPixmap(pixmap);
    label->setFixedSize(diameter, diameter);
    return label;
}

QPixmap roundedPicture(const QString& file, int size)
{
    const QPixmap source(file);
    if (source.isNull())
        return {};
    // Expanding makes the shorter side equal to size, and the drawing below centres the overflow
    // past the edges. A 300 × 200 picture at size 100 becomes 150 × 100 and is drawn at x = −25.
    const QPixmap scaled = source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The corner radius is a sixth of the size, about 16.7 px at a size of 100.
    clip.addRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    painter.setClipPath(clip);
    painter.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return result;
}

}  // namespace tessaly
