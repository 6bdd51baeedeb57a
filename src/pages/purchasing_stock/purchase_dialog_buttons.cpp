/*
 * Builds the purchasing dialogs' buttons through SellingDialog::addAction, each bound to one of
 * the header's end codes, and gives the filled and tonal kinds their icon colour and role. The
 * cancel and close buttons differ only in object name and text.
 */
#include "pages/purchasing_stock/purchase_dialog_buttons.h"

#include "core/app_locale.h"
#include "pages/selling/selling_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QPushButton>

namespace tessaly::purchase_buttons {

QPushButton* addCancel(SellingDialog& dialog)
{
    return dialog.addAction(QStringLiteral("cancelButton"), tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                            kCancelled);
}

QPushButton* addClose(SellingDialog& dialog)
{
    return dialog.addAction(QStringLiteral("closeButton"), tx(QStringLiteral("Tutup"), QStringLiteral("Close")),
                            kCancelled);
}

QPushButton* addMain(SellingDialog& dialog, const QString& objectName, const QString& text, const QString& icon,
                     bool pressedByEnter)
{
    // Unlike addConfirm, a handler returning false is passed, and that is what keeps a press from
    // ending the dialog; the owner ends it after its work, as sendWhileOpen does.
    QPushButton* button = dialog.addAction(objectName, text, kConfirmed, true, [] { return false; });
    // Set in both cases, so only callers that ask for it get Enter.
    button->setDefault(pressedByEnter);
    // An empty icon name leaves the button without an icon.
    if (!icon.isEmpty())
        button->setIcon(iconNamed(icon, theme::kSurface));
    return button;
}

QPushButton* addConfirm(SellingDialog& dialog, const QString& objectName, const QString& text)
{
    return dialog.addAction(objectName, text, kConfirmed, true);
}

QPushButton* addTonal(SellingDialog& dialog, const QString& objectName, const QString& text, const QString& icon,
                      int code)
{
    QPushButton* button = dialog.addAction(objectName, text, code);
    // The icon uses the primary colour here, not the surface colour of the filled main button.
    theme::setRole(button, "tonal");
    button->setIcon(iconNamed(icon, theme::kPrimary));
    return button;
}

}  // namespace tessaly::purchase_buttons
