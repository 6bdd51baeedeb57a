#pragma once

#include <QTranslator>

namespace tessaly {

// Indonesian for the texts of Qt's own dialogs that the program opens (file and print dialogs, standard buttons),
// for platforms that ship no Indonesian translation of Qt. Texts it does not know stay as Qt gives them.
class QtDialogTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Installs Qt's own translation of the interface language where the platform has one and ours otherwise, and
// removes both for English. Call on start and on every change of the language.
void installQtTranslations(const QString& languageCode);

}  // namespace tessaly
