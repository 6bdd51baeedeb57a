/*
 * Doubles every ampersand so Qt shows it instead of marking a shortcut.
 */
#include "ui/mnemonic.h"

namespace tessaly {

QString escapeMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace tessaly
