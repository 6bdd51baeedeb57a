/*
 * Saves PNG screenshots of the audit page, its details dialog and its refused-entries review when
 * the TESSALY_SCREENSHOTS environment variable is set. Each data row fixes a language and a window
 * size, fills the fixture database with audit entries and linked sale and purchase records, ticks
 * every entry and shoots the page. Only the 1366-wide rows go on to open the details dialog for
 * three kinds of entry and then the review dialog, shooting each one and closing it before the
 * next opens. Shots go to a screenshots folder beside the test binary.
 */
#include "audit_page_fixture.h"
#include "core/app_locale.h"
#include "pages/audit/audit_details.h"
#include "pages/audit/audit_review.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// The page with what is open over it, as <build>/screenshots/audit-<name>-<language>-<width>.png.
void shootAudit(AuditPageFixture& fixture, const QString& name)
{
    // Pending layout requests are delivered first, so the picture shows the settled geometry
    // rather than the layout from before the last change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // Any language other than English is named "id" in the file name, matching the two languages
    // the data rows use.
    const QString language = AppLocale::instance().isEnglish() ? QStringLiteral("en") : QStringLiteral("id");
    windowPicture(fixture.page.get())
        .save(QStringLiteral("%1/audit-%2-%3-%4.png").arg(folder, name, language).arg(fixture.page->width()));
}

// Opens the details of the entry, shoots them once the business record is shown, and closes them.
void shootDetails(AuditPageFixture& fixture, const AuditListEntry& listed, const QString& name)
{
    bool ended = false;
    // The coroutine lambda captures nothing and takes its inputs as parameters instead. Coroutine
    // parameters are stored in the coroutine frame, while captures would live in a temporary
    // lambda that is destroyed before the task ends. `done` refers to `ended`, so this function
    // must not return before the final wait sees it set.
    runAction(QStringLiteral("show the audit details"),
              [](AuditPageFixture& f, AuditListEntry entry, bool& done) -> QCoro::Task<> {
                  auto showing = showAuditDetails(*f.workspace, f.page.get(), entry);
                  co_await std::move(showing);
                  done = true;
              }(fixture, listed, ended));
    // The shot waits for the context lines, because the dialog shows before the business record
    // has loaded.
    EVENTUALLY_VERIFY(!fixture.page->findChildren<QLabel*>(QStringLiteral("auditDetailContextLine")).isEmpty());
    shootAudit(fixture, name);
    // Rejecting the dialog is what lets the awaited task finish and set `ended`.
    fixture.page->findChild<QDialog*>(QStringLiteral("auditDetails"))->reject();
    EVENTUALLY_VERIFY(ended);
}

}  // namespace

// Each row shoots the page; only rows 1366 wide also shoot the three details dialogs and the
// review dialog.
class AuditScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }

    void init()
    {
        // Without the variable every test function is skipped, so normal test runs write no files.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
    }

    // Resets the language after each row so the next one starts from "id" regardless of what the
    // row set.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void thePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Three sizes for each of the two languages gives six rows.
        for (const char* language : {"id", "en"}) {
            QTest::addRow("%s-1366", language) << QString::fromLatin1(language) << 1366 << 768;
            QTest::addRow("%s-1920", language) << QString::fromLatin1(language) << 1920 << 1080;
            QTest::addRow("%s-640", language) << QString::fromLatin1(language) << 640 << 900;
        }
    }

    void thePage()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(int, height);
        AppLocale::instance().setLanguageCode(language);
        AuditPageFixture f;
        f.page->resize(width, height);
        // Adds 130 ordinary entries, one with an action code that has no label and one that is
        // refused below, so the page shows both a full list and edge rows.
        f.write(130);
        f.write(1, QStringLiteral("CART_CANCEL"));
        awaitTask(f.database.run([](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO customers (id, name) VALUES ('C1', 'Budi Santoso')"));
            c.execute(QStringLiteral("INSERT INTO suppliers (id, name) VALUES ('SUP1', 'PT Sumber Rejeki')"));
            c.execute(
                QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, customer_id, "
                               "total, item_count, payment_method) VALUES ('S129', '2025-03-01T10:09:00.000', "
                               "'BRANCH-001', 'USR-002', 'C1', 37500, 3, 'CASH')"));
            c.execute(
                QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES "
                               "('S129', 'SKU-001', 2.0, 12500), ('S129', 'SKU-404', 1.0, 12500)"));
            c.execute(
                QStringLiteral("INSERT INTO purchases (id, supplier_id, branch_id, date, total, status) VALUES "
                               "('PO-7', 'SUP1', 'BRANCH-001', '2025-03-01', 50000, 'RECEIVED')"));
            c.execute(
                QStringLiteral("INSERT INTO purchase_items (purchase_id, product_id, quantity, unit_cost) "
                               "VALUES ('PO-7', 'SKU-001', 4.0, 12500)"));
        }));
        // `first()` takes the id of the single entry just written, which then receives the refusal
        // message shown in the review dialog.
        const qint64 refused = f.write(1, QStringLiteral("PRICE_RULE_SUBMITTED")).first();
        awaitTask(f.database.audit().rejectAuditEvent(
            refused, QStringLiteral("Server menolak permintaan (HTTP 409): aturan harga sudah ada")));
        f.show();
        Q_EMIT f.header()->tickAllRequested(true);
        // The shot is taken only after the tick-all selection is reflected in the count line.
        EVENTUALLY_VERIFY(f.text("auditCountLine").contains(QStringLiteral("100 dipilih")));
        shootAudit(f, QStringLiteral("page"));
        // The other widths stop here, so the dialog shots are made once per language.
        if (width != 1366)
            return;

        // The entry at index 2 is used only as a template; the id is replaced with the sale
        // inserted above so the dialog can find its items and customer.
        AuditListEntry sale = f.model()->entries().at(2);
        sale.entry.entityId = QStringLiteral("S129");
        sale.entry.reason.clear();
        shootDetails(f, sale, QStringLiteral("details-sale"));
        // Copies of the sale entry are retargeted: first to the inserted purchase with a reason,
        // then to an id that exists in no table and has no remote id, to show the "no record"
        // text.
        AuditListEntry purchase = sale;
        purchase.entry.action = QStringLiteral("PURCHASE");
        purchase.entry.entityType = QStringLiteral("PURCHASE");
        purchase.entry.entityId = QStringLiteral("PO-7");
        purchase.entry.reason = QStringLiteral("Barang datang lengkap");
        shootDetails(f, purchase, QStringLiteral("details-purchase"));
        AuditListEntry none = sale;
        none.entry.entityId = QStringLiteral("S-HILANG");
        none.entry.remoteId.clear();
        shootDetails(f, none, QStringLiteral("details-none"));

        runAction(QStringLiteral("show the refused audit entries"),
                  showRejectedAudits(*f.workspace, f.actions, f.page.get()));
        // The dialog may be created before it becomes visible, so existence and visibility are
        // awaited separately.
        EVENTUALLY_VERIFY(f.page->findChild<QDialog*>(QStringLiteral("auditReview")) != nullptr);
        EVENTUALLY_VERIFY(f.page->findChild<QDialog*>(QStringLiteral("auditReview"))->isVisible());
        shootAudit(f, QStringLiteral("review"));
        f.page->findChild<QDialog*>(QStringLiteral("auditReview"))->reject();
    }
};

TESSALY_TEST(AuditScreenshotsTest)

}  // namespace tessaly

#include "audit_screenshots_test.moc"
