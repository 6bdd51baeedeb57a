/*
 * Tests handing a finished sale's receipt to the customer. It covers printing at once or on
 * request, sharing the receipt as a PDF through a save dialog followed by a folder view or
 * WhatsApp links, the after-sale text, and receipt data built with or without a customer.
 * HandOffFixture runs handOverReceipt against scripted dialogs and a fake platform, so each test
 * first sets the fakes' answers, then hands over, then checks the recorded print jobs,
 * file-selector calls, opened links and notices. DialogWindow hosts the real after-sale and share
 * dialogs at till size for key, click and screenshot checks.
 */
#include "pages/selling/receipt_hand_off.h"
#include "checkout_run_support.h"
#include "checkout_test_support.h"
#include "core/app_locale.h"
#include "pages/selling/checkout_amounts.h"
#include "pages/selling/checkout_sale.h"
#include "pages/selling/receipt_hand_off_dialogs.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The first eight characters of this id appear in the suggested PDF name. The whole id appears in
// the print job name and the WhatsApp text.
const QString kSaleId = QStringLiteral("0f3c2a9e-1111-4abc-8def-123456789abc");

// The default receipt is two units at 10000, so subtotal and total are 20000 and paid is 20000
// plus the change. With the default change of 1600, paid is 21600, and the cash text shows
// "Kembalian Rp1.600".
ReceiptData receipt(const QString& method = payment_method::kCash, qint64 change = 1600)
{
    ReceiptData data;
    data.id = kSaleId;
    data.branchName = QStringLiteral("Pusat");
    data.cashierName = QStringLiteral("Rina");
    data.lines = {cartItem(QStringLiteral("P1"), 10000, 2)};
    data.subtotal = 20000;
    data.total = 20000;
    data.paid = 20000 + change;
    data.change = change;
    data.paymentMethod = method;
    return data;
}

// Gives every hand-off test one workspace, action recorder, dialog script and fake platform, which
// keep their state across repeated handOver calls within a test.
struct HandOffFixture : CheckoutFixture {
    HandOffFixture() : CheckoutFixture(QStringLiteral("Pemilik"), false) {}

    FakePlatform& platform() { return folder.platform(); }
    // Writes the printer setting that decides, as the tests show, between printing at once and
    // offering a print button in the after-sale dialog.
    void setAutoPrint(bool on)
    {
        workspace->update([on](WorkspaceData& data) { data.printerSetup.autoPrint = on; });
    }
    // Each call builds a fresh CheckoutWindow over the script's dialogs, so script answers set
    // beforehand are the ones this hand-off sees. awaitTask blocks until the hand-off finishes.
    void handOver(ReceiptData data = receipt())
    {
        auto dialogs = script.dialogs();
        CheckoutWindow window(*workspace, *actions, *dialogs);
        awaitTask(handOverReceipt(window, std::move(data)));
    }
    // Shares after saving to `path` (nothing: the save dialog is cancelled).
    void share(std::optional<QString> path, ShareAnswer answer)
    {
        // Clearing the queue stops a share from reusing an earlier path. With nothing queued, the
        // fake selector behaves as a cancelled save.
        platform().fileSelector.answers.clear();
        if (path)
            platform().fileSelector.answers.append(*path);
        // The after-sale dialog answers Share and the share dialog answers with the given target,
        // so the flow goes on to the save step.
        script.afterSaleAnswer = AfterSaleAnswer::Share;
        script.shareAnswer = answer;
        handOver();
    }
};

// A window of the till's size for the dialogs.
struct DialogWindow {
    QWidget window;
    DialogWindow()
    {
        window.resize(1366, 768);
        window.setStyleSheet(theme::styleSheet());
        window.show();
        // Waiting for the window to be exposed means dialogs parented to it are really shown
        // before a test looks them up by name.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QDialog* dialog(const QString& name) { return shownDialog(&window, name); }
};

}  // namespace

class ReceiptHandOffTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void afterSaleText_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("cash") << payment_method::kCash << QStringLiteral("Kembalian Rp1.600");
        QTest::newRow("QRIS") << payment_method::kQris << QStringLiteral("QRIS terkonfirmasi");
    }

    // Each row checks that the first line depends on the payment method: change for cash,
    // confirmation for QRIS. The second line is the same for both.
    void afterSaleText()
    {
        QFETCH(QString, method);
        QFETCH(QString, firstLine);
        QCOMPARE(
            tessaly::afterSaleText(method, 1600),
            firstLine +
                QStringLiteral("\nStruk dapat dicetak atau dibagikan sebagai PDF melalui WhatsApp dan aplikasi lain."));
    }

    // With automatic printing there is exactly one job, the dialog is still shown once but without
    // a print button, and a successful print leaves no notice.
    void automaticPrintingPrintsOnceAndOffersNoPrintButton()
    {
        HandOffFixture f;
        f.setAutoPrint(true);
        f.handOver();
        QCOMPARE(f.platform().printing.jobs.size(), 1);
        QCOMPARE(f.script.afterSales.size(), 1);
        QVERIFY(!f.script.afterSales.first().offersPrint);
        QVERIFY(f.actions->notices.isEmpty());
    }

    // The first hand-off uses the script's default answer and prints nothing. Answering Print on a
    // second hand-off yields one job named "Struk " followed by the full sale id.
    void withoutAutomaticPrintingTheDialogPrints()
    {
        HandOffFixture f;
        f.handOver();
        QCOMPARE(f.platform().printing.jobs.size(), 0);
        QVERIFY(f.script.afterSales.first().offersPrint);
        f.script.afterSaleAnswer = AfterSaleAnswer::Print;
        f.handOver();
        QCOMPARE(f.platform().printing.jobs.size(), 1);
        QCOMPARE(f.platform().printing.jobs.first().jobName, QStringLiteral("Struk ") + kSaleId);
    }

    void aFailedPrintIsToldAndTheDialogStillOffered()
    {
        HandOffFixture f;
        f.setAutoPrint(true);
        // The fake printer refuses the job, so the failure becomes a single notice with the
        // failure prefix, and the after-sale dialog is still shown afterwards.
        f.platform().printing.accept = false;
        f.handOver();
        QCOMPARE(f.actions->notices.size(), 1);
        QVERIFY(f.actions->notices.first().startsWith(QStringLiteral("Gagal mencetak struk: ")));
        QCOMPARE(f.script.afterSales.size(), 1);
    }

    // A cancelled save still asks the selector once, with the share title, a name taken from the
    // id's first segment and PDF bytes. Nothing is then shared, shown or noticed.
    void cancellingTheSaveEndsSharingQuietly()
    {
        HandOffFixture f;
        f.share(std::nullopt, ShareAnswer::Folder);
        QCOMPARE(f.platform().fileSelector.calls.size(), 1);
        const FakeFileSelector::Call& call = f.platform().fileSelector.calls.first();
        QCOMPARE(call.title, QStringLiteral("Simpan PDF struk untuk dibagikan"));
        QCOMPARE(call.suggestedName, QStringLiteral("struk-0f3c2a9e.pdf"));
        QVERIFY(call.bytes.startsWith("%PDF"));
        // The PDF is kept beside the screenshots only when that file can be opened; if it cannot,
        // the write is skipped and the test goes on.
        QFile pdf(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/shared-receipt.pdf"));
        if (pdf.open(QIODevice::WriteOnly))
            pdf.write(call.bytes);
        QCOMPARE(f.script.shares, 0);
        QVERIFY(f.actions->notices.isEmpty());
        QVERIFY(f.platform().services.shownFiles.isEmpty());
    }

    // Saving to a path and choosing the folder target counts one share and shows exactly that
    // saved file.
    void otherAppsShowTheFileInItsFolder()
    {
        HandOffFixture f;
        f.share(QStringLiteral("/tmp/struk-0f3c2a9e.pdf"), ShareAnswer::Folder);
        QCOMPARE(f.script.shares, 1);
        QCOMPARE(f.platform().services.shownFiles, QStringList{QStringLiteral("/tmp/struk-0f3c2a9e.pdf")});
        QVERIFY(f.actions->notices.isEmpty());
    }

    // When the app link opens, only the whatsapp link is tried. When it is refused, the https
    // fallback is tried as well, which makes two links.
    void whatsApp_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("links");
        QTest::newRow("the application opens") << true << 1;
        QTest::newRow("neither link opens") << false << 2;
    }

    void whatsApp()
    {
        QFETCH(bool, opens);
        QFETCH(int, links);
        HandOffFixture f;
        f.platform().urlLauncher.accept = opens;
        f.share(QStringLiteral("/tmp/s.pdf"), ShareAnswer::WhatsApp);
        // The fake puts each URL in opened or refused depending on accept, so joining the two
        // lists gives every attempt in the order it was made.
        const QList<QUrl> opened = f.platform().urlLauncher.opened + f.platform().urlLauncher.refused;
        QCOMPARE(opened.size(), links);
        // The message carries the full sale id and the total of 20000 as Rp20.000, percent-encoded
        // just as it appears in both links.
        const QString text = QString::fromLatin1(
            QUrl::toPercentEncoding(QStringLiteral("Struk transaksi ") + kSaleId +
                                    QStringLiteral(" · Rp20.000. Silakan lampirkan PDF struk yang telah disimpan.")));
        QCOMPARE(opened.first().toString(QUrl::FullyEncoded), QStringLiteral("whatsapp://send?text=") + text);
        if (links == 2)
            QCOMPARE(opened.last().toString(QUrl::FullyEncoded), QStringLiteral("https://wa.me/?text=") + text);
        // Only when no link opens does the user get told, and the notice includes the saved path
        // so the PDF can be attached by hand.
        QCOMPARE(f.actions->notices,
                 opens ? QStringList{}
                       : QStringList{QStringLiteral("WhatsApp tidak dapat dibuka. PDF sudah tersimpan di /tmp/s.pdf")});
    }

    // A logo file holding bytes that are not an image makes sharing fail before the save dialog is
    // reached. The result is one notice with the share-failure prefix and no selector call.
    void aFailedShareIsTold()
    {
        HandOffFixture f;
        const QString logo = f.folder.path() + QStringLiteral("/logo.png");
        QFile file(logo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        // The bad logo is set both in the workspace and on the receipt data, so either source of
        // the logo leads to the same file.
        f.workspace->update([&logo](WorkspaceData& data) { data.company.logoPath = logo; });
        ReceiptData data = receipt();
        data.company.logoPath = logo;
        f.platform().fileSelector.answers = {QStringLiteral("/tmp/s.pdf")};
        f.script.afterSaleAnswer = AfterSaleAnswer::Share;
        f.handOver(data);
        QCOMPARE(f.actions->notices.size(), 1);
        QVERIFY2(f.actions->notices.first().startsWith(QStringLiteral("Gagal membagikan struk: ")),
                 qPrintable(f.actions->notices.first()));
        QVERIFY(f.platform().fileSelector.calls.isEmpty());
    }

    // The sale is 30000 and earns 3 points. Without a customer the receipt has no name and every
    // point field is empty.
    void aReceiptWithoutCustomerHasNoNameAndNoPoints()
    {
        CheckoutState state;
        state.pricedLines = {cartItem(QStringLiteral("P1"), 30000, 1)};
        CheckoutAmounts amounts;
        amounts.subtotal = 30000;
        amounts.total = 30000;
        amounts.pointsEarned = 3;
        const OfflineSale sale = checkoutSale(state, amounts, {kSaleId, QStringLiteral("BRANCH-001"), {}, {}, {}});
        const ReceiptData anonymous = saleReceipt(sale, state, amounts, {});
        QCOMPARE(anonymous.customerName, QString());
        QVERIFY(!anonymous.pointsBefore && !anonymous.pointsEarned && !anonymous.pointsAfter);

        state.customer = customer(QStringLiteral("C1"), QStringLiteral("Budi"));
        // A customer with 10 points ends at 13 after the 3 earned on this sale.
        state.customer->points = 10;
        const ReceiptData known = saleReceipt(sale, state, amounts, {});
        QCOMPARE(known.customerName, QStringLiteral("Budi"));
        QCOMPARE(known.pointsAfter, std::optional<qint64>(13));
    }

    void theAfterSaleDialogAnswers_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        // Enter goes to the focused widget, or to the dialog itself when nothing has focus. Like
        // Esc, it ends with no action.
        QTest::newRow("Enter is Selesai") << "enter" << int(AfterSaleAnswer::None);
        QTest::newRow("Esc closes") << "escape" << int(AfterSaleAnswer::None);
        QTest::newRow("Bagikan PDF") << "afterSaleShare" << int(AfterSaleAnswer::Share);
        QTest::newRow("Cetak Struk") << "afterSalePrint" << int(AfterSaleAnswer::Print);
    }

    void theAfterSaleDialogAnswers()
    {
        QFETCH(QString, press);
        QFETCH(int, answer);
        DialogWindow w;
        auto asking = runAfterSaleDialog(&w.window, {payment_method::kCash, 1600, true});
        QDialog* dialog = w.dialog(QStringLiteral("afterSaleDialog"));
        if (press == QLatin1String("enter"))
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
        else if (press == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton*>(press), Qt::LeftButton);
        // The dialog result is turned into an int so that it matches the int column of the data
        // rows.
        QCOMPARE(int(awaitTask(std::move(asking))), answer);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << "id";
        QTest::newRow("en") << "en";
    }

    // Captures both dialogs in Indonesian and in English. A cash view with a print button and a
    // QRIS view without one check that the print button and the text follow the view.
    void screenshots()
    {
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        DialogWindow w;
        const QList<AfterSaleView> views{{payment_method::kCash, 1600, true}, {payment_method::kQris, 0, false}};
        for (const AfterSaleView& view : views) {
            auto asking = runAfterSaleDialog(&w.window, view);
            QDialog* dialog = w.dialog(QStringLiteral("afterSaleDialog"));
            QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("afterSalePrint")) != nullptr, view.offersPrint);
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("afterSaleDialogText"))->text(),
                     tessaly::afterSaleText(view.paymentMethod, view.change));
            // Names follow the method and the print option, for example "after-sale-" plus the
            // lowercased method plus "-print-id" for a cash view in Indonesian.
            saveSellingScreenshot(dialog, QStringLiteral("after-sale-") + view.paymentMethod.toLower() +
                                              (view.offersPrint ? QStringLiteral("-print-") : QStringLiteral("-")) +
                                              language);
            // Rejecting the dialog and awaiting its task before the next view makes sure only one
            // afterSaleDialog exists when the next lookup runs.
            dialog->reject();
            awaitTask(std::move(asking));
        }
        auto sharing = runShareDialog(&w.window);
        QDialog* dialog = w.dialog(QStringLiteral("shareDialog"));
        saveSellingScreenshot(dialog, QStringLiteral("share-") + language);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("shareWhatsApp")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(sharing)), ShareAnswer::WhatsApp);
        // AppLocale is a single shared instance, so the language is set back to Indonesian for the
        // tests that follow.
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
    }
};

TESSALY_TEST(ReceiptHandOffTest)
#include "receipt_hand_off_test.moc"
