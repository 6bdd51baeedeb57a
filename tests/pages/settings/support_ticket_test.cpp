/*
 * Tests the support-ticket form, submission, dialog and image-attachment flows against a fake
 * server and a local store. The Indonesian locale is set before each test so that notices and
 * labels can be compared word for word. Each test builds a SupportRun and scripts the server's
 * answers where it needs them. It then awaits the flow to its end and checks the last notice, the
 * requests the server received and the requests kept locally. Runs built with a second argument of
 * false are the cases the test names treat as having no reachable server.
 */
#include "support_services_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/support_ticket.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// Path the ticket itself is posted to; image uploads go to this path followed by the ticket's id
// and /images, as scripted below.
const QString kTicketsPath = QStringLiteral("/api/v1/portal/support-tickets");

// A complete ticket of HIGH priority in which only the image list varies, so each test changes
// just the field it is about.
SupportTicketInput printerTicket(QStringList images = {})
{
    return {QStringLiteral("TEKNIS"), QStringLiteral("Printer macet"), QStringLiteral("Struk tidak keluar"),
            QStringLiteral("HIGH"), std::move(images)};
}

}  // namespace

class SupportTicketTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so the locale is always Indonesian when a test starts.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // The size limit is inclusive: a file of exactly kMaxTicketImageBytes is kept, and one byte
    // more is skipped and counted.
    void theFormTakesPicturesUpToThreeOfAtMost3MiB()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        SupportTicketForm form;
        const QString exact = run.imageFile(QStringLiteral("pas.png"), kMaxTicketImageBytes);
        const QString over = run.imageFile(QStringLiteral("besar.png"), kMaxTicketImageBytes + 1);

        form.takeImages({exact, over});
        QCOMPARE(form.images(), QStringList{exact});
        QCOMPARE(form.errorText(), QStringLiteral("1 gambar dilewati. Maksimal 3 gambar, masing-masing 3 MB."));

        // Offered images are added to those already held: 1 held plus 4 offered fills the 3 slots
        // with 2 of them, skips the other 2, and the button shows 3/3.
        form.takeImages({exact, exact, exact, exact});
        QCOMPARE(form.images().size(), 3);
        QCOMPARE(form.errorText(), QStringLiteral("2 gambar dilewati. Maksimal 3 gambar, masing-masing 3 MB."));
        QCOMPARE(form.attachButton()->text(), QStringLiteral("Lampirkan gambar (3/3)"));

        // Removing an image leaves the previous error in place; only a later takeImages call, even
        // one with no files, clears it.
        form.removeImage(0);
        QCOMPARE(form.images().size(), 2);
        QVERIFY(!form.errorText().isEmpty());
        form.takeImages({});
        QCOMPARE(form.errorText(), QString());

        // An unreadable path ends the batch with an error naming only that file, and the readable
        // file after it is not added either, so the count stays at 2.
        form.takeImages({run.f.folder.path() + QStringLiteral("/hilang.png"), exact});
        QCOMPARE(form.errorText(), QStringLiteral("Gambar tidak dapat dibaca: hilang.png"));
        QCOMPARE(form.images().size(), 2);
    }

    // The blank subject is caught before any network or storage step, so neither the server nor
    // the local store sees anything.
    void aBlankSubjectSendsAndStoresNothing()
    {
        SupportRun run;
        SupportTicketInput ticket = printerTicket();
        ticket.subject = QString();
        awaitTask(submitSupportTicket(run.context(), ticket));
        QCOMPARE(run.lastNotice(), QStringLiteral("Judul dan keterangan tiket wajib diisi"));
        QVERIFY(run.server->requests().isEmpty());
        QVERIFY(run.storedRequests().isEmpty());
    }

    // A failed send keeps one pending SUPPORT_TICKET row whose payload holds exactly these five
    // keys, compared in order, with no image paths.
    void anUnreachableServerStoresTheTicketWithoutItsPictures()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        const QString image = run.imageFile(QStringLiteral("a.png"), 10);
        awaitTask(submitSupportTicket(run.context(), printerTicket({image, image})));

        QCOMPARE(run.lastNotice(),
                 QStringLiteral("Tiket disimpan lokal. Lampirkan kembali gambar setelah tiket terkirim."));
        const QList<Row> stored = run.storedRequests();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).text(QStringLiteral("kind")), QStringLiteral("SUPPORT_TICKET"));
        QCOMPARE(stored.at(0).text(QStringLiteral("title")), QStringLiteral("Printer macet"));
        QCOMPARE(stored.at(0).text(QStringLiteral("status")), QStringLiteral("PENDING"));
        const Json payload = parseJson(stored.at(0).text(QStringLiteral("payload")));
        QStringList keys;
        for (const auto& [key, value] : payload.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, QStringList({"category", "subject", "description", "diagnosticJson", "priority"}));
        // diagnosticJson is a string that itself holds JSON, hence the second parse.
        QVERIFY(parseJson(QString::fromStdString(payload["diagnosticJson"].get<std::string>())).is_object());
    }

    // Same fallback with no images, so the notice asks only to send later and not to attach again.
    void withoutPicturesTheStoredTicketAsksToSendItLater()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        awaitTask(submitSupportTicket(run.context(), printerTicket()));
        QCOMPARE(run.lastNotice(), QStringLiteral("Tiket disimpan lokal. Kirim saat koneksi tersedia."));
    }

    // Dropping the table makes the local save fail too; only the notice's fixed prefix is
    // compared.
    void aFallbackThatCannotStoreSaysSo()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        run.f.execute(QStringLiteral("DROP TABLE local_service_requests"));
        awaitTask(submitSupportTicket(run.context(), printerTicket()));
        QVERIFY(run.lastNotice().startsWith(QLatin1String("Permintaan tidak terkirim dan tidak tersimpan: ")));
    }

    // The ticket is created with id 77, and its two uploads are answered 201 then 413 in that
    // order. Both uploads are attempted, one failure is counted in the notice, and nothing is
    // stored because the ticket itself got through.
    void aRefusedPictureIsCountedAfterTheTicket()
    {
        SupportRun run;
        const QString first = run.imageFile(QStringLiteral("satu.png"), 10);
        const QString second = run.imageFile(QStringLiteral("dua.png"), 20);
        run.server->script("POST", kTicketsPath, FakeAnswer::json(201, R"({"id":77})"));
        run.server->script("POST", QStringLiteral("/api/v1/portal/support-tickets/77/images"),
                           {FakeAnswer::reply(201), FakeAnswer::reply(413)});
        awaitTask(submitSupportTicket(run.context(), printerTicket({first, second})));

        QCOMPARE(run.lastNotice(), QStringLiteral("Tiket 77 diterima server, tetapi 1 gambar belum terunggah."));
        QCOMPARE(run.server->requestsTo(QStringLiteral("/api/v1/portal/support-tickets/77/images")).size(), 2);
        QVERIFY(run.storedRequests().isEmpty());
    }

    // Focus starts on the category, and Cancel rather than Send is the default button, so Enter
    // cancels. The subject is sent trimmed, the untouched priority goes as NORMAL, and the
    // server's string id appears as is in the notice.
    void theDialogSendsWhatWasTypedAndEnterPressesCancel()
    {
        SupportRun run;
        run.server->script("POST", kTicketsPath, FakeAnswer::json(201, R"({"id":"T-5"})"));
        run.f.start(createSupportTicket(run.context()));
        QDialog* dialog = run.f.shownDialog(QStringLiteral("supportTicketDialog"));
        QCOMPARE(dialog->focusWidget(), dialog->findChild<QComboBox*>(QStringLiteral("ticketCategory")));
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("supportTicketCancel"))->isDefault());
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("supportTicketSend"))->isDefault());
        dialog->findChild<QComboBox*>(QStringLiteral("ticketCategory"))->setCurrentText(QStringLiteral("AKUN"));
        dialog->findChild<QLineEdit*>(QStringLiteral("ticketSubject"))->setText(QStringLiteral("  Tidak bisa masuk "));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("ticketDescription"))
            ->setPlainText(QStringLiteral("PIN ditolak"));
        run.click(QStringLiteral("supportTicketDialog"), QStringLiteral("supportTicketSend"));
        // Clicking only starts the flow, which ends asynchronously, so wait for done before
        // reading the notice.
        EVENTUALLY_VERIFY(run.f.done);

        QCOMPARE(run.lastNotice(), QStringLiteral("Tiket T-5 diterima server. Pantau status di Layanan."));
        const Json body = run.server->requestsTo(kTicketsPath).at(0).bodyJson();
        QVERIFY(body["category"] == Json("AKUN"));
        QVERIFY(body["subject"] == Json("Tidak bisa masuk"));
        QVERIFY(body["priority"] == Json("NORMAL"));
    }

    // attachment_count comes as a number or a numeric string. With 3 slots, 1 leaves room for 2
    // uploads and 2 for 1, while 3 means the file selector is never opened.
    void picturesAreAddedUpToTheMissingNumber_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<bool>("asked");
        QTest::newRow("one attached") << QByteArray("1") << 2 << true;
        QTest::newRow("two as text") << QByteArray("\"2\"") << 1 << true;
        QTest::newRow("three") << QByteArray("3") << 0 << false;
        QTest::newRow("three as text") << QByteArray("\"3\"") << 0 << false;
    }

    void picturesAreAddedUpToTheMissingNumber()
    {
        QFETCH(QByteArray, count);
        QFETCH(int, uploads);
        QFETCH(bool, asked);
        SupportRun run;
        const QString image = run.imageFile(QStringLiteral("a.png"), 10);
        // The selector offers three images, at least as many as any row can take, so the upload
        // count shows how many were allowed.
        run.platform().fileSelector.fileLists = {{image, image, image}};
        const QString target = QStringLiteral("/api/v1/portal/support-tickets/T-1/images");
        run.server->script("POST", target, FakeAnswer::reply(201));
        // count is spliced raw into the JSON, so "2" with quotes becomes a string value and 3
        // without quotes a number.
        awaitTask(attachSupportImages(run.context(), parseJson("{\"id\":\"T-1\",\"attachment_count\":" + count + "}")));

        QCOMPARE(run.server->requestsTo(target).size(), uploads);
        QCOMPARE(run.platform().fileSelector.calls.size(), asked ? 1 : 0);
        // The notice is checked only when the selector was shown; every upload is answered 201, so
        // the failed count is 0.
        if (asked)
            QCOMPARE(run.lastNotice(),
                     QStringLiteral("%1 gambar ditambahkan ke tiket. 0 gagal atau terlalu besar.").arg(uploads));
    }
};

TESSALY_TEST(SupportTicketTest)

}  // namespace tessaly

#include "support_ticket_test.moc"
