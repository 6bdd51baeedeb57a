/*
 * Tests changing the server address from the settings page: only owners may change it, addresses
 * that normalise to the current one are not changed, and addresses that are not HTTPS or carry a
 * query, fragment or user are refused. ServerRun starts the change on an owner's server session
 * with a given current address and a scripted form answer, then lets a test answer the
 * confirmation dialog. An accepted change saves the address and signs out; every other outcome
 * must leave the stored address, the session and the action calls as they were.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/server_address.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <QPushButton>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// A signed-in owner on a server session whose address is `current`, typing `typed` into the form.
struct ServerRun {
    // An owner on a server session, whose access token starts as "access".
    SettingsFixture f{QStringLiteral("pemilik"), true};

    ServerRun(const QString& current, const std::optional<QString>& typed)
    {
        f.edit([&current](WorkspaceData& data) { data.serverAddress = current; });
        // Fills the first form field with the typed text; returning false when nothing is typed
        // makes the form count as cancelled.
        f.actions.answerForm = [typed](const QList<QWidget*>& fields) {
            if (typed)
                static_cast<FormField*>(fields.first())->setText(*typed);
            return typed.has_value();
        };
        f.start(changeServerAddress(*f.workspace, f.actions, f.page.get()));
    }
    QDialog* confirmation() const { return f.shownDialog(QStringLiteral("serverChangeConfirmation")); }
    // The dialog may never have been created or may be hidden, so both are checked.
    bool confirmationShown() const
    {
        QDialog* dialog = f.page->findChild<QDialog*>(QStringLiteral("serverChangeConfirmation"));
        return dialog && dialog->isVisible();
    }
    void answer(const char* button)
    {
        confirmation()->findChild<QPushButton*>(QLatin1String(button))->click();
        EVENTUALLY_VERIFY(f.done);
    }
    // Address, session and user stay as they were.
    void verifyUnchanged()
    {
        // Nothing was saved under server_url, the access token is the one the session started
        // with, and no action such as signOut ran.
        QCOMPARE(f.storedSetting(QStringLiteral("server_url")), std::nullopt);
        QCOMPARE(f.session->accessToken(), QStringLiteral("access"));
        QVERIFY(f.actions.calls.isEmpty());
    }
};

}  // namespace

class ServerAddressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void onlyOwnersMayChangeIt()
    {
        // A cashier is refused with a notice before any form is shown.
        SettingsFixture f(QStringLiteral("kasir"), true);
        f.start(changeServerAddress(*f.workspace, f.actions, f.page.get()));
        EVENTUALLY_VERIFY(f.done);
        QCOMPARE(f.actions.notices,
                 QStringList{QStringLiteral("Alamat server hanya dapat diubah oleh Pemilik/Admin.")});
        QVERIFY(f.actions.formTitles.isEmpty());
    }

    void theFormShowsTheCurrentAddress()
    {
        SettingsFixture f(QStringLiteral("admin"), true);
        QString shown;
        // Captures the text the form was prefilled with, then cancels the form.
        f.actions.answerForm = [&shown](const QList<QWidget*>& fields) {
            shown = static_cast<FormField*>(fields.first())->text();
            return false;
        };
        f.start(changeServerAddress(*f.workspace, f.actions, f.page.get()));
        EVENTUALLY_VERIFY(f.done);
        QCOMPARE(f.actions.formTitles, QStringList{QStringLiteral("Konfigurasi server")});
        // With no address set in the workspace, the form shows this default address.
        QCOMPARE(shown, QStringLiteral("https://api.tessaly.id"));
        QVERIFY(f.actions.notices.isEmpty());
        QCOMPARE(f.storedSetting(QStringLiteral("server_url")), std::nullopt);
    }

    void theSameAddressIsNotChanged_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        // A slash after a path does not make a new address, so no confirmation is shown.
        QTest::newRow("a slash after the path")
            << QStringLiteral("https://pos.toko.id/api") << QStringLiteral("https://pos.toko.id/api/");
        // Surrounding blanks, capitals in the host and the default HTTPS port 443 are all ignored
        // when comparing.
        QTest::newRow("spaces and capitals")
            << QStringLiteral("https://pos.toko.id/api") << QStringLiteral("  https://POS.toko.id:443/api ");
    }

    void theSameAddressIsNotChanged()
    {
        QFETCH(QString, current);
        QFETCH(QString, typed);
        ServerRun run(current, typed);
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.f.actions.notices, QStringList{QStringLiteral("Alamat server tidak berubah.")});
        QVERIFY(!run.confirmationShown());
        run.verifyUnchanged();
    }

    void aConfirmedChangeSignsOut()
    {
        // Without a path, the address ending in "/" is another address.
        ServerRun run(QStringLiteral("https://api.tessaly.id"), QStringLiteral("https://api.tessaly.id/"));
        QDialog* confirmation = run.confirmation();
        auto* cancel = confirmation->findChild<QPushButton*>(QStringLiteral("serverChangeConfirmationCancel"));
        // Cancel is the default button, so pressing Enter declines the change.
        QVERIFY(cancel->isDefault());
        // Nothing is saved while the confirmation is open.
        QVERIFY(run.f.storedSetting(QStringLiteral("server_url")) == std::nullopt);
        run.answer("serverChangeConfirmationConfirm");

        // Confirming saves the address as typed, slash included, clears the access token and calls
        // signOut once.
        QVERIFY(run.f.session->accessToken().isEmpty());
        QCOMPARE(run.f.storedSetting(QStringLiteral("server_url")), QStringLiteral("https://api.tessaly.id/"));
        QCOMPARE(run.f.actions.calls, QStringList{QStringLiteral("signOut")});
        QVERIFY(run.f.actions.notices.isEmpty());
    }

    void decliningChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Batal") << false;
        QTest::newRow("Escape") << true;
    }

    void decliningChangesNothing()
    {
        QFETCH(bool, escape);
        ServerRun run(QStringLiteral("https://api.tessaly.id"), QStringLiteral("https://cloud.toko.id"));
        // Escape and the cancel button must both leave everything unchanged and show no notice.
        if (escape) {
            QTest::keyClick(run.confirmation(), Qt::Key_Escape);
            EVENTUALLY_VERIFY(run.f.done);
        } else {
            run.answer("serverChangeConfirmationCancel");
        }
        run.verifyUnchanged();
        QVERIFY(run.f.actions.notices.isEmpty());
    }

    void aRefusedAddressSaysWhy_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty address, plain HTTP, a query, a fragment or a user name all give the same
        // refusal before any confirmation.
        QTest::newRow("empty") << QString();
        QTest::newRow("http") << QStringLiteral("http://pos.toko.id");
        QTest::newRow("query") << QStringLiteral("https://pos.toko.id/?a=1");
        QTest::newRow("fragment") << QStringLiteral("https://pos.toko.id/#x");
        QTest::newRow("user") << QStringLiteral("https://andi@pos.toko.id");
    }

    void aRefusedAddressSaysWhy()
    {
        QFETCH(QString, typed);
        ServerRun run(QStringLiteral("https://api.tessaly.id"), typed);
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.f.actions.notices, QStringList{QStringLiteral("Alamat server harus berupa URL HTTPS yang valid")});
        QVERIFY(!run.confirmationShown());
        run.verifyUnchanged();
    }
};

TESSALY_TEST(ServerAddressTest)

}  // namespace tessaly

#include "server_address_test.moc"
