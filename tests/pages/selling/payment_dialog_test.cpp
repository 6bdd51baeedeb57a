/*
 * Tests PaymentDialog and PaymentReview. DialogFixture builds a themed, shown window and
 * CheckoutValues over a FakeCheckoutServer with a one-line cart priced at the given total, then
 * opens the dialog with two customers, a 5% manual discount limit and an open balance of 25000 for
 * C1. Each test drives the dialog through its widgets and reads results both from widgets and from
 * the CheckoutValues state. Some steps depend on the fake clock, so pickCustomer and the voucher
 * step advance it and process events before anything is read. The screenshots test runs only when
 * TESSALY_SCREENSHOTS is set and writes pictures per language, size and payment method.
 */
#include "pages/selling/payment_dialog.h"

#include "checkout_test_support.h"
#include "core/app_locale.h"
#include "pages/selling/checkout_values.h"
#include "pages/selling/customer_picker.h"
#include "pages/selling/customer_suggestions.h"
#include "pages/selling/payment_review.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// C1 has a phone and an address and matches "budi"; C2 has only a name.
QList<Customer> shopCustomers()
{
    Customer budi = customer(QStringLiteral("C1"), QStringLiteral("Budi Santoso"));
    budi.phone = QStringLiteral("0812-1111");
    budi.address = QStringLiteral("Jl. Merdeka 1");
    return {budi, customer(QStringLiteral("C2"), QStringLiteral("Sari Dewi"))};
}

// A themed window with the payment dialog of a one-line cart over it.
struct DialogFixture {
    FakeClock clock;
    // Declared after clock because the server is constructed with it.
    FakeCheckoutServer server{clock};
    QWidget window;
    CheckoutValues values;
    PaymentDialog* dialog;

    explicit DialogFixture(qint64 total, CompanyProfile company = {}, QSize size = {1366, 768})
        : values(server, clock, {QStringLiteral("BRANCH-001"), {cartItem(QStringLiteral("A"), total)}, {}, true})
    {
        theme::applyTheme();
        window.setObjectName(QStringLiteral("posApp"));
        window.resize(size);
        window.show();
        PaymentDialogContext context;
        context.customers = shopCustomers();
        context.company = std::move(company);
        // Gives the "di atas 5%" text of the discount limit label.
        context.maximumDiscountPercent = 5;
        context.cartTotal = total;
        // The balances task yields 25000 for key "CUSTOMER:C1", shown as "Saldo piutang:
        // Rp25.000".
        context.partyBalances = [] { return balances(); };
        // Parented to the window, yet deleted in the destructor. The destructor body runs before
        // any member is destroyed, so the dialog goes while values, which it was given, still
        // exists.
        dialog = new PaymentDialog(&window, values, std::move(context));
        // QDialog::open returns at once, so the test can drive the dialog in the same call.
        dialog->open();
    }
    // Frees the dialog first, as explained at its construction.
    ~DialogFixture() { delete dialog; }

    static QCoro::Task<PartyBalances> balances() { co_return PartyBalances{{QStringLiteral("CUSTOMER:C1"), 25000}}; }

    template <typename T>
    T* find(const QString& name) const
    {
        return dialog->findChild<T*>(name);
    }
    QLineEdit* field(const QString& name) const { return find<QLineEdit>(name); }
    bool confirmEnabled() const { return dialog->confirmButton()->isEnabled(); }
    // Whole within the scrolling column's visible part.
    bool inSight(QWidget* widget) const
    {
        // Maps the widget's top-left into the scroll viewport and checks that its whole rectangle
        // fits; a widget cut by the viewport's edge fails.
        QWidget* viewport = find<QScrollArea>(QStringLiteral("paymentScroll"))->viewport();
        return viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size()));
    }
    void type(const QString& name, const QString& text)
    {
        QLineEdit* input = field(name);
        input->selectAll();
        QTest::keyClicks(input, text);
    }
    // Picks the first suggestion for the text and lets the server price the cart for that customer.
    void pickCustomer(const QString& text)
    {
        QTest::keyClicks(field(QStringLiteral("customerSearch")), text);
        QListView* list = find<CustomerPicker>({})->suggestionList();
        // Down moves onto the first suggestion and Return picks it.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        // The fake clock moves on by a second and events are processed, so work waiting on that
        // clock runs before the test reads prices.
        clock.advance(1s);
        QCoreApplication::processEvents();
    }
    // With `methodPart`, the dialog is scrolled down to the method's part first.
    void saveShot(const QString& name, bool methodPart = false)
    {
        // Layout requests are flushed before scrolling so the scroll bar's maximum is up to date.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (methodPart) {
            QScrollBar* bar = find<QScrollArea>(QStringLiteral("paymentScroll"))->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
        // The window is grabbed and the dialog's own grab is painted over it at the top-left.
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, dialog->grab());
        // The customer suggestions float in a window of their own.
        if (QListView* list = find<CustomerPicker>({})->suggestionList(); list->isVisible())
            painter.drawPixmap(window.mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->grab());
        painter.end();
        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath(QStringLiteral("screenshots"));
        // Saved beside the test executable under screenshots/<name>.png; the folder is created if
        // missing.
        picture.save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
    }
};

// The chip texts in the dialog's child order.
QStringList quickAmountTexts(const DialogFixture& f)
{
    QStringList texts;
    for (const QPushButton* chip : f.dialog->findChildren<QPushButton*>(QStringLiteral("quickAmount")))
        texts << chip->text();
    return texts;
}

// The amount of the latest "Diskon" row (the amounts are made anew on every change; the old ones go later).
QString discountRowAmount(const DialogFixture& f)
{
    QString amount;
    // The loop keeps the last match, which is the newest row.
    for (const QWidget* row : f.dialog->findChildren<QWidget*>(QStringLiteral("paymentRow"))) {
        if (row->findChild<QLabel*>(QStringLiteral("paymentRowLabel"))->text() == QLatin1String("Diskon"))
            amount = row->findChild<QLabel*>(QStringLiteral("paymentRowAmount"))->text();
    }
    return amount;
}

}  // namespace

class PaymentDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cashHasTheFocusAndQuickAmountsFillIt()
    {
        DialogFixture f(150000);
        QCOMPARE(f.dialog->focusWidget(), f.field(QStringLiteral("cashReceived")));
        QVERIFY(f.find<QFrame>(QStringLiteral("shortPaymentCard"))->isVisibleTo(f.dialog));
        // For a total of 150000 the only chip is the exact amount.
        QCOMPARE(quickAmountTexts(f), QStringList{QStringLiteral("Rp150.000")});
        QVERIFY(!f.confirmEnabled());
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("quickAmount")), Qt::LeftButton);
        // The chip fills the field with plain digits, without thousands dots.
        QCOMPARE(f.field(QStringLiteral("cashReceived"))->text(), QStringLiteral("150000"));
        QVERIFY(!f.find<QFrame>(QStringLiteral("shortPaymentCard"))->isVisibleTo(f.dialog));
        QVERIFY(f.confirmEnabled());
    }

    void shortCashShowsWhatIsMissing()
    {
        DialogFixture f(123400);
        // For 123400 the chips are the exact total, then 130000 and 150000.
        QCOMPARE(quickAmountTexts(f),
                 (QStringList{QStringLiteral("Rp123.400"), QStringLiteral("Rp130.000"), QStringLiteral("Rp150.000")}));
        f.type(QStringLiteral("cashReceived"), QStringLiteral("100000"));
        // 123400 - 100000 = 23400 short; the change shows Rp0.
        QCOMPARE(f.find<QLabel>(QStringLiteral("shortPaymentText"))->text(), QStringLiteral("Kurang Rp23.400"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("changeAmount"))->text(), QStringLiteral("Rp0"));
        QVERIFY(!f.confirmEnabled());
    }

    // Rupiah read as the dialog writes them on its quick amounts; a field that holds no amount says so and is not 0.
    void amountFieldsReadTypedRupiah()
    {
        DialogFixture f(62375);
        f.type(QStringLiteral("cashReceived"), QStringLiteral("100.000"));
        QCOMPARE(f.field(QStringLiteral("cashReceived"))->text(), QStringLiteral("100.000"));
        // "100.000" is read as 100000, and the change is 100000 - 62375 = 37625.
        QCOMPARE(f.values.amounts().paid, qint64(100000));
        QCOMPARE(f.find<QLabel>(QStringLiteral("changeAmount"))->text(), QStringLiteral("Rp37.625"));
        QVERIFY(!f.find<QFrame>(QStringLiteral("shortPaymentCard"))->isVisibleTo(f.dialog));
        QVERIFY(f.confirmEnabled());

        // Text that is not a rupiah amount shows the message, hides the short-payment card and
        // blocks confirm, instead of being read as 0.
        f.type(QStringLiteral("cashReceived"), QStringLiteral("5o.ooo"));
        QLabel* cashMessage = f.find<QLabel>(QStringLiteral("cashMessage"));
        QVERIFY(cashMessage->isVisibleTo(f.dialog));
        QCOMPARE(cashMessage->text(), QStringLiteral("Bukan nominal rupiah; contoh 100.000"));
        QVERIFY(!f.find<QFrame>(QStringLiteral("shortPaymentCard"))->isVisibleTo(f.dialog));
        QVERIFY(!f.confirmEnabled());

        // A currency prefix and comma separators are accepted as well; 70000 covers 62375.
        f.type(QStringLiteral("cashReceived"), QStringLiteral("Rp 70,000"));
        QVERIFY(!cashMessage->isVisibleTo(f.dialog));
        QVERIFY(f.confirmEnabled());
        QCOMPARE(discountRowAmount(f), QStringLiteral("Rp0"));
        f.type(QStringLiteral("discountAmount"), QStringLiteral("1.500"));
        QCOMPARE(discountRowAmount(f), QStringLiteral("-Rp1.500"));
        // An unreadable discount shows its own message and blocks confirm.
        f.type(QStringLiteral("discountAmount"), QStringLiteral("1.5oo"));
        QVERIFY(f.find<QLabel>(QStringLiteral("discountMessage"))->isVisibleTo(f.dialog));
        QVERIFY(!f.confirmEnabled());
        // A negative discount is read as 0 and does not block confirm.
        f.type(QStringLiteral("discountAmount"), QStringLiteral("-500"));
        QCOMPARE(f.values.amounts().manualDiscount, qint64(0));
        QVERIFY(f.confirmEnabled());
        QCOMPARE(f.find<QLabel>(QStringLiteral("discountLimit"))->text(),
                 QStringLiteral("Diskon manual menggantikan promo otomatis · di atas 5% perlu persetujuan"));
    }

    // At 1366 × 768 the focused cash field, its quick amounts and the change are in sight as the dialog opens, and
    // the method's part comes into sight when a chip is chosen.
    void theMethodsPartIsInSight()
    {
        DialogFixture f(123400);
        QCoreApplication::processEvents();
        QVERIFY(f.inSight(f.field(QStringLiteral("cashReceived"))));
        QVERIFY(f.inSight(f.find<QWidget>(QStringLiteral("quickAmounts"))));
        QVERIFY(f.inSight(f.find<QLabel>(QStringLiteral("changeAmount"))));
        auto* scroll = f.find<QScrollArea>(QStringLiteral("paymentScroll"));
        scroll->verticalScrollBar()->setValue(0);
        // The method5 chip shows the transferReference field, and choosing it brings that field
        // into sight.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("method5")), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(f.inSight(f.field(QStringLiteral("transferReference"))));
    }

    void theDialogFitsANarrowWindow()
    {
        // A 540 × 900 window: the dialog's card must fit inside the dialog, with the cash field in
        // sight.
        DialogFixture f(100000, {}, QSize(540, 900));
        QCoreApplication::processEvents();
        const QRect card = f.find<QFrame>(QStringLiteral("dialogCard"))->geometry();
        QVERIFY2(f.dialog->rect().contains(card), qPrintable(QStringLiteral("card %1 wide").arg(card.width())));
        QVERIFY(f.inSight(f.field(QStringLiteral("cashReceived"))));
        // Wider again, the column is 500 pixels wide as before.
        f.window.resize(1366, 768);
        QCoreApplication::processEvents();
        // The content column goes back to 500 pixels once the window is wide again.
        QCOMPARE(f.find<QWidget>(QStringLiteral("paymentContent"))->width(), 500);
    }

    void suggestionsShowPhoneAddressAndBalance()
    {
        DialogFixture f(100000);
        QTest::keyClicks(f.field(QStringLiteral("customerSearch")), QStringLiteral("budi"));
        QListView* list = f.find<CustomerPicker>({})->suggestionList();
        QTRY_VERIFY(list->isVisible());
        // Three lines a row (name, phone · address, open balance), not the completer's one line of name.
        QCOMPARE(list->sizeHintForRow(0), 80);
        QCOMPARE(list->model()->index(0, 0).data(CustomerSuggestions::DetailRole).toString(),
                 QStringLiteral("0812-1111 · Jl. Merdeka 1"));
        QTRY_COMPARE(list->model()->index(0, 0).data(CustomerSuggestions::BalanceRole).toString(),
                     QStringLiteral("Saldo piutang: Rp25.000"));
    }

    void enterCompletesOnlyWhenAllowed()
    {
        DialogFixture f(100000);
        QLineEdit* cash = f.field(QStringLiteral("cashReceived"));
        // Return with an empty cash field leaves the dialog open.
        QTest::keyClick(cash, Qt::Key_Return);
        QVERIFY(f.dialog->isVisible());
        QTest::keyClicks(cash, QStringLiteral("100000"));
        // With 100000 received for a 100000 total, Return accepts the dialog.
        QTest::keyClick(cash, Qt::Key_Return);
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    }

    void functionKeysChooseTheMethodsAndEscCancels()
    {
        DialogFixture f(100000);
        QLineEdit* cash = f.field(QStringLiteral("cashReceived"));
        // F6 chooses Kredit, which needs a customer, so confirm stays off.
        QTest::keyClick(cash, Qt::Key_F6);
        QCOMPARE(f.values.state().paymentMethod, QStringLiteral("Kredit"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("creditFor"))->text(),
                 QStringLiteral("Pilih pelanggan terlebih dahulu"));
        QVERIFY(!f.confirmEnabled());
        QTest::keyClick(f.dialog, Qt::Key_F2);
        QCOMPARE(f.values.state().paymentMethod, QStringLiteral("QRIS"));
        // The company profile is empty, so QRIS shows the missing-setup card.
        QVERIFY(f.find<QFrame>(QStringLiteral("qrisMissingCard"))->isVisibleTo(f.dialog));
        QTest::keyClick(f.dialog, Qt::Key_F1);
        // F1 moves the focus back to the cash field.
        QCOMPARE(f.dialog->focusWidget(), cash);
        QTest::keyClick(cash, Qt::Key_Escape);
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QVERIFY(!f.dialog->isVisible());
    }

    void aPickedCustomerCountsUntilTheTextIsEdited()
    {
        DialogFixture f(100000);
        // The server prices line A at 90000 for C1, so picking C1 makes the subtotal 90000.
        f.server.prices.insert(FakeCheckoutServer::priceKey(QStringLiteral("A"), QStringLiteral("C1")), 90000);
        f.pickCustomer(QStringLiteral("budi"));
        QCOMPARE(f.values.state().customer->id, QStringLiteral("C1"));
        QCOMPARE(f.field(QStringLiteral("customerSearch"))->text(), QStringLiteral("Budi Santoso"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("customerLines"))->text(),
                 QStringLiteral("Alamat: Jl. Merdeka 1\nTelepon: 0812-1111\nSaldo piutang: Rp25.000"));
        QCOMPARE(f.values.subtotal(), qint64(90000));
        // One Backspace in the search text drops the picked customer.
        QTest::keyClick(f.field(QStringLiteral("customerSearch")), Qt::Key_Backspace);
        QVERIFY(!f.values.state().customer);
        f.clock.advance(1s);
        QCoreApplication::processEvents();
    }

    void reviewShowsTheEssentials()
    {
        QWidget window;
        window.resize(1366, 768);
        window.show();
        // The fields by position: branch, no customer (shown as "Umum"), cash, total 123400,
        // received 150000, change 26600, and no detail, so no reviewDetail label is made.
        PaymentReviewData data{
            QStringLiteral("Cabang Utama"), std::nullopt, payment_method::kCash, 123400, 150000, 26600, {}};
        PaymentReview review(&window, data);
        review.open();
        QStringList rows;
        for (QWidget* row : review.findChildren<QWidget*>(QStringLiteral("paymentRow"))) {
            rows << row->findChild<QLabel*>(QStringLiteral("paymentRowLabel"))->text() + u'=' +
                        row->findChild<QLabel*>(QStringLiteral("paymentRowAmount"))->text();
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("Cabang=Cabang Utama"), QStringLiteral("Pelanggan=Umum"),
                                    QStringLiteral("Metode=Tunai"), QStringLiteral("Total=Rp123.400"),
                                    QStringLiteral("Diterima=Rp150.000"), QStringLiteral("Kembalian=Rp26.600")}));
        QVERIFY(!review.findChild<QLabel*>(QStringLiteral("reviewDetail")));
    }

    void theBranchIdStandsInForAnUnlistedBranch()
    {
        FakeClock clock;
        FakeCheckoutServer server(clock);
        // BRANCH-009 has no listed branch, so the review shows the id itself.
        CheckoutValues values(server, clock,
                              {QStringLiteral("BRANCH-009"), {cartItem(QStringLiteral("A"), 1000)}, {}, true});
        values.choosePaymentMethod(payment_method::kTransfer);
        const PaymentReviewData data =
            paymentReviewData(values, values.amounts(), QStringLiteral("Ref transfer: T1"), {});
        QCOMPARE(data.branch, QStringLiteral("BRANCH-009"));
        QCOMPARE(data.customerName, std::nullopt);
        QCOMPARE(data.paymentDetail, QStringLiteral("Ref transfer: T1"));
    }

    void theKeyThatClosedThePaymentNeverRecords()
    {
        QWidget window;
        window.resize(1366, 768);
        window.show();
        PaymentReview review(&window, {QStringLiteral("Cabang Utama"), QStringLiteral("Budi"), payment_method::kQris,
                                       1000, 1000, 0, QStringLiteral("Ref QRIS: R1 · Toko")});
        review.open();
        // The release of the key that closed the payment dialog, followed by an auto-repeat press
        // (the last QKeyEvent argument), must both be ignored; only a fresh press accepts the
        // review.
        QTest::keyRelease(&review, Qt::Key_Return);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&review, &repeat);
        QVERIFY(review.isVisible());
        QTest::keyClick(&review, Qt::Key_Return);
        QVERIFY(!review.isVisible());
        QCOMPARE(review.result(), int(QDialog::Accepted));
    }

    // Pictures for people to look at; only when TESSALY_SCREENSHOTS is set.
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        QTemporaryDir folder;
        // A white 240 × 240 image with twelve black squares, saved in a temporary folder so the
        // company profile points at an existing QRIS file.
        QImage qris(240, 240, QImage::Format_RGB32);
        qris.fill(Qt::white);
        QPainter painter(&qris);
        for (int i = 0; i < 12; ++i)
            painter.fillRect(20 + (i * 37) % 200, 20 + (i * 53) % 200, 30, 30, Qt::black);
        painter.end();
        const QString qrisFile = folder.filePath(QStringLiteral("qris.png"));
        qris.save(qrisFile);
        CompanyProfile configured;
        configured.name = QStringLiteral("Toko Maju");
        configured.qrisImagePath = qrisFile;
        configured.qrisMerchantName = QStringLiteral("TOKO MAJU JAYA");
        configured.qrisNmid = QStringLiteral("ID1020304050");
        for (const QString& language : {QStringLiteral("id"), QStringLiteral("en")}) {
            AppLocale::instance().setLanguageCode(language);
            // As it opens, scrolled by itself to the cash field and the change; then the customer suggestions.
            for (const QSize size : {QSize(1366, 768), QSize(540, 900)}) {
                // For example "en-540".
                const QString tag = language + u'-' + QString::number(size.width());
                DialogFixture f(123400, configured, size);
                QCoreApplication::processEvents();
                // Pictured as the dialog first settles, then again once "i" has been typed and the
                // suggestions are open.
                f.saveShot(QStringLiteral("payment-open-") + tag);
                QTest::keyClicks(f.field(QStringLiteral("customerSearch")), QStringLiteral("i"));
                QCoreApplication::processEvents();
                f.saveShot(QStringLiteral("payment-suggestions-") + tag);
            }
            for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
                const QString tag = language + u'-' + QString::number(size.width());
                const QStringList methods = payment_method::all();
                for (int i = 0; i < methods.size(); ++i) {
                    // A fresh fixture for each method, pictured scrolled to the method's part,
                    // then again after C1 is picked at a server price of 120000.
                    DialogFixture f(123400, configured, size);
                    f.values.choosePaymentMethod(methods[i]);
                    f.saveShot(QStringLiteral("payment-%1-%2").arg(i + 1).arg(tag), true);
                    f.server.prices.insert(FakeCheckoutServer::priceKey(QStringLiteral("A"), QStringLiteral("C1")),
                                           120000);
                    f.pickCustomer(QStringLiteral("budi"));
                    f.saveShot(QStringLiteral("payment-%1-customer-%2").arg(i + 1).arg(tag), true);
                }
                {
                    // An empty company profile, so QRIS shows its missing card.
                    DialogFixture f(123400, {}, size);
                    f.values.choosePaymentMethod(payment_method::kQris);
                    f.saveShot(QStringLiteral("payment-qris-missing-") + tag, true);
                }
                {
                    // C1 is priced at the full 123400, and then the voucher "hemat5" is applied
                    // with a server discount of 5000; advancing the clock lets the result arrive
                    // before the picture.
                    DialogFixture f(123400, configured, size);
                    f.server.prices.insert(FakeCheckoutServer::priceKey(QStringLiteral("A"), QStringLiteral("C1")),
                                           123400);
                    f.pickCustomer(QStringLiteral("budi"));
                    f.values.update([](CheckoutState& s) { s.inputs.voucherCode = QStringLiteral("hemat5"); });
                    f.server.voucherDiscount = 5000;
                    f.values.applyVoucher();
                    f.clock.advance(1s);
                    QCoreApplication::processEvents();
                    f.saveShot(QStringLiteral("payment-voucher-") + tag);
                }
                {
                    QWidget window;
                    window.setObjectName(QStringLiteral("posApp"));
                    window.resize(size);
                    window.show();
                    PaymentReview review(&window, {QStringLiteral("Cabang Utama"),
                                                   QStringLiteral("Budi Santoso"),
                                                   payment_method::kCash,
                                                   123400,
                                                   150000,
                                                   26600,
                                                   {}});
                    review.open();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    QPixmap picture = window.grab();
                    QPainter shot(&picture);
                    shot.drawPixmap(0, 0, review.grab());
                    shot.end();
                    // Saved without mkpath; the screenshots folder was already created by the
                    // saveShot calls earlier in this loop.
                    picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/review-") + tag +
                                 QStringLiteral(".png"));
                }
            }
        }
        // Set back to "id" after the English round, because the locale is shared.
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
    }
};

TESSALY_TEST(PaymentDialogTest)

#include "payment_dialog_test.moc"
