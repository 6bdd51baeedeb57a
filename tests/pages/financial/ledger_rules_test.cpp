/*
 * Tests the ledger rules shared by receivables and payables: remaining balance and overdue checks,
 * status labels, grouping bills by party with search, the expandable list model, request bodies
 * and payment query strings, retry keys, which payment failures end a request, and debit note
 * amounts and retry records. ruleBill builds a bill with camelCase keys, while other rows use
 * alternate keys to show what the grouping also accepts. Every date check passes kLedgerToday, so
 * the results do not depend on the day the tests run.
 */
#include "pages/financial/ledger_rules.h"
#include "core/json.h"
#include "data/sync/payment_retry.h"
#include "data/sync/sync_paths.h"
#include "pages/financial/ledger_list.h"
#include "pages/financial/ledger_payment_rules.h"
#include "support/test_registry.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The fixed "today" for all overdue checks.
const QDate kLedgerToday(2023, 11, 15);

// The default due date is after kLedgerToday, so a bill is not overdue unless given an earlier
// date; the invoice number is "INV-" plus the id, so id "3" gives "INV-3", which the search test
// looks for.
Json ruleBill(const char* id, const char* customer, const Json& amount, const Json& paid,
              const char* due = "2023-12-01")
{
    return Json{{"id", id},
                {"invoiceNumber", std::string("INV-") + id},
                {"customerId", customer},
                {"dueDate", due},
                {"status", "PENDING"},
                {"amount", amount},
                {"paidAmount", paid}};
}

}  // namespace

class LedgerRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void remainingAndOverdueFollowTheAmountsAndTheDueDay_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<bool>("overdue");
        // A bill is overdue only when it is due strictly before today; being due today is not
        // enough.
        QTest::newRow("open, due yesterday")
            << QByteArray(R"({"amount":1000,"paidAmount":0,"dueDate":"2023-11-14"})") << qint64(1000) << true;
        QTest::newRow("open, due today") << QByteArray(R"({"amount":1000,"paidAmount":0,"dueDate":"2023-11-15"})")
                                         << qint64(1000) << false;
        // A bill with nothing left is never overdue, however old its due date.
        QTest::newRow("paid in full long ago")
            << QByteArray(R"({"amount":1000,"paidAmount":1000,"dueDate":"2020-01-01"})") << qint64(0) << false;
        // Overpayment clamps the remaining amount to 0 instead of going negative.
        QTest::newRow("overpaid") << QByteArray(R"({"amount":1000,"paidAmount":1500,"dueDate":"2020-01-01"})")
                                  << qint64(0) << false;
        // Text amounts are read as numbers, unreadable text counts as 0, and a bill with no due
        // date is not overdue.
        QTest::newRow("amounts as text") << QByteArray(R"({"amount":"150000.00","paidAmount":"abc"})") << qint64(150000)
                                         << false;
        // The 0.4 left over rounds away, so the bill counts as settled.
        QTest::newRow("half a rupiah left")
            << QByteArray(R"({"amount":1000.4,"paidAmount":1000})") << qint64(0) << false;
        // The time part is ignored; only the date is compared.
        QTest::newRow("due with a time, yesterday")
            << QByteArray(R"({"amount":5,"paidAmount":0,"dueDate":"2023-11-14T23:00:00"})") << qint64(5) << true;
        // A due date that cannot be read never makes a bill overdue.
        QTest::newRow("unreadable due date")
            << QByteArray(R"({"amount":5,"paidAmount":0,"dueDate":"14/11/2023"})") << qint64(5) << false;
    }
    void remainingAndOverdueFollowTheAmountsAndTheDueDay()
    {
        QFETCH(QByteArray, row);
        QFETCH(qint64, remaining);
        QFETCH(bool, overdue);
        const Json value = parseJson(row);
        QCOMPARE(ledgerRemaining(value), remaining);
        QCOMPARE(ledgerRowOverdue(value, kLedgerToday), overdue);
    }

    void statusLabelsInBothLanguages()
    {
        // Status matching ignores case, and an empty status reads as unpaid.
        QCOMPARE(ledgerStatus(QStringLiteral("paid"), QStringLiteral("id")), QStringLiteral("Lunas"));
        QCOMPARE(ledgerStatus(QStringLiteral("PARTIAL"), QStringLiteral("en")), QStringLiteral("Partially paid"));
        QCOMPARE(ledgerStatus(QStringLiteral("OVERDUE"), QStringLiteral("id")), QStringLiteral("Lewat jatuh tempo"));
        QCOMPARE(ledgerStatus(QString(), QStringLiteral("en")), QStringLiteral("Unpaid"));
        QCOMPARE(ledgerStatus(QStringLiteral("PENDING"), QStringLiteral("id")), QStringLiteral("Belum lunas"));
    }

    void groupsAreSortedByBalanceAndFoundByNameIdOrNumber()
    {
        // Remaining balances are 100 and 0 for C-1, 4000 for C-2 (overdue), 50 for the row with no
        // party and 9000 for C-3, whose party is read from the snake_case customer_id key.
        const QList<Json> rows{ruleBill("1", "C-1", 100, 0), ruleBill("2", "C-2", 5000, 1000, "2023-11-01"),
                               ruleBill("3", "C-1", 200, 200),
                               Json{{"id", "4"}, {"amount", 50}, {"paidAmount", 0}, {"customerName", "Tunai Umum"}},
                               Json{{"id", "5"}, {"billNumber", "B-77"}, {"customer_id", "C-3"}, {"amount", 9000}}};
        const QHash<QString, QString> names{{QStringLiteral("C-1"), QStringLiteral("Toko Maju")},
                                            {QStringLiteral("C-2"), QStringLiteral("Warung Sari")}};
        const QList<LedgerGroup> groups = groupLedger(rows, receivablesLedger(), names, kLedgerToday);
        // Groups are sorted by balance, largest first: C-3 at 9000, C-2 at 4000, C-1 at 100, then
        // the row with no party at 50.
        QCOMPARE(groups.size(), 4);
        QCOMPARE(groups.at(0).partyId, QStringLiteral("C-3"));
        // C-3 is not in the names table, so its name stays empty.
        QCOMPARE(groups.at(0).name, QString());
        QCOMPARE(groups.at(1).name, QStringLiteral("Warung Sari"));
        QCOMPARE(groups.at(1).overdue, 1);
        // The group's rows are indexes into the input list, and its totals include the bill that
        // is already paid.
        QCOMPARE(groups.at(2).rows, (QList<int>{0, 2}));
        QCOMPARE(groups.at(2).totals.billed, qint64(300));
        QCOMPARE(groups.at(2).totals.remaining, qint64(100));
        // A row with no party id forms a group with an empty id, named from its customerName.
        QCOMPARE(groups.at(3).partyId, QString());
        QCOMPARE(groups.at(3).name, QStringLiteral("Tunai Umum"));
        // The overdue part of the line appears only when the count is above zero; the C-1 line
        // below counts both of its bills but has no overdue part.
        QCOMPARE(ledgerGroupLine(groups.at(1), QStringLiteral("id")),
                 QStringLiteral("1 tagihan · Sisa Rp4.000 · 1 terlambat"));
        QCOMPARE(ledgerGroupLine(groups.at(2), QStringLiteral("en")), QStringLiteral("2 bills · Outstanding Rp100"));

        // The query is trimmed and compared without regard to case against names, party ids, bill
        // numbers and invoice numbers; the result is a list of group indexes.
        QCOMPARE(searchLedger(groups, QStringLiteral("  mAJu ")), (QList<int>{2}));
        QCOMPARE(searchLedger(groups, QStringLiteral("c-3")), (QList<int>{0}));
        QCOMPARE(searchLedger(groups, QStringLiteral("b-77")), (QList<int>{0}));
        QCOMPARE(searchLedger(groups, QStringLiteral("inv-3")), (QList<int>{2}));
        // An empty query matches every group.
        QCOMPARE(searchLedger(groups, QString()).size(), 4);
        QVERIFY(searchLedger(groups, QStringLiteral("nothing like it")).isEmpty());
        const LedgerTotals all = ledgerTotals(rows);
        // Billed 100+5000+200+50+9000 = 14350, paid 1000+200 = 1200, and the remaining 13150 is
        // their difference.
        QCOMPARE(all.billed, qint64(14350));
        QCOMPARE(all.paid, qint64(1200));
        QCOMPARE(all.remaining, qint64(13150));
    }

    void theListOpensAndClosesGroupsAsAModel()
    {
        const QList<Json> rows{ruleBill("1", "C-1", 100, 0), ruleBill("2", "C-2", 500, 0),
                               ruleBill("3", "C-1", 200, 0)};
        LedgerListModel model;
        // The tester checks that the model's signals and row counts stay consistent through each
        // show and toggle.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<LedgerGroup> groups = groupLedger(rows, receivablesLedger(), {}, kLedgerToday);
        // Both groups are shown closed, one heading each.
        model.show(rows, groups, {0, 1}, QStringLiteral("id"));
        QCOMPARE(model.rowCount(), 2);
        const int heading = model.headingOf(QStringLiteral("C-1"));
        model.toggle(heading);
        // Opening C-1 adds one figures row and one row per bill: 2 + 1 + 2 = 5.
        QCOMPARE(model.rowCount(), 5);
        QVERIFY(model.itemAt(heading + 1).entry == LedgerListModel::Entry::Figures);
        // Bill rows carry the index of the bill in the input list.
        QCOMPARE(model.itemAt(heading + 2).row, 0);
        QCOMPARE(model.contentHeight(), 2 * LedgerListModel::heightOf(LedgerListModel::Entry::Group) +
                                            LedgerListModel::heightOf(LedgerListModel::Entry::Figures) +
                                            2 * LedgerListModel::heightOf(LedgerListModel::Entry::Bill));
        // Shown again (a new search), the group is still open; closed from one of its bills, it folds.
        model.show(rows, groups, {1}, QStringLiteral("id"));
        // Only C-1 is shown, still open: heading, figures and two bills.
        QCOMPARE(model.rowCount(), 4);
        // Row 3 is a bill row; toggling a bill closes the group it belongs to.
        model.toggle(3);
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!model.isOpen(QStringLiteral("C-1")));
    }

    void aNewBillHasTheServersKeyOrder()
    {
        // The payables ledger names the party supplierId; the body adds paidAmount 0 and PENDING
        // status, and an empty description is sent as "".
        const Json body = newLedgerBillBody(payablesLedger(), QStringLiteral("BRANCH-001"), QStringLiteral("S-1"),
                                            QStringLiteral("B-9"), QStringLiteral("2023-11-15"),
                                            QStringLiteral("2023-12-15"), 1500000, QString());
        QCOMPARE(toJsonText(body), QStringLiteral(R"({"branchId":"BRANCH-001","supplierId":"S-1","billNumber":"B-9",)"
                                                  R"("billDate":"2023-11-15","dueDate":"2023-12-15","amount":1500000,)"
                                                  R"("paidAmount":0,"status":"PENDING","description":""})"));
    }

    void aPaymentGoesOutAsOneEncodedQueryInItsOrder()
    {
        // The fields are request id, amount, reference, user, method, drawer and bank account; the
        // expected query shows that the user id is not sent.
        PaymentRetry cash{QStringLiteral("REQ-1"),
                          1500,
                          QStringLiteral("A&B 1"),
                          QStringLiteral("USR-001"),
                          QStringLiteral("TUNAI"),
                          QStringLiteral("D/1"),
                          std::nullopt};
        // In the path, "/" becomes %2F and a space becomes %20, while in the query a space becomes
        // "+" and "&" becomes %26; the drawer is sent and the missing bank account is left out.
        QCOMPARE(withQuery(ledgerBillPath(payablesLedger(), QStringLiteral("B/2 x"), QStringLiteral("/payment")),
                           paymentQuery(cash)),
                 QStringLiteral("/supplier-bills/B%2F2%20x/payment?paymentAmount=1500&paymentMethod=TUNAI&"
                                "drawerId=D%2F1&reference=A%26B+1&requestId=REQ-1"));
        PaymentRetry transfer{QStringLiteral("6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b"),
                              20,
                              QString(),
                              QStringLiteral("USR-001"),
                              QStringLiteral("TRANSFER"),
                              std::nullopt,
                              QStringLiteral("BA-1")};
        // A transfer sends bankAccountId instead of drawerId, and an empty reference is still sent
        // as "reference=".
        QCOMPARE(formQuery(paymentQuery(transfer)),
                 QStringLiteral("paymentAmount=20&paymentMethod=TRANSFER&bankAccountId=BA-1&reference=&"
                                "requestId=6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b"));
        // An empty suffix gives the bare bill path; receivables use /customer-invoices and
        // payables use /supplier-bills.
        QCOMPARE(ledgerBillPath(receivablesLedger(), transfer.id, QString()),
                 QStringLiteral("/customer-invoices/6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b"));
        QCOMPARE(paymentRetryKey(receivablesLedger(), QStringLiteral("I-1")), QStringLiteral("pending_payment_ar_I-1"));
        QCOMPARE(debitNoteRetryKey(QStringLiteral("DN-1")), QStringLiteral("pending_payment_dn_DN-1"));
    }

    void onlyTheFourFinalRefusalsEndARequest_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("final");
        // The HTTP code is read from the failure text: 400, 404 and 422 are final, even with text
        // after the code.
        QTest::newRow("400") << "Operasi keuangan gagal (HTTP 400)" << true;
        QTest::newRow("422 with body") << "Server menolak permintaan (HTTP 422): amount" << true;
        QTest::newRow("404") << "Operasi keuangan gagal (HTTP 404)" << true;
        QTest::newRow("409") << "Operasi keuangan gagal (HTTP 409)" << false;
        // Codes must match exactly, so 4000 is not read as 400; 409, 500 and text without a code
        // are not final.
        QTest::newRow("4000") << "Operasi keuangan gagal (HTTP 4000)" << false;
        QTest::newRow("500") << "Operasi keuangan gagal (HTTP 500)" << false;
        QTest::newRow("timeout") << "timeout" << false;
    }
    void onlyTheFourFinalRefusalsEndARequest()
    {
        QFETCH(QString, failure);
        QFETCH(bool, final);
        QCOMPARE(isFinalPaymentRefusal(failure), final);
    }

    void debitNoteAmountsDropTheirDots_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("amount");
        // Surrounding spaces are trimmed and dots are dropped as digit grouping; unlike numValue,
        // "1.500.000" here gives the full amount.
        QTest::newRow("grouped") << " 1.500.000 " << qint64(1500000);
        QTest::newRow("plain") << "250" << qint64(250);
        // A comma, letters, empty text or a sign yields no value, which shows up as -1 through
        // value_or.
        QTest::newRow("comma") << "1,5" << qint64(-1);
        QTest::newRow("letters") << "abc" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("sign") << "-5" << qint64(-1);
    }
    void debitNoteAmountsDropTheirDots()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, amount);
        QCOMPARE(debitNoteAmount(typed).value_or(-1), amount);
    }

    void aDebitNoteRecordReadsBackAndRefusesWhatCannotBeSent()
    {
        DebitNoteSettlementRetry offset{QStringLiteral("S-1"),    900,          QStringLiteral("AP_OFFSET"),
                                        QStringLiteral("B-1"),    std::nullopt, QStringLiteral("ref"),
                                        QStringLiteral("USR-001")};
        // Encoding and decoding gives back an equal record.
        QCOMPARE(DebitNoteSettlementRetry::decode(offset.encode()), offset);
        // The body leaves out the actor id and sends a missing drawer as null.
        QCOMPARE(toJsonText(offset.body()),
                 QStringLiteral(R"({"id":"S-1","amount":900,"method":"AP_OFFSET","supplierBillId":"B-1",)"
                                R"("drawerId":null,"reference":"ref"})"));
        // Each record is refused: CASH without a drawer, a fractional amount, an empty id, BANK
        // with a drawer, a lowercase method, and text that is not JSON.
        for (const char* broken :
             {R"({"id":"S","amount":5,"method":"CASH","reference":"","actorId":"U"})",
              R"({"id":"S","amount":5.0,"method":"BANK","reference":"","actorId":"U"})",
              R"({"id":"","amount":5,"method":"BANK","reference":"","actorId":"U"})",
              R"({"id":"S","amount":5,"method":"BANK","drawerId":"D","reference":"","actorId":"U"})",
              R"({"id":"S","amount":5,"method":"bank","reference":"","actorId":"U"})", "not json"}) {
            QVERIFY2(!DebitNoteSettlementRetry::decode(QString::fromUtf8(broken)), broken);
        }
    }
};

TESSALY_TEST(LedgerRulesTest)

#include "ledger_rules_test.moc"
