/*
 * Tests approveSaleDiscount, which opens DiscountApprovalDialog over the fixture window unless
 * nobody else can approve. The cases cover the notice given when there is no approver, the
 * approvers offered and the initial focus, rejection of incomplete input on the dialog itself, the
 * request body, replies without a usable id, failures that return the dialog to editing before a
 * retry, and the English texts. ApprovalCase starts the task in open and keeps it in approving
 * while the test drives the dialog's controls; answer then awaits the result. Some steps save
 * screenshots through the fixture.
 */
#include "pages/selling/discount_approval.h"
#include "core/app_locale.h"
#include "pages/selling/discount_approval_dialog.h"
#include "scripted_shell_actions.h"
#include "selling_workspace_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// The endpoint the approval is posted to.
const QString kApprovals = QStringLiteral("/api/v1/sync/sales/discount-approvals");
// The message expected when the PIN or the reason is not complete.
const QString kIncomplete = QStringLiteral("Lengkapi PIN dan alasan diskon.");
// The message expected after the server refuses the approval, the reply is unusable, or the
// request stalls.
const QString kFailed = QStringLiteral("Persetujuan gagal. Periksa PIN, peran, dan koneksi server.");

// A kasir (USR-001) with two approvers: a supervisor and a user stored as "Manajer", who approves nothing.
struct ApprovalCase {
    // The signed-in user is a Kasir.
    SellingWorkspaceFixture f{QStringLiteral("Kasir")};
    ScriptedShellActions actions;
    // Empty until open starts the task; answer moves the task out, so it can be awaited only once
    // per case.
    std::optional<QCoro::Task<std::optional<QString>>> approving;

    ApprovalCase()
    {
        f.workspace->update([](WorkspaceData& data) {
            // USR-002 has role Manajer and USR-003 Supervisor; only USR-003 ends up in the
            // approver list.
            data.userList.append(Cashier{"USR-002", "Budi", QString(), "Manajer", true});
            data.userList.append(Cashier{"USR-003", "Citra", QString(), "Supervisor", true});
        });
    }

    DiscountApprovalDialog* open(qint64 discount = 25000, qint64 subtotal = 200000)
    {
        approving.emplace(
            approveSaleDiscount(*f.workspace, actions, &f.window, QStringLiteral("TRX-1"), discount, subtotal));
        // Null if the task decided to open no dialog.
        return f.window.findChild<DiscountApprovalDialog*>();
    }

    std::optional<QString> answer() { return awaitTask(std::move(*approving)); }

    template <typename T>
    T* control(const char* name)
    {
        return f.window.findChild<T*>(QString::fromLatin1(name));
    }

    void type(const QString& pin, const QString& reason)
    {
        control<QLineEdit>("discountApproverPin")->setText(pin);
        control<QLineEdit>("discountReason")->setText(reason);
    }

    QString message() { return control<QLabel>("discountApprovalMessage")->text(); }
    void confirm() { control<QPushButton>("discountApprovalConfirm")->click(); }

    bool editable()
    {
        // All five controls must be enabled; while a request is in flight each of them is
        // disabled, as the body test checks.
        for (const char* name : {"discountApprover", "discountApproverPin", "discountReason", "discountApprovalCancel",
                                 "discountApprovalConfirm"}) {
            if (!control<QWidget>(name)->isEnabled())
                return false;
        }
        return true;
    }
};

}  // namespace

class DiscountApprovalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An Admin with no other users: the task ends with nullopt and a notice, and no dialog is
    // created.
    void noOtherApproverGivesANoticeAndNoDialog()
    {
        SellingWorkspaceFixture f(QStringLiteral("Admin"));
        ScriptedShellActions actions;
        const auto approval =
            awaitTask(approveSaleDiscount(*f.workspace, actions, &f.window, QStringLiteral("TRX-1"), 50000, 100000));
        QCOMPARE(approval, std::nullopt);
        QCOMPARE(actions.notices, QStringList({"Tidak ada penyetuju tersedia. Gunakan diskon sesuai batas peran."}));
        QVERIFY(!f.window.findChild<QDialog*>());
    }

    void offersOnlyApprovingStoredRolesAndFocusesThePin()
    {
        ApprovalCase c;
        DiscountApprovalDialog* dialog = c.open();
        QVERIFY(dialog);
        auto* approver = c.control<QComboBox>("discountApprover");
        // Only the Supervisor is offered; the Manajer user is left out.
        QCOMPARE(approver->count(), 1);
        QCOMPARE(approver->currentText(), "Citra");
        QCOMPARE(approver->currentData().toString(), "USR-003");
        // Rp25.000 comes from open's default discount of 25000.
        QCOMPARE(c.control<QLabel>("discountApprovalText")->text(),
                 "Diskon Rp25.000. Verifikasi online diperlukan. Admin/Supervisor maksimal 20%; Pemilik maksimal "
                 "100%.");
        QCOMPARE(c.control<QLineEdit>("discountApproverPin")->echoMode(), QLineEdit::Password);
        QCOMPARE(c.control<QLineEdit>("discountReason")->maxLength(), 500);
        QTRY_COMPARE(QApplication::focusWidget(), c.control<QWidget>("discountApproverPin"));
        c.f.saveScreenshot(QStringLiteral("discount-approval-editing-id"));

        // A press outside keeps it open; Esc is "Batal".
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape gives nullopt, and nothing has reached the server.
        QCOMPARE(c.answer(), std::nullopt);
        QVERIFY(c.f.server.requests().isEmpty());
    }

    void incompleteInputSendsNothing_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("reason");
        // A PIN of five characters is rejected.
        QTest::newRow("five-character pin") << "12345"
                                            << "Pelanggan tetap";
        // The reason is two letters once trimmed, and it is rejected.
        QTest::newRow("two letters in blanks") << "123456"
                                               << "   ab   ";
    }

    void incompleteInputSendsNothing()
    {
        QFETCH(QString, pin);
        QFETCH(QString, reason);
        ApprovalCase c;
        c.open();
        c.type(pin, reason);
        c.confirm();
        QCOMPARE(c.message(), kIncomplete);
        QVERIFY(c.editable());
        QVERIFY(c.f.server.requests().isEmpty());
        c.control<QPushButton>("discountApprovalCancel")->click();
        QCOMPARE(c.answer(), std::nullopt);
    }

    void anApprovalSendsTheBodyInOrderAndYieldsItsId()
    {
        ApprovalCase c;
        c.f.server.script("POST", kApprovals, FakeAnswer::json(201, R"({"approvalId":"APR-9"})"));
        c.open(25000, 180000);
        // The PIN's leading space is sent as typed, while the reason is trimmed, as the expected
        // body shows.
        c.type(QStringLiteral(" 123456"), QStringLiteral("  Pelanggan tetap  "));
        // Enter in the reason field presses "Setujui".
        QTest::keyClick(c.control<QLineEdit>("discountReason"), Qt::Key_Return);
        // While the request is in flight the confirm button reads "Memverifikasi..." and every
        // control is disabled.
        QCOMPARE(c.control<QPushButton>("discountApprovalConfirm")->text(), "Memverifikasi...");
        QVERIFY(!c.control<QWidget>("discountApprovalConfirm")->isEnabled());
        QVERIFY(!c.control<QWidget>("discountApprovalCancel")->isEnabled());
        QVERIFY(!c.control<QWidget>("discountApprover")->isEnabled());
        QVERIFY(!c.control<QWidget>("discountApproverPin")->isEnabled());
        QVERIFY(!c.control<QWidget>("discountReason")->isEnabled());
        c.f.saveScreenshot(QStringLiteral("discount-approval-verifying-id"));

        QCOMPARE(c.answer(), QStringLiteral("APR-9"));
        const QList<FakeRequest> sent = c.f.server.requestsTo(kApprovals);
        QCOMPARE(sent.size(), 1);
        // Compared as exact text, so key order and number formatting matter; subtotal 180000 is
        // the value passed to open.
        QCOMPARE(QString::fromUtf8(sent.first().body),
                 R"({"transactionId":"TRX-1","approverId":"USR-003","approverPin":" 123456","discountAmount":25000,)"
                 R"("subtotal":180000,"reason":"Pelanggan tetap"})");
    }

    // A success status without approvalId closes the dialog with nullopt instead of returning to
    // editing.
    void aReplyWithoutApprovalIdClosesWithNothing()
    {
        ApprovalCase c;
        c.f.server.script("POST", kApprovals, FakeAnswer::json(200, R"({"status":"ok"})"));
        c.open();
        c.type(QStringLiteral("123456"), QStringLiteral("Pelanggan tetap"));
        c.confirm();
        QCOMPARE(c.answer(), std::nullopt);
    }

    void failuresReturnToEditing_data()
    {
        QTest::addColumn<FakeAnswer>("reply");
        QTest::newRow("refused") << FakeAnswer::json(403, R"({"message":"PIN salah"})");
        // The approval id arrives as a number, not text.
        QTest::newRow("approval id no text") << FakeAnswer::json(200, R"({"approvalId":17})");
        QTest::newRow("time-out") << FakeAnswer::stall();
    }

    void failuresReturnToEditing()
    {
        QFETCH(FakeAnswer, reply);
        ApprovalCase c;
        // Two answers in order: the failing one for the first confirm, then a success for the
        // retry.
        c.f.server.script("POST", kApprovals, {reply, FakeAnswer::json(200, R"({"approvalId":"APR-2"})")});
        c.open();
        c.type(QStringLiteral("123456"), QStringLiteral("Pelanggan tetap"));
        c.confirm();
        EVENTUALLY_COMPARE(c.f.server.requestsTo(kApprovals).size(), 1);
        if (reply.kind == FakeAnswer::Kind::Stall)
            c.f.clock.advance(16s);
        EVENTUALLY_COMPARE(c.message(), kFailed);
        QVERIFY(c.editable());
        // After a failure the confirm button reads "Setujui" again.
        QCOMPARE(c.control<QPushButton>("discountApprovalConfirm")->text(), "Setujui");
        if (QTest::currentDataTag() == QLatin1String("refused"))
            c.f.saveScreenshot(QStringLiteral("discount-approval-refused-id"));

        // The retry uses the second scripted answer, so the task yields APR-2.
        c.confirm();
        QCOMPARE(c.answer(), QStringLiteral("APR-2"));
    }

    void englishTexts()
    {
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        ApprovalCase c;
        // A 403 with an empty body, so the refused state can be pictured in English.
        c.f.server.script("POST", kApprovals, FakeAnswer::json(403, "{}"));
        c.open();
        QCOMPARE(c.control<QPushButton>("discountApprovalCancel")->text(), "Cancel");
        QCOMPARE(c.control<QLabel>("dialogTitle")->text(), "Discount approval");
        c.f.saveScreenshot(QStringLiteral("discount-approval-editing-en"));
        c.type(QStringLiteral("123456"), QStringLiteral("Loyal customer"));
        c.confirm();
        c.f.saveScreenshot(QStringLiteral("discount-approval-verifying-en"));
        EVENTUALLY_COMPARE(c.message(), kFailed);
        c.f.saveScreenshot(QStringLiteral("discount-approval-refused-en"));
        c.control<QPushButton>("discountApprovalCancel")->click();
        QCOMPARE(c.answer(), std::nullopt);
        // Set back to "id" because the locale is shared with the other tests.
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
    }
};

TESSALY_TEST(DiscountApprovalTest)
#include "discount_approval_test.moc"
