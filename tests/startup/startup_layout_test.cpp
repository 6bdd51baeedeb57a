/*
 * Measures the start-up pages against their windows. The wizard is stepped through at two window
 * sizes in both languages, checking focus, that the step's buttons are whole in view and how the
 * contact row lays out; other tests check that the card shrinks to each step, that a very long
 * company name leaves the sign-in controls in view, and how the loading page wraps an error and
 * shows an update's progress. settleLayout runs queued events before every measurement so that
 * sizes are final.
 */
#include "startup_fixture.h"

#include "core/app_locale.h"
#include "startup/company_setup_wizard.h"
#include "startup/loading_page.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/breakpoint_row.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A layout change travels up one widget per posted event: a few rounds bring it to the window.
void settleLayout()
{
    // Eight rounds is a fixed bound: each processEvents call runs the events already posted,
    // letting a layout request climb one more level.
    for (int round = 0; round < 8; ++round)
        QApplication::processEvents();
}

}  // namespace

class StartupLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so every page built afterwards uses the theme.
    void initTestCase() { theme::applyTheme(); }

    // Four rows, both sizes in each language, named like "540x720 en".
    void everyWizardStepFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        for (const QString& language : {QStringLiteral("id"), QStringLiteral("en")}) {
            QTest::newRow(qPrintable(QStringLiteral("1366x768 ") + language)) << QSize(1366, 768) << language;
            QTest::newRow(qPrintable(QStringLiteral("540x720 ") + language)) << QSize(540, 720) << language;
        }
    }

    void everyWizardStepFitsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        StartupFixture f;
        // Set before the app is built, so the wizard is created in this language.
        AppLocale::instance().setLanguageCode(language);
        RunningApp running(f, size);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        auto* wizard = static_cast<CompanySetupWizard*>(running.page());
        const QString name = QStringLiteral("wizard-%1x%2-%3-step").arg(size.width()).arg(size.height()).arg(language);

        // For each step, the field that should hold focus and the button that moves on from it.
        const QList<std::pair<const char*, const char*>> steps{
            {"companyNameField", "nextButton"}, {"branchNameField", "nextButton"}, {"adminNameField", "finishButton"}};
        for (int step = 1; step <= 3; ++step) {
            QCOMPARE(wizard->step(), step);
            settleLayout();
            QCOMPARE(QApplication::focusWidget(), child(wizard, steps[step - 1].first));
            QVERIFY2(isWhollyVisible(child(wizard, steps[step - 1].second)), "the step's button is cut off");
            // The back button exists from step 2 on; on step 1 the connect button is checked only
            // at the larger size.
            if (step > 1)
                QVERIFY2(isWhollyVisible(child(wizard, "backButton")), "the back button is cut off");
            else if (size == QSize(1366, 768))
                QVERIFY2(isWhollyVisible(child(wizard, "connectButton")), "the connect button is cut off");
            // The first QFrame under the wizard, its card, must not be wider than the window.
            QVERIFY(wizard->findChild<QFrame*>()->width() <= size.width());
            saveScreenshot(&running.app, name + QString::number(step));
            if (step == 1) {
                auto* contact = child<BreakpointRow>(wizard, "contactRow");
                // The contact row puts its fields side by side only from 500 pixels of width,
                // which happens at 1366 wide and not at 540.
                QCOMPARE(contact->isSideBySide(), contact->width() >= 500);
                QCOMPARE(contact->isSideBySide(), size.width() > 1000);
                // A company name is needed for Next to leave step 1.
                typeInto(wizard, "companyNameField", QStringLiteral("Toko Sinar Jaya"));
            }
            // No Next on step 3: the loop ends there and the finish is tried below.
            if (step < 3)
                click(wizard, "nextButton");
        }
        // The refusal of the last step sits by its fields, and the button stays in view.
        click(wizard, "finishButton");
        EVENTUALLY_VERIFY(isWhollyVisible(child(wizard, "wizardMessage")));
        QVERIFY(isWhollyVisible(child(wizard, "finishButton")));
        settleLayout();
        QVERIFY(isWhollyVisible(child(wizard, "adminPinField")));
        saveScreenshot(&running.app, name + QStringLiteral("3-refused"));
    }

    // The wizard and sign-in buttons carry icons instead of an arrow in their text, and while the
    // wizard saves, a progress indicator replaces the finish button.
    void theButtonsCarryIconsAndTheSaveShowsItsProgress()
    {
        StartupFixture f;
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        auto* wizard = static_cast<CompanySetupWizard*>(running.page());
        for (const char* name : {"connectButton", "nextButton", "backButton", "finishButton"}) {
            auto* button = child<QPushButton>(wizard, name);
            QVERIFY2(!button->icon().isNull(), name);
            QVERIFY2(!button->text().contains(QStringLiteral("→")), name);
        }
        typeInto(wizard, "companyNameField", QStringLiteral("Toko Sinar Jaya"));
        click(wizard, "nextButton");
        // Two clicks reach step 3: the branch step moves on without any typing here.
        click(wizard, "nextButton");
        typeInto(wizard, "adminPinField", QStringLiteral("864209"));
        click(wizard, "finishButton");
        // The save is under way: a small progress indicator stands in for the button.
        QVERIFY(wizard->isBusy());
        QVERIFY(child(wizard, "finishBusy")->isVisible());
        QVERIFY(!child(wizard, "finishButton")->isVisible());
        // The connect button is disabled while the save runs.
        QVERIFY(!child(wizard, "connectButton")->isEnabled());
        saveScreenshot(&running.app, QStringLiteral("wizard-3-saving"));
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::SignIn);

        QWidget* login = running.page();
        for (const char* name : {"signInButton", "otherAccountButton"}) {
            auto* button = child<QPushButton>(login, name);
            QVERIFY2(!button->icon().isNull(), name);
            QVERIFY2(!button->text().contains(QStringLiteral("→")), name);
        }
    }

    // A 1200-pixel window leaves room enough that the card's height follows its step, not the
    // window.
    void theCardIsAsTallAsItsStep()
    {
        StartupFixture f;
        RunningApp running(f, {1366, 1200});
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        QWidget* wizard = running.page();
        auto* card = wizard->findChild<QFrame*>();
        settleLayout();
        const int companyStep = card->height();
        typeInto(wizard, "companyNameField", QStringLiteral("Toko"));
        click(wizard, "nextButton");
        settleLayout();
        // The branch step has two fields fewer than the company step.
        QVERIFY2(card->height() < companyStep - 80, qPrintable(QString::number(card->height())));
        QCOMPARE(card->height(), card->sizeHint().height());
    }

    // A company name far too long for one line is cut to two lines ending in an ellipsis, and the
    // PIN field and sign-in button stay wholly visible at 1280x720.
    void aLongCompanyNameKeepsTheSignInInView()
    {
        StartupFixture f;
        f.addCompany(
            QStringLiteral("Koperasi Serba Usaha Karyawan Perusahaan Perkebunan Nusantara Sejahtera "
                           "Bersama Makmur Abadi Cabang Kabupaten Kepulauan Seribu"));
        RunningApp running(f, {1280, 720});
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::SignIn);
        QWidget* login = running.page();
        settleLayout();
        const QString shown = labelText(login, "companyName");
        QCOMPARE(shown.count(QLatin1Char('\n')), 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(isWhollyVisible(child(login, "pinField")));
        QVERIFY(isWhollyVisible(child(login, "signInButton")));
        saveScreenshot(&running.app, QStringLiteral("login-long-name-1280x720"));
    }

    // The error page wraps a long folder path within a narrow 420-pixel page by adding zero-width
    // break points.
    void theErrorPageWrapsALongFolderPath()
    {
        LoadingPage page;
        page.resize(420, 600);
        const QString folder = QStringLiteral(
            "/srv/tessaly-pos-data/cabang-kabupaten-kepulauan-seribu/"
            "perangkat-kasir-nomor-tiga/databases");
        page.showFailure(QStringLiteral("Folder database tidak dapat dibuat: ") + folder);
        page.show();
        settleLayout();
        auto* error = child<QLabel>(&page, "loadingError");
        QVERIFY(error->width() <= page.width());
        const int line = error->fontMetrics().lineSpacing();
        // A height of at least two line spacings for the label's width shows that the text wraps.
        QVERIFY(error->heightForWidth(error->width()) >= 2 * line);
        // Nothing of the path is lost: only invisible break points were added.
        QCOMPARE(QString(error->text()).remove(QChar(0x200B)),
                 QStringLiteral("Folder database tidak dapat dibuat: ") + folder);
    }

    // The one-off update of an older file says so in words, with how far it has come, in the user's language.
    void anUpdateOfTheDataSaysSoWithItsProgress()
    {
        // showUpdating takes a fraction: 0.42 becomes "42%" in the words and the value 42 in the
        // progress bar; a failure hides the words again.
        LoadingPage page;
        page.resize(420, 600);
        page.show();
        auto* words = child<QLabel>(&page, "loadingUpdate");
        QVERIFY(!words->isVisible());
        page.showUpdating(0.42);
        QVERIFY(words->isVisible());
        QVERIFY(words->text().startsWith(QStringLiteral("Data toko sedang diperbarui")));
        QVERIFY(words->text().endsWith(QStringLiteral("42% selesai.")));
        QCOMPARE(child<QProgressBar>(&page, "loadingIndicator")->value(), 42);
        page.showFailure(QStringLiteral("Disk penuh"));
        QVERIFY(!words->isVisible());

        // The language is switched only around building and reading the second page, and set back
        // to Indonesian before the check, so a failed check cannot leave English behind.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        LoadingPage english;
        english.showUpdating(0.42);
        const QString englishWords = child<QLabel>(&english, "loadingUpdate")->text();
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        QVERIFY(englishWords.endsWith(QStringLiteral("42% done.")));
    }
};

TESSALY_TEST(StartupLayoutTest)

#include "startup_layout_test.moc"
