/*
 * Tests the account deletion request. It checks which contact addresses are accepted and that the
 * form sends trimmed text to the portal endpoint. It also checks what is stored locally when the
 * request cannot be sent, and how the request is shared through mail and WhatsApp links.
 * SupportRun supplies the fake server, the URL launcher, the notices and the local request store.
 * The offline cases use SupportRun("pemilik", false).
 */
#include "support_services_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/account_deletion.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/public_information.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// The endpoint the fake server is scripted on and whose requests are checked.
const QString kDeletionPath = QStringLiteral("/api/v1/portal/account-deletion-requests");

// The decoded value of the link's query parameter.
QString queryValue(const QUrl& link, const QString& name)
{
    // Fully decoded so percent escapes turn back into characters before comparing with the
    // expected text.
    return QUrlQuery(link).queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

class AccountDeletionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void onlyAddressesWithADotAfterTheAtSignAreTaken_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        // Only the first address passes. The others fail for having no dot after the at sign, a
        // space, two at signs, a trailing dot, or being empty.
        QTest::newRow("plain") << QStringLiteral("owner@toko.co.id") << true;
        QTest::newRow("no dot after at") << QStringLiteral("owner@toko") << false;
        QTest::newRow("space inside") << QStringLiteral("ow ner@toko.id") << false;
        QTest::newRow("two at signs") << QStringLiteral("a@b@toko.id") << false;
        QTest::newRow("dot at the end") << QStringLiteral("owner@toko.") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void onlyAddressesWithADotAfterTheAtSignAreTaken()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(isAcceptedDeletionContact(address), accepted);
    }

    void aBadAddressSendsAndStoresNothing()
    {
        SupportRun run;
        // A rejected address shows the validation notice and stops before any request is sent or
        // stored.
        awaitTask(submitAccountDeletion(run.context(), QStringLiteral("owner@toko"), QString()));
        QCOMPARE(run.lastNotice(), QStringLiteral("Masukkan alamat email yang valid"));
        QVERIFY(run.server->requests().isEmpty());
        QVERIFY(run.storedRequests().isEmpty());
    }

    void theFormSendsTheTrimmedAddressAndSharesTheNumberByMail()
    {
        SupportRun run;
        // The server answers 201 with id DEL-7, which the share text and the mail body must carry.
        run.server->script("POST", kDeletionPath, FakeAnswer::json(201, R"({"id":"DEL-7"})"));
        run.f.start(requestAccountDeletion(run.context()));
        QDialog* form = run.f.shownDialog(QStringLiteral("accountDeletionDialog"));
        auto* email = form->findChild<QLineEdit*>(QStringLiteral("deletionEmail"));
        // Focus starts in the email field and Cancel is the default button, so pressing Enter
        // would cancel rather than submit.
        QCOMPARE(form->focusWidget(), email);
        QVERIFY(form->findChild<QPushButton*>(QStringLiteral("accountDeletionCancel"))->isDefault());
        // Both the address and the reason are padded with spaces, and the sent body must carry
        // them trimmed.
        email->setText(QStringLiteral("  owner@toko.co.id  "));
        form->findChild<QPlainTextEdit*>(QStringLiteral("deletionReason"))
            ->setPlainText(QStringLiteral(" Tutup & pindah "));
        run.click(QStringLiteral("accountDeletionDialog"), QStringLiteral("accountDeletionSubmit"));

        QCOMPARE(run.labels(QStringLiteral("accountDeletionShare"), QStringLiteral("accountDeletionShareText")),
                 QStringList{
                     QStringLiteral("Nomor permintaan: DEL-7. Pilih aplikasi untuk mengirim salinan kepada petugas.")});
        QCOMPARE(run.f.actions.notices, QStringList{QStringLiteral("Permintaan diterima dan menunggu verifikasi")});
        // Compared as serialized JSON, so the exact values and nlohmann's alphabetical key order
        // both matter.
        QCOMPARE(run.server->requestsTo(kDeletionPath).at(0).bodyJson().dump(),
                 std::string(R"({"contactEmail":"owner@toko.co.id","reason":"Tutup & pindah"})"));
        run.click(QStringLiteral("accountDeletionShare"), QStringLiteral("accountDeletionShareEmail"));
        EVENTUALLY_VERIFY(run.f.done);

        const QUrl mail = run.platform().urlLauncher.opened.at(0);
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(queryValue(mail, QStringLiteral("subject")),
                 QStringLiteral("Permintaan penghapusan akun Tessaly POS"));
        QCOMPARE(queryValue(mail, QStringLiteral("body")),
                 accountDeletionShareMessage(QStringLiteral("DEL-7"), QStringLiteral("owner@toko.co.id"),
                                             QStringLiteral("Tutup & pindah")));
        // A request the server accepted leaves nothing in the local store.
        QVERIFY(run.storedRequests().isEmpty());
    }

    void offlineTheRequestIsStoredAndSharedByWhatsApp()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        // Started without awaiting, so the share dialog it opens can be clicked while the flow
        // runs.
        run.f.start(submitAccountDeletion(run.context(), QStringLiteral("owner@toko.co.id"), QString()));
        run.click(QStringLiteral("accountDeletionShare"), QStringLiteral("accountDeletionShareWhatsApp"));
        EVENTUALLY_VERIFY(run.f.done);

        QCOMPARE(run.f.actions.notices,
                 QStringList{QStringLiteral("Permintaan disimpan lokal. Ajukan saat koneksi tersedia.")});
        const QList<Row> stored = run.storedRequests();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).text(QStringLiteral("kind")), QStringLiteral("ACCOUNT_DELETION"));
        QCOMPARE(stored.at(0).text(QStringLiteral("title")), QStringLiteral("Permintaan penghapusan akun"));
        // An empty reason is stored as an empty string, yet the shared text shows "-" for it.
        QCOMPARE(stored.at(0).text(QStringLiteral("payload")),
                 QStringLiteral(R"({"contactEmail":"owner@toko.co.id","reason":""})"));

        const QUrl chat = run.platform().urlLauncher.opened.at(0);
        QCOMPARE(chat.host(), QStringLiteral("wa.me"));
        const QStringList lines = queryValue(chat, QStringLiteral("text")).split(QLatin1Char('\n'));
        // With no server number the reference line reads as pending, followed by the email line
        // and the reason placeholder.
        QCOMPARE(lines, QStringList({QStringLiteral("Permintaan penghapusan akun Tessaly POS"),
                                     QStringLiteral("Referensi: menunggu sinkronisasi"),
                                     QStringLiteral("Email penanggung jawab: owner@toko.co.id"),
                                     QStringLiteral("Alasan: -")}));
    }

    void aReasonWithAnAmpersandAndALineFeedStaysInTheText()
    {
        // A reason containing &, a line feed, = and ? must survive URL encoding without splitting
        // the query.
        const QString message =
            accountDeletionShareMessage({}, QStringLiteral("a@b.co"), QStringLiteral("A & B\nC=D?"));
        const QUrl chat = public_information::supportWhatsAppUri(message);
        // The WhatsApp link has only its text item, and the mail link has two items, subject and
        // body.
        QCOMPARE(QUrlQuery(chat).queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(queryValue(chat, QStringLiteral("text")), message);
        const QUrl mail = public_information::supportEmailUri(QStringLiteral("S"), message);
        QCOMPARE(QUrlQuery(mail).queryItems(QUrl::FullyDecoded).size(), 2);
        QCOMPARE(queryValue(mail, QStringLiteral("body")), message);
    }

    void aRefusedLauncherOnlyNotices()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        // With the launcher refusing, the flow still finishes: the request stays stored and only a
        // notice reports that the mail app could not open.
        run.platform().urlLauncher.accept = false;
        run.f.start(submitAccountDeletion(run.context(), QStringLiteral("owner@toko.co.id"), QStringLiteral("x")));
        run.click(QStringLiteral("accountDeletionShare"), QStringLiteral("accountDeletionShareEmail"));
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.lastNotice(), QStringLiteral("Aplikasi email tidak dapat dibuka. Permintaan tetap tersimpan."));
        QCOMPARE(run.storedRequests().size(), 1);
    }

    void cancellingTheFormDoesNothing()
    {
        SupportRun run;
        run.f.start(requestAccountDeletion(run.context()));
        // Cancelling sends no request, shows no notice and stores nothing.
        run.click(QStringLiteral("accountDeletionDialog"), QStringLiteral("accountDeletionCancel"));
        EVENTUALLY_VERIFY(run.f.done);
        QVERIFY(run.f.actions.notices.isEmpty());
        QVERIFY(run.server->requests().isEmpty());
        QVERIFY(run.storedRequests().isEmpty());
    }
};

TESSALY_TEST(AccountDeletionTest)

}  // namespace tessaly

#include "account_deletion_test.moc"
