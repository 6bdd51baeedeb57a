/*
 * Builds the money input of the purchasing dialogs. It is a numeric form field that accepts
 * decimals, shows the currency prefix as a rendered leading icon, and passes an optional edit
 * callback through to the generic form field.
 */
#include "pages/purchasing_stock/purchasing_fields.h"

#include "ui/form_field.h"
#include "ui/theme/theme.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace tessaly {

namespace {

// The text before a field's input ("Rp "), drawn as its leading icon.
QIcon fieldPrefixIcon(const QString& prefix)
{
    // The pixmap is sized to the prefix's own advance and line height at 14 px, so "Rp " fits with
    // no padding; the transparent fill leaves only the muted glyphs visible.
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    QPixmap picture(metrics.horizontalAdvance(prefix), metrics.height());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(theme::kMutedText);
    painter.drawText(picture.rect(), Qt::AlignCenter, prefix);
    painter.end();
    return QIcon(picture);
}

}  // namespace

FormField* purchasingAmountField(const QString& label, const QString& objectName, const QString& text,
                                 std::function<void(const QString&)> onChanged)
{
    FieldOptions options;
    options.number = true;
    // Amounts may be typed with thousands separators.
    options.decimal = true;
    options.icon = fieldPrefixIcon(QStringLiteral("Rp "));
    options.onChanged = std::move(onChanged);
    // release() hands the field out unowned, so the caller's layout or parent has to take it.
    return makeFormField(label, objectName, text, std::move(options)).release();
}

}  // namespace tessaly
