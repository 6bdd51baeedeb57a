/*
 * Drives the POS application through its start-up routes as a user would. Each test builds its own
 * StartupFixture, seeds the database or the fake server where needed, then starts a RunningApp on
 * it and waits with EVENTUALLY_* for the router to reach Setup, SignIn, Main or Loading, since
 * routing happens asynchronously. Widgets are found by object name with child(), typed into and
 * clicked, and what was stored is read back through the stores with awaitTask. Screenshots are
 * saved at the notable states, and the last two tests call the HTTPS address check and the
 * public-page opener directly.
 */
#include "startup_fixture.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/account_store.h"
#include "data/database/branch_store.h"
#include "data/database/settings_store.h"
#include "shell/pos_shell.h"
#include "startup/app_bootstrap.h"
#include "startup/application_entry.h"
#include "startup/company_setup_wizard.h"
#include "startup/login_page.h"
#include "startup/pos_app.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/public_information.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

// Each private slot is one QtTest test with its own fixture, so database and folder state never
// carries from one test to the next; the AppLocale singleton does, which is why the language test
// sets it back to "id" before it ends.
class StartupFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so every page built afterwards uses the theme.
    void initTestCase() { theme::applyTheme(); }

    // Walks a brand-new installation through all three wizard steps, with a refusal on each, then
    // signs in with a wrong and then the right PIN, reaches the main window and signs out again.
    void aNewInstallationIsSetUpAndSignedInto()
    {
        // A fresh fixture has no company profile, so the router is expected to open the setup
        // wizard rather than the sign-in page.
        StartupFixture f;
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        QWidget* wizard = running.page();
        EVENTUALLY_COMPARE(QApplication::focusWidget(), child(wizard, "companyNameField"));
        saveScreenshot(&running.app, QStringLiteral("wizard-1-company"));

        // Next with the company name still empty must be refused with a message, and the wizard
        // stays on step 1.
        click(wizard, "nextButton");
        QCOMPARE(labelText(wizard, "wizardMessage"),
                 QStringLiteral("Isi nama toko atau perusahaan untuk melanjutkan."));
        saveScreenshot(&running.app, QStringLiteral("wizard-1-refused"));
        // A name of spaces only counts as empty: the step is still 1 after Next.
        typeInto(wizard, "companyNameField", QStringLiteral("   "));
        click(wizard, "nextButton");
        QCOMPARE(static_cast<CompanySetupWizard*>(wizard)->step(), 1);
        // The surrounding spaces are trimmed on save: the profile read back below holds "Toko
        // Sinar Jaya".
        typeInto(wizard, "companyNameField", QStringLiteral(" Toko Sinar Jaya "));
        QVERIFY(child<QLabel>(wizard, "wizardMessage")->isHidden());  // typing clears the message
        typeInto(wizard, "legalNameField", QStringLiteral("PT Sinar Jaya"));
        typeInto(wizard, "phoneField", QStringLiteral("0812 3456 789"));
        typeInto(wizard, "emailField", QStringLiteral("halo@sinarjaya.id"));
        // Enter in the last field of step 1 acts like the Next button, moving to step 2 with focus
        // on the branch name.
        QTest::keyClick(child(wizard, "emailField"), Qt::Key_Return);  // Enter moves on
        QCOMPARE(labelText(wizard, "stepLabel"), QStringLiteral("Langkah 2 dari 3"));
        QCOMPARE(labelText(wizard, "stepTitle"), QStringLiteral("2. Cabang dan logo"));
        QCOMPARE(QApplication::focusWidget(), child(wizard, "branchNameField"));
        saveScreenshot(&running.app, QStringLiteral("wizard-2-branch"));

        // The fake file selector answers the next pick with a path that does not exist on disk;
        // the wizard keeps it as given and the profile stores it unchanged.
        f.folder.platform().fileSelector.answers = {QStringLiteral("/tmp/gone/logo.png")};
        click(wizard, "pickLogoButton");
        EVENTUALLY_COMPARE(child<QLineEdit>(wizard, "logoField")->text(), QStringLiteral("/tmp/gone/logo.png"));
        // A branch name of spaces only is refused just like the company name.
        typeInto(wizard, "branchNameField", QStringLiteral("  "));
        click(wizard, "nextButton");
        QCOMPARE(labelText(wizard, "wizardMessage"), QStringLiteral("Isi nama cabang utama untuk melanjutkan."));
        typeInto(wizard, "branchNameField", QStringLiteral("Cabang Pusat"));
        typeInto(wizard, "branchAddressField", QStringLiteral("Jl. Merdeka 1"));
        click(wizard, "nextButton");
        QCOMPARE(labelText(wizard, "stepTitle"), QStringLiteral("3. Akun pengelola"));
        QCOMPARE(QApplication::focusWidget(), child(wizard, "adminNameField"));
        // Step 3 opens with the administrator's name already filled in as "Administrator".
        QCOMPARE(child<QLineEdit>(wizard, "adminNameField")->text(), QStringLiteral("Administrator"));

        // Every one of these PINs is refused with the same message: one has only five digits, the
        // others are runs or repeats of a single digit.
        for (const QString& weak : {QStringLiteral("12345"), QStringLiteral("123456"), QStringLiteral("654321"),
                                    QStringLiteral("000000"), QStringLiteral("111111")}) {
            typeInto(wizard, "adminPinField", weak);
            click(wizard, "finishButton");
            QCOMPARE(labelText(wizard, "wizardMessage"),
                     QStringLiteral("Buat PIN minimal 6 angka yang tidak mudah ditebak."));
        }
        saveScreenshot(&running.app, QStringLiteral("wizard-3-refused"));
        // The PIN field drops anything that is not a digit, so typing "48a2916" leaves "482916" in
        // it.
        typeInto(wizard, "adminPinField", QStringLiteral("48a2916"));  // digits only
        QCOMPARE(child<QLineEdit>(wizard, "adminPinField")->text(), QStringLiteral("482916"));
        saveScreenshot(&running.app, QStringLiteral("wizard-3-administrator"));
        // With a valid PIN the finish saves the profile, branch and account, and the router moves
        // on to the sign-in page.
        click(wizard, "finishButton");
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::SignIn);

        // Read straight from the database, not from the wizard; the receipt footer was never asked
        // for and holds a default text.
        const CompanyProfile profile = *awaitTask(BranchStore(f.database).companyProfile());
        QCOMPARE(profile.name, QStringLiteral("Toko Sinar Jaya"));
        QCOMPARE(profile.legalName, QStringLiteral("PT Sinar Jaya"));
        QCOMPARE(profile.logoPath, QStringLiteral("/tmp/gone/logo.png"));
        QCOMPARE(profile.receiptFooter, QStringLiteral("Terima kasih atas kunjungan Anda"));
        // The main branch gets the id BRANCH-001 and carries the phone typed on step 1 together
        // with the timezone Asia/Jakarta.
        const Branch branch = awaitTask(BranchStore(f.database).branches()).first();
        QCOMPARE(branch,
                 (Branch{QStringLiteral("BRANCH-001"), QStringLiteral("Cabang Pusat"), QStringLiteral("Jl. Merdeka 1"),
                         QStringLiteral("0812 3456 789"), QString(), QStringLiteral("Asia/Jakarta"), true}));
        // Exactly one account is created, USR-001, and its PIN is stored as a PBKDF2 string
        // beginning "$pbkdf2$", never as the digits typed.
        const QList<Cashier> accounts = awaitTask(AccountStore(f.database).cashiers());
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts.first().id, QStringLiteral("USR-001"));
        QCOMPARE(accounts.first().name, QStringLiteral("Administrator"));
        QCOMPARE(accounts.first().role, QStringLiteral("Admin"));
        QVERIFY(accounts.first().pin.startsWith(QStringLiteral("$pbkdf2$")));
        // The setup queues two pending uploads, the company profile PUT and the branch; the second
        // count proves nothing else entered the queue.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_queue WHERE status = 'pending' AND "
                                        "((transaction_id = 'COMPANY-PROFILE' AND endpoint = '/api/v1/company-profile' "
                                        "AND method = 'PUT') OR (transaction_id = 'MASTER-BRANCH-BRANCH-001' AND "
                                        "endpoint = '/api/v1/admin/branches'))")),
                 2);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_queue")), 2);

        // The sign-in page: the new administrator is preselected; the logo that is gone shows the avatar.
        QWidget* login = running.page();
        // The chooser is filled asynchronously, hence the wait; the only account, the new
        // administrator, is the one selected.
        EVENTUALLY_COMPARE(child<QComboBox>(login, "accountChooser")->currentText(),
                           QStringLiteral("Administrator · Admin"));
        QCOMPARE(labelText(login, "companyName"), QStringLiteral("Toko Sinar Jaya"));
        EVENTUALLY_COMPARE(QApplication::focusWidget(), child(login, "pinField"));
        // The typed account-id field stays hidden when signing in with a chosen local account.
        QVERIFY(!child<QWidget>(login, "accountIdField")->isVisible());
        QVERIFY(!child<QWidget>(login, "otherAccountButton")->isVisible());  // not linked
        QVERIFY(child<QPushButton>(login, "signInButton")->isEnabled());
        saveScreenshot(&running.app, QStringLiteral("login"));
        // The window is enlarged for a second screenshot and set back to 1366x768 so the rest of
        // the test runs at its usual size.
        running.app.resize(1920, 1080);
        saveScreenshot(&running.app, QStringLiteral("login-1920x1080"));
        running.app.resize(1366, 768);

        // A wrong PIN is refused with a message, and the digits stay in the field rather than
        // being cleared.
        typeInto(login, "pinField", QStringLiteral("111222"));
        QTest::keyClick(child(login, "pinField"), Qt::Key_Return);
        EVENTUALLY_COMPARE(labelText(login, "loginMessage"), QStringLiteral("PIN tidak sesuai"));
        // Waiting until the page is no longer busy ensures the refused attempt has ended before
        // the right PIN is typed.
        EVENTUALLY_VERIFY(!static_cast<LoginPage*>(login)->isBusy());
        QCOMPARE(child<QLineEdit>(login, "pinField")->text(), QStringLiteral("111222"));
        saveScreenshot(&running.app, QStringLiteral("login-refused"));

        typeInto(login, "pinField", QStringLiteral("482916"));
        QTest::keyClick(child(login, "pinField"), Qt::Key_Return);
        // The right PIN leads to the main window, the shell with the till.
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Main);
        // A barcode scanned at once lands in the till's scan field.
        EVENTUALLY_COMPARE(QApplication::focusWidget(), child(running.page(), "posSearch"));
        // The router's signed-in user is the administrator, and its session holds an empty access
        // token.
        QCOMPARE(running.router().user()->cashier.id, QStringLiteral("USR-001"));
        QVERIFY(qobject_cast<PosShell*>(running.page()));
        QCOMPARE(running.router().user()->session->accessToken(), QString());
        // The signed-in account is remembered under last_cashier_id, the setting that the next
        // start uses to preselect it.
        QCOMPARE(awaitTask(SettingsStore(f.database).setting(QStringLiteral("last_cashier_id"))),
                 std::optional<QString>(QStringLiteral("USR-001")));
        saveScreenshot(&running.app, QStringLiteral("main-window"));

        // Signing out leads back to the sign-in page; the session is closed.
        const std::shared_ptr<CloudSession> session = running.router().user()->session;
        // Signing out is a task awaited to its end; the route is already SignIn afterwards, so a
        // plain QCOMPARE is enough.
        awaitTask(running.router().clearSession());
        QCOMPARE(running.router().route(), AppBootstrap::Route::SignIn);
        QVERIFY(session->isClosed());
    }

    // A remembered account id that no longer exists must not break the sign-in page: it falls back
    // to the first active account.
    void everyStartAsksForASignIn()
    {
        StartupFixture f;
        f.addCompany();
        f.addAccount(QStringLiteral("KSR-02"), QStringLiteral("Ani"), QStringLiteral("Kasir"),
                     QStringLiteral("975310"));
        // Saved before the app starts, so the router reads this stale id during start-up.
        awaitTask(SettingsStore(f.database).saveSetting(QStringLiteral("last_cashier_id"), QStringLiteral("GONE")));
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::SignIn);
        // The remembered account no longer exists: the first active account by name (the new file's
        // administrator) is preselected, and the chooser offers every active account.
        auto* chooser = child<QComboBox>(running.page(), "accountChooser");
        // The chooser holds both the administrator and the added cashier, ordered by name.
        EVENTUALLY_COMPARE(chooser->count(), 2);
        QCOMPARE(chooser->currentText(), QStringLiteral("Administrator · Admin"));
        QCOMPARE(chooser->itemText(1), QStringLiteral("Ani · Kasir"));
        // The hidden account-id field follows the chooser's selection, here USR-001.
        QCOMPARE(child<QLineEdit>(running.page(), "accountIdField")->text(), QStringLiteral("USR-001"));
    }

    // Only the exact lowercase code "en" selects English; "EN", "english" and an empty value all
    // leave the app in Indonesian.
    void theStoredLanguageIsFollowed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("english");
        QTest::newRow("en") << QStringLiteral("en") << true;
        QTest::newRow("EN") << QStringLiteral("EN") << false;
        QTest::newRow("english") << QStringLiteral("english") << false;
        QTest::newRow("empty") << QString() << false;
    }

    // Checks that the stored language is applied on start and that switching languages afterwards
    // relabels the wizard in place.
    void theStoredLanguageIsFollowed()
    {
        QFETCH(QString, stored);
        QFETCH(bool, english);
        StartupFixture f;
        // Stored before the app starts, so it is the value read at start-up.
        awaitTask(SettingsStore(f.database).saveSetting(QStringLiteral("app_locale"), stored));
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
        QWidget* wizard = running.page();
        EVENTUALLY_COMPARE(child<QPushButton>(wizard, "nextButton")->text(),
                           english ? QStringLiteral("Continue") : QStringLiteral("Lanjut"));
        // Lets pending events run for 50 ms before the singleton is checked, so a late language
        // change would show up here.
        QTest::qWait(50);
        QCOMPARE(AppLocale::instance().isEnglish(), english);
        QCOMPARE(child<QPushButton>(wizard, "privacyButton")->text(),
                 english ? QStringLiteral("Privacy Policy") : QStringLiteral("Kebijakan privasi"));
        // Texts without an English twin stay Indonesian.
        QCOMPARE(labelText(wizard, "stepTitle"), QStringLiteral("1. Identitas toko"));
        if (english)
            saveScreenshot(&running.app, QStringLiteral("wizard-1-english"));

        // Switching back rebuilds the texts in place, keeping what was typed.
        typeInto(wizard, "companyNameField", QStringLiteral("Toko"));
        // Switching the singleton directly also leaves it in Indonesian for the tests that follow.
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        EVENTUALLY_COMPARE(child<QPushButton>(wizard, "nextButton")->text(), QStringLiteral("Lanjut"));
        // The same wizard object is still the current page, so nothing was rebuilt and the typed
        // name survives.
        QCOMPARE(running.page(), wizard);
        QCOMPARE(child<QLineEdit>(wizard, "companyNameField")->text(), QStringLiteral("Toko"));
    }

    // With a linked device the sign-in page offers the other-account button, here labelled in
    // English; clicking it reveals the account-id field.
    void theSignInPageSpeaksEnglish()
    {
        StartupFixture f;
        // Linking the device is what makes the other-account button visible; the first test,
        // unlinked, finds it hidden.
        f.linkDevice();
        f.addCompany();
        awaitTask(SettingsStore(f.database).saveSetting(QStringLiteral("app_locale"), QStringLiteral("en")));
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::SignIn);
        QWidget* login = running.page();
        EVENTUALLY_COMPARE(child<QPushButton>(login, "otherAccountButton")->text(),
                           QStringLiteral("Sign in with another account"));
        EVENTUALLY_VERIFY(child<QPushButton>(login, "otherAccountButton")->isVisible());
        saveScreenshot(&running.app, QStringLiteral("login-english-linked"));

        click(login, "otherAccountButton");
        QVERIFY(child<QWidget>(login, "accountIdField")->isVisible());
        typeInto(login, "accountIdField", QStringLiteral("CLOUD-9"));
        saveScreenshot(&running.app, QStringLiteral("login-other-account"));
    }

    // The fake server answers the sign-in with the administrator's identity while the cashier
    // KSR-01 is signing in; the page must show the mismatch and stay on SignIn.
    void aServerAnswerForAnotherAccountIsShownAndSignsNobodyIn()
    {
        StartupFixture f;
        f.linkDevice();
        f.addCompany();
        f.addAccount(QStringLiteral("KSR-01"), QStringLiteral("Kasir Satu"), QStringLiteral("Kasir"),
                     QStringLiteral("135790"));
        awaitTask(SettingsStore(f.database).saveSetting(QStringLiteral("last_cashier_id"), QStringLiteral("KSR-01")));
        // Scripted before the app starts, so the first login request receives this answer.
        f.server.script("POST", QStringLiteral("/api/v1/auth/login"),
                        FakeAnswer::json(200, f.loginAnswer(QStringLiteral("USR-001"), QStringLiteral("Administrator"),
                                                            QStringLiteral("Admin"))));
        RunningApp running(f);
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::SignIn);
        QWidget* login = running.page();
        EVENTUALLY_COMPARE(child<QComboBox>(login, "accountChooser")->currentText(),
                           QStringLiteral("Kasir Satu · Kasir"));

        typeInto(login, "pinField", QStringLiteral("135790"));
        QTest::keyClick(child(login, "pinField"), Qt::Key_Return);
        EVENTUALLY_COMPARE(labelText(login, "loginMessage"),
                           QStringLiteral("Server menjawab untuk akun lain. Masuk dibatalkan; akun di perangkat ini "
                                          "tidak diubah."));
        EVENTUALLY_VERIFY(!static_cast<LoginPage*>(login)->isBusy());
        // Checked after the page is idle, so a late route change could not slip past.
        QCOMPARE(running.router().route(), AppBootstrap::Route::SignIn);
        saveScreenshot(&running.app, QStringLiteral("login-answer-for-another-account"));
    }

    // A database folder that cannot be created leaves the app on the loading page with an error
    // and a retry button; once the obstacle is gone, the retry goes on to setup.
    void aDatabaseThatCannotBeOpenedOffersARetry()
    {
        StartupFixture f;
        // A plain file at the path where the databases folder would be created makes that creation
        // fail.
        QFile blocker(f.folder.path() + QStringLiteral("/databases"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RunningApp running(f);
        EVENTUALLY_VERIFY(child<QWidget>(running.page(), "retryButton")->isVisible());
        QVERIFY(
            labelText(running.page(), "loadingError").contains(QStringLiteral("Folder database tidak dapat dibuat")));
        QCOMPARE(running.router().route(), AppBootstrap::Route::Loading);
        saveScreenshot(&running.app, QStringLiteral("loading-failed"));

        // With the file removed the retry succeeds, and the empty database leads to the setup
        // wizard.
        QVERIFY(blocker.remove());
        click(running.page(), "retryButton");
        EVENTUALLY_COMPARE(running.router().route(), AppBootstrap::Route::Setup);
    }

    // The server address must use HTTPS: the check ignores the scheme's case, the built-in address
    // passes, and an http address stops the start before the window gets any content.
    void onlyAnHttpsServerAddressStarts()
    {
        QVERIFY_THROWS_NO_EXCEPTION(requireHttpsApiBaseUrl(QStringLiteral("HTTPS://api.example.id")));
        QVERIFY(QString(kApiBaseUrl).startsWith(QStringLiteral("https://")));
        StartupFixture f;
        QMainWindow window;
        try {
            startPosApplication(window, f.folder.platform().plugins(), f.clock,
                                QStringLiteral("http://api.example.id"));
            QFAIL("an http address must be refused");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), QStringLiteral("Production API_BASE_URL wajib menggunakan HTTPS."));
        }
        // The refusal comes before any page is installed, so the window still has no central
        // widget.
        QCOMPARE(window.centralWidget(), nullptr);
    }

    // When the launcher refuses a page, a shown widget reports it with a snack bar; a widget that
    // was never shown gets no label at all.
    void aPublicPageThatCannotBeOpenedIsReported()
    {
        StartupFixture f;
        FakeUrlLauncher& launcher = f.folder.platform().urlLauncher;
        // The fake launcher is set to refuse, so opening fails.
        launcher.accept = false;
        QWidget shown;
        shown.resize(800, 600);
        shown.show();
        awaitTask(openPublicInformation(&shown, launcher, public_information::privacyPolicyUri()));
        QCOMPARE(labelText(&shown, "snackBar"), QStringLiteral("Halaman informasi tidak dapat dibuka."));

        // This widget is never shown, and the failure adds no child label to it.
        QWidget closed;
        awaitTask(openPublicInformation(&closed, launcher, public_information::supportEmailUri()));
        QVERIFY(closed.findChildren<QLabel*>().isEmpty());
        // The support address is opened as a mailto link.
        QCOMPARE(public_information::supportEmailUri().scheme(), QStringLiteral("mailto"));
    }
};

TESSALY_TEST(StartupFlowTest)
#include "startup_flow_test.moc"
