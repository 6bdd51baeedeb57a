/*
 * Small factories for the wrapping labels of the purchasing dialogs; the bold variant reuses the
 * plain one and only raises the font weight, so both share wrapping and role handling.
 */
#include "pages/purchasing_stock/purchasing_labels.h"

#include "ui/theme/theme.h"

#include <QLabel>

namespace tessaly {

QLabel* purchasingLabel(const QString& text, const char* role)
{
    auto* shown = new QLabel(text);
    shown->setWordWrap(true);
    if (role)
        theme::setRole(shown, role);
    return shown;
}

QLabel* purchasingBoldLabel(const QString& text)
{
    QLabel* shown = purchasingLabel(text);
    QFont font = shown->font();
    font.setWeight(QFont::DemiBold);
    shown->setFont(font);
    return shown;
}

}  // namespace tessaly
