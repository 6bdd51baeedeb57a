/*
 * Stores a language choice and only then applies it. The code is saved as app_locale first. If
 * that save throws, the error text becomes a notice and the language stays as it was. On success,
 * the locale is switched and pending LanguageChange events are flushed before the notice in the
 * new language.
 */
#include "pages/settings/language_switch.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/settings_store.h"
#include "domain/sync_advice.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QEvent>

#include <exception>
#include <optional>

namespace tessaly {

QCoro::Task<> setAppLanguage(Workspace& workspace, ShellActions& actions, QString code, QPointer<QWidget> page)
{
    // Any other code returns silently, with nothing stored and nothing shown.
    if (code != QLatin1String("id") && code != QLatin1String("en"))
        co_return;
    // The error text is kept and handled after the try, so the failure and success paths share the
    // same page check.
    std::optional<QString> failure;
    try {
        SettingsStore settings(workspace.database());
        auto saving = settings.saveSetting(QStringLiteral("app_locale"), code);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        // The page may have closed while the save was awaited; then no notice is shown in either
        // case.
        if (page)
            actions.notify(QStringLiteral("Bahasa belum diubah: ") + friendlySyncError(*failure));
        co_return;
    }
    AppLocale::instance().setLanguageCode(code);
    // The application posts the change to its windows; they retranslate before the notice is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    if (page)
        actions.notify(code == QLatin1String("en") ? QStringLiteral("Language changed to English")
                                                   : QStringLiteral("Bahasa diubah ke Bahasa Indonesia"));
}

}  // namespace tessaly
