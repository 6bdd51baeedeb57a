/*
 * Checks that the Indonesian translations of Qt's own dialogs reach the texts those dialogs show.
 * A data-driven test installs one language and then another with installQtTranslations, and looks
 * up single texts through QCoreApplication::translate. After each row, cleanup puts English back.
 * A second test installs a recording translator beneath a QtDialogTranslator. It then opens the
 * print dialog with its options and printer properties, plus three non-native file dialogs, and
 * fails with a list of every text the Indonesian translator let fall through.
 */
#include "ui/qt_dialog_translator.h"

#include "support/test_registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace tessaly;

namespace {

// Asked after the Indonesian translator, it collects the texts that Qt's dialogs would show in English.
class UntranslatedTexts final : public QTranslator {
public:
    // Records the pair as "context/text" unless the context or the text is excluded, then returns
    // an empty string, which tells Qt there is no translation here.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        const QString text = QString::fromUtf8(sourceText);
        if (!shownAsTheyAre.contains(QString::fromLatin1(context)) && !notWords.contains(text))
            asked.insert(QString::fromLatin1(context) + QLatin1Char('/') + text);
        return {};
    }
    // No file is loaded into this translator, so isEmpty is overridden to report it as holding
    // translations.
    bool isEmpty() const override { return false; }

    // Mutable because translate is const. Entries are unique "context/text" keys, so a text asked
    // for many times is listed once.
    mutable QSet<QString> asked;

private:
    // Key names and shortcuts, paper names, and the layout direction are not words of the interface.
    const QSet<QString> shownAsTheyAre{QStringLiteral("QShortcut"), QStringLiteral("QPageSize"),
                                       QStringLiteral("QGuiApplication")};
    // The designers' name of a form, which no one sees, a button's dots and the dialogs' own shortcuts.
    const QSet<QString> notWords{QStringLiteral("Form"), QStringLiteral("..."), QStringLiteral("Alt+Left"),
                                 QStringLiteral("Alt+Right"), QStringLiteral("Alt+Up")};
};

// Shows a dialog of Qt long enough for it to ask for every text it shows, then closes it.
void showAndClose(QDialog& dialog)
{
    // open does not block, unlike exec. Sending the posted events lets the queued work of showing
    // run before reject closes the dialog.
    dialog.open();
    QCoreApplication::sendPostedEvents();
    dialog.reject();
}

}  // namespace

class QtDialogTranslatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row, so a row that leaves Indonesian installed
    // does not carry over into the next.
    void cleanup() { installQtTranslations(QStringLiteral("en")); }

    // Each row gives a language to switch to, a context and source, and the text translate must
    // return. The unknown row expects its source back unchanged, and the English row expects
    // Cancel even though Indonesian was installed just before.
    void qtsOwnDialogsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("button, Indonesian") << "id"
                                            << "QPlatformTheme"
                                            << "Cancel"
                                            << "Batal";
        QTest::newRow("file dialog, Indonesian") << "id"
                                                 << "QFileDialog"
                                                 << "Look in:"
                                                 << "Lihat di:";
        QTest::newRow("print dialog, Indonesian") << "id"
                                                  << "QPrintDialog"
                                                  << "Print"
                                                  << "Cetak";
        QTest::newRow("unknown text stays") << "id"
                                            << "QFileDialog"
                                            << "Unknown text"
                                            << "Unknown text";
        QTest::newRow("English") << "en"
                                 << "QPlatformTheme"
                                 << "Cancel"
                                 << "Cancel";
    }

    void qtsOwnDialogsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        // Indonesian goes in first in every row, so the English row only passes if the second call
        // removes it.
        installQtTranslations(QStringLiteral("id"));
        installQtTranslations(language);  // a switch replaces what the last language installed
        // toLatin1 is enough because every context and source in the rows is ASCII.
        QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toLatin1().constData()), shown);
    }

    void qtsPrintAndFileDialogsAreWhollyIndonesian()
    {
        // Qt asks the most recently installed translator first, so untranslated is installed first
        // and is reached only when indonesian returns nothing.
        UntranslatedTexts untranslated;
        QtDialogTranslator indonesian;
        QCoreApplication::installTranslator(&untranslated);
        QCoreApplication::installTranslator(&indonesian);

        QPrinter printer;
        QPrintDialog print(&printer);
        print.setMinMax(1, 3);
        print.open();
        for (QPushButton* button : print.findChildren<QPushButton*>()) {
            // The options button is found by its Indonesian label, so it is only clicked when that
            // label is already translated. Clicking it shows the options, so their texts are
            // requested too.
            if (button->text() == QStringLiteral("&Opsi >>"))
                button->click();
        }
        // The printer's properties are a dialog that waits for its answer.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        // The single-shot timer fires inside the properties dialog's own event loop and closes it,
        // which lets click return.
        print.findChild<QPushButton*>(QStringLiteral("properties"))->click();
        print.reject();

        // DontUseNativeDialog forces Qt's widget dialog, whose texts go through the installed
        // translators. Two open modes and one save mode each build their own labels.
        for (const QFileDialog::FileMode mode : {QFileDialog::ExistingFile, QFileDialog::Directory}) {
            QFileDialog files;
            files.setOption(QFileDialog::DontUseNativeDialog);
            files.setFileMode(mode);
            showAndClose(files);
        }
        QFileDialog save;
        save.setOption(QFileDialog::DontUseNativeDialog);
        save.setAcceptMode(QFileDialog::AcceptSave);
        showAndClose(save);

        // Both translators are stack objects, so they are removed before they are destroyed;
        // removing them first also stops any later lookup from adding to asked.
        QCoreApplication::removeTranslator(&indonesian);
        QCoreApplication::removeTranslator(&untranslated);
        QStringList english = untranslated.asked.values();
        english.sort();
        // The failure message lists every leaked text, sorted so the output is the same from run
        // to run.
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
    }
};

TESSALY_TEST(QtDialogTranslatorTest)

#include "qt_dialog_translator_test.moc"
