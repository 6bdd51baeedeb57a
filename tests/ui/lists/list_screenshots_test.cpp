/*
 * Drives the sample customers list through six widths, both view modes and two languages, then
 * through a selection, a search that matches nothing and a list with no customers. It saves a PNG
 * after each state, and each save settles the layout first. Each data-driven slot takes its
 * language from a row and sets it on the AppLocale singleton. Cleanup sets the language back to
 * "id", so the next test starts in Indonesian.
 */
#include "sample_customer_list.h"

#include "core/app_locale.h"
#include "ui/lists/list_search_field.h"

#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

// Screenshots of the customers list for a person to look at, under <build>/screenshots/lists/: each width on
// either side of the list's breakpoints, in card and list mode, in Indonesian and English; one with a selection
// and one with each empty state.
class ListScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls cleanup after every test function, so an English row cannot leak its locale
    // into whatever runs next.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void widthsAndModes_data()
    {
        QTest::addColumn<QString>("language");
        // One row per language, and the row name is the code itself, so a failing row reads as
        // "id" or "en".
        for (const char* language : {"id", "en"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }

    void widthsAndModes()
    {
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        for (const int width : {599, 600, 759, 760, 1249, 1250}) {
            // A fresh sample per width starts the window at exactly that size, and both modes
            // share it.
            SampleCustomerList sample(40, {width, 800});
            for (const bool listMode : {false, true}) {
                sample.list().setListMode(listMode);
                // For example, width 760 in list mode in English is saved as
                // customers-list-760-en.png.
                sample.saveScreenshot(QStringLiteral("customers-%1-%2-%3")
                                          .arg(listMode ? QStringLiteral("list") : QStringLiteral("cards"))
                                          .arg(width)
                                          .arg(language));
            }
        }
    }

    // The same two language rows, "id" and "en".
    void selectionAndEmptyStates_data() { widthsAndModes_data(); }

    void selectionAndEmptyStates()
    {
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        SampleCustomerList selected(40, {1250, 800});
        selected.list().setListMode(true);
        // PLG-040 is the last of the 40 customers, so the ticked rows sit at both the top and the
        // end of the list.
        selected.setSelection({QStringLiteral("PLG-001"), QStringLiteral("PLG-003"), QStringLiteral("PLG-040")});
        selected.saveScreenshot(QStringLiteral("customers-selection-list-1250-") + language);
        selected.list().setListMode(false);
        // Resizing this window rather than building a new sample keeps the selection for the card
        // shot.
        selected.window().resize(760, 800);
        selected.saveScreenshot(QStringLiteral("customers-selection-cards-760-") + language);

        // No customer matches this text, so the no-match empty state is pictured at 760 pixels.
        selected.list().searchField()->setText(QStringLiteral("tidak ada yang cocok"));
        selected.saveScreenshot(QStringLiteral("customers-no-match-760-") + language);

        // Zero customers gives the other empty state, the one for a list with nothing in it yet.
        SampleCustomerList none(0, {760, 800});
        none.saveScreenshot(QStringLiteral("customers-none-760-") + language);
        QVERIFY(true);
    }
};

TESSALY_TEST(ListScreenshotsTest)

#include "list_screenshots_test.moc"
