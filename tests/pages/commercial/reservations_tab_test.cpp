/*
 * Checks the reservations tab of the commercial page against a fake server. It covers how a
 * reservation row becomes a card, and how the card's release button runs a local sale check, a
 * reason dialog, a POST to the row's release path and a reload of the list. openReservations
 * scripts one row and opens the page, and askRelease drives the dialog. Each test starts from a
 * fresh CommercialFixture whose only card sits at index 0.
 */
#include "commercial_fixture.h"

#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/reservations_tab.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kReservationsPath = QStringLiteral("/api/v1/commercial/promotions/reservations");
// The release path embeds the transaction id of the scripted row, so it matches only requests made
// for that card.
const QString kReleasePath = kReservationsPath + QStringLiteral("/SALE-1/release");

ReservationsTab* openReservations(CommercialFixture& f)
{
    // The list must be scripted before open(), because the page's first load of the reservations
    // path is what fills the card. The row mixes snake_case and camelCase keys, and the card has
    // to read both.
    f.scriptList(kReservationsPath, {Json{{"transaction_id", "SALE-1"},
                                          {"promotionId", "PROMO-1"},
                                          {"actor_id", "USR-002"},
                                          {"promotion_discount", 5000},
                                          {"created_at", "2025-05-01T10:00:00Z"},
                                          {"expiresAt", "2025-05-02T10:00:00Z"}}});
    f.open();
    f.page->findChild<QTabBar*>(QStringLiteral("commercialTabs"))->setCurrentIndex(3);
    return f.page->findChild<ReservationsTab*>();
}

QDialog* askRelease(CommercialFixture& f, ReservationsTab* tab, const QString& reason)
{
    // Row 0 is the only card, and its button named release starts the flow.
    f.clickCardButton(tab->list(), 0, QStringLiteral("release"));
    QDialog* dialog = f.dialog(QStringLiteral("releaseDialog"));
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("releaseReason"))->setPlainText(reason);
    // Pressing confirm returns at once, so callers check the dialog or wait for notices
    // themselves.
    f.press(dialog, QStringLiteral("releaseDialogConfirm"));
    return dialog;
}

}  // namespace

class ReservationsTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aReservationCardReadsBothKeyForms()
    {
        CommercialFixture f;
        ReservationsTab* tab = openReservations(f);
        const CommercialCard card = tab->model()->cardAt(0);
        QCOMPARE(card.title, QStringLiteral("PROMO-1"));
        // The discount 5000 shows as Rp5.000, with a dot grouping the thousands. The creation time
        // is shown in local time, seven hours past the UTC value in the row, while the review
        // deadline keeps only the date of expiresAt.
        QCOMPARE(card.subtitle, QStringLiteral("Nota: SALE-1\nKasir: USR-002 · Potongan Rp5.000\n"
                                               "Dibuat: 2025-05-01 17:00 · Tinjau sebelum 2025-05-02"));
        // The button is enabled because the row carries a transaction id, which the release path
        // is built from.
        QVERIFY(card.buttons.first().enabled);
    }

    void withoutATransactionTheReleaseIsDisabled()
    {
        // cardOf is static, so an empty object can be mapped without a fixture. Missing fields
        // fall back to the default title, a dash, an empty note id or zero.
        const CommercialCard card = ReservationsTab::cardOf(Json::object());
        QCOMPARE(card.title, QStringLiteral("Promosi"));
        QCOMPARE(card.subtitle, QStringLiteral("Nota: \nKasir: - · Potongan Rp0\nDibuat: - · Tinjau sebelum -"));
        // With no transaction id there is nothing to release against, so the button is off.
        QVERIFY(!card.buttons.first().enabled);
    }

    void aSaleStillOnThisDeviceIsNeverReleased()
    {
        CommercialFixture f;
        ReservationsTab* tab = openReservations(f);
        // Stored here and already synced: its reservation may still be in use.
        awaitTask(f.database.run([](Connection& connection) {
            connection.execute(
                QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                               "total, item_count, payment_method, sync_status) VALUES "
                               "('SALE-1', '2025-05-01T10:00:00', 'BRANCH-001', 'USR-001', 1000, "
                               "1, 'TUNAI', 'synced')"));
        }));
        f.clickCardButton(tab->list(), 0, QStringLiteral("release"));
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Nota masih tersimpan di perangkat ini. Sinkronkan nota "
                                                           "sebelum melepas reservasi."}));
        // The refusal comes before the dialog, so no reason is asked for and nothing is sent.
        QVERIFY(!f.shownDialog(QStringLiteral("releaseDialog")));
        QVERIFY(f.server.requestsTo(kReleasePath).isEmpty());
    }

    void aShortReasonKeepsTheDialogOpen()
    {
        CommercialFixture f;
        ReservationsTab* tab = openReservations(f);
        // Spaces are trimmed before the reason is counted: "  abcd  " leaves 4 characters, one
        // short of the 5 required.
        QDialog* dialog = askRelease(f, tab, QStringLiteral("  abcd  "));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("releaseDialogMessage"))->text(),
                 QStringLiteral("Alasan minimal 5 karakter."));
        f.press(dialog, QStringLiteral("releaseDialogCancel"));
        EVENTUALLY_VERIFY(!f.shownDialog(QStringLiteral("releaseDialog")));
        // Cancelling sends nothing and shows no notice.
        QVERIFY(f.server.requestsTo(kReleasePath).isEmpty());
        QVERIFY(f.actions.notices.isEmpty());
    }

    void aReleaseIsSentWithItsReasonAndTheListReloaded()
    {
        CommercialFixture f;
        f.server.script("POST", kReleasePath, FakeAnswer::json(200, "{}"));
        ReservationsTab* tab = openReservations(f);
        // The padded reason goes out trimmed, as the body check below shows.
        askRelease(f, tab, QStringLiteral(" Nota batal di kasir 2 "));
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Reservasi promo dilepas dan dicatat di audit."}));
        QCOMPARE(toJsonText(f.server.requestsTo(kReleasePath).first().bodyJson()),
                 QStringLiteral("{\"reason\":\"Nota batal di kasir 2\"}"));
        // There are two list requests: the first load and the reload after the accepted release.
        QCOMPARE(f.server.requestsTo(kReservationsPath).size(), 2);
    }

    void aRefusedReleaseIsToldWithoutAReload()
    {
        CommercialFixture f;
        f.server.script("POST", kReleasePath, FakeAnswer::reply(409));
        ReservationsTab* tab = openReservations(f);
        askRelease(f, tab, QStringLiteral("Nota batal"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        // The notice carries the HTTP status of the refusal.
        QVERIFY2(f.actions.notices.first().contains(QStringLiteral("409")), qPrintable(f.actions.notices.first()));
        // The count stays at one, the first load only, because a refused release does not reload
        // the list.
        QCOMPARE(f.server.requestsTo(kReservationsPath).size(), 1);
    }
};

TESSALY_TEST(ReservationsTabTest)
#include "reservations_tab_test.moc"
