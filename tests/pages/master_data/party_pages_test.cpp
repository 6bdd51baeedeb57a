/*
 * Tests the customer and supplier pages and their dialogs. It covers saving and archiving with
 * their audit entries, role checks, balances from local receivables or from the fake server, and
 * row contents. It also covers empty and loading states, Tab order, clicks and tooltips on row
 * parts, and photo storage. PartyFixture writes rows straight into the tables with sql before
 * open(), so the loaded workspace already holds them, and server answers are scripted before a
 * server session is opened. Dialogs are mostly answered through the recording form shell;
 * tabFollowsTheFields uses a real FormShell so an actual form is built.
 */
#include "data/database/party_store.h"
#include "pages/master_data/branch_dialog.h"
#include "pages/master_data/customer_dialog.h"
#include "pages/master_data/customer_page.h"
#include "pages/master_data/supplier_dialog.h"
#include "pages/master_data/supplier_page.h"
#include "pages/parties/photo_picker.h"
#include "record_page_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"
#include "ui/lists/collection_delegate.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/empty_collection.h"
#include "ui/lists/list_count_line.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/master_list.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QUuid>
#include <QVBoxLayout>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Both balance fetches are scripted for branch BRANCH-001, including the query string.
const QString kInvoices = QStringLiteral("/api/v1/financial/customer-invoices?branchId=BRANCH-001");
const QString kBills = QStringLiteral("/api/v1/financial/supplier-bills?branchId=BRANCH-001");

struct PartyFixture : RecordPageFixture {
    // Inserts an active customer with empty phone, email and address and the given points.
    void addCustomer(const QString& id, const QString& name, qint64 points = 0)
    {
        sql(QStringLiteral("INSERT INTO customers (id, name, phone, email, address, points, active) "
                           "VALUES (?, ?, '', '', '', ?, 1)"),
            {id, name, points});
    }
    void addSupplier(const QString& id, const QString& name)
    {
        sql(QStringLiteral("INSERT INTO suppliers (id, name, phone, address, email, tax_id, active) "
                           "VALUES (?, ?, '', '', '', '', 1)"),
            {id, name});
    }
    // The balance shown is amount minus paid; the ids "R-" and "S-" plus the party id allow one
    // receivable per party.
    void addReceivable(const QString& type, const QString& partyId, qint64 amount, qint64 paid)
    {
        sql(QStringLiteral("INSERT INTO receivables (id, party_type, party_id, source_type, source_id, amount, paid, "
                           "status, created_at) VALUES (?, ?, ?, 'SALE', ?, ?, ?, 'open', '2025-01-01T00:00:00.000')"),
            {QStringLiteral("R-") + partyId, type, partyId, QStringLiteral("S-") + partyId, amount, paid});
    }
    // The customers or suppliers page filling the shown window, in list mode or as tiles.
    MasterList* showPage(const QString& kind, bool listMode)
    {
        // The list-view setting is keyed by the plural page name, customers or suppliers.
        workspace->setListView(kind + QStringLiteral("s"), listMode);
        // Sets a layout on the window, so showPage works only once per fixture.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (kind == QLatin1String("customer"))
            layout->addWidget(new CustomerPage(*workspace, *forms));
        else
            layout->addWidget(new SupplierPage(*workspace, *forms));
        window.resize(1400, 800);
        window.show();
        // Layout requests and pending events run so the view has its geometry before partRect is
        // used for clicks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return window.findChild<MasterList*>();
    }
    QString picture(const QString& name)
    {
        // A plain 60×60 image is enough to give the row a photo to show.
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = QDir(folder.path()).filePath(name);
        image.save(file);
        return file;
    }
    QStringList actionNames(QMenu* menu)
    {
        QStringList names;
        for (QAction* action : menu->actions())
            names.append(action->objectName());
        // The menu is deleted here, so the caller must not use it afterwards.
        delete menu;
        return names;
    }
    qint64 auditCount(const QString& action, const QString& entityId, const QString& description = {})
    {
        // Without a description, the count covers every audit row of that action and entity.
        if (description.isEmpty())
            return count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ? AND entity_id = ?"),
                         {action, entityId});
        return count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ? AND entity_id = ? AND "
                                    "description = ?"),
                     {action, entityId, description});
    }
};

// The fields in the order Tab reaches them from the first one, each named once.
QStringList tabOrder(QDialog* form, const QStringList& names)
{
    QStringList seen;
    QWidget* widget = form->findChild<FormField*>(names.first())->findChild<QLineEdit*>();
    // Follows the focus chain for at most 200 steps, or until every name is seen. A widget counts
    // only if it takes Tab focus and is enabled. The nearest ancestor inside the form whose object
    // name is listed gives the name, recorded once. For example, the edit inside customerName maps
    // to customerName. A field reached out of order or never reached makes the result differ from
    // names.
    for (int step = 0; step < 200 && widget && seen.size() < names.size(); ++step) {
        if (widget->focusPolicy() & Qt::TabFocus && widget->isEnabled())
            for (QWidget* owner = widget; owner && owner != form; owner = owner->parentWidget())
                if (names.contains(owner->objectName())) {
                    if (!seen.contains(owner->objectName()))
                        seen.append(owner->objectName());
                    break;
                }
        widget = widget->nextInFocusChain();
    }
    return seen;
}

}  // namespace

class PartyPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCustomerEditKeepsIdAndPointsOffline()
    {
        PartyFixture f;
        f.addCustomer("C-1", "Budi", 40);
        f.open("USR-K1", "Kasir");
        // Only name and phone are answered; the other fields keep their stored values, and the
        // spaces around the name are trimmed on save.
        f.answerWith({{"customerName", "  Budi Santoso "}, {"customerPhone", "0812"}});
        awaitTask(runCustomerDialog(*f.workspace, *f.forms, &f.window, f.workspace->data().customerList.first()));
        QCOMPARE(f.forms->formTitles, QStringList{"Edit Pelanggan"});
        const Customer saved = f.workspace->data().customerList.first();
        QCOMPARE(saved, (Customer{"C-1", "Budi Santoso", "0812", "", "", 40}));
        // Even offline, the save queues one sync entry named MASTER-CUSTOMER- and the id, and the
        // 40 points survive the edit.
        QCOMPARE(f.count("SELECT COUNT(*) FROM sync_queue WHERE transaction_id = 'MASTER-CUSTOMER-C-1'"), 1);
        QCOMPARE(f.auditCount("CUSTOMER_CHANGE", "C-1", "Mengubah pelanggan Budi Santoso"), 1);
        QVERIFY(f.forms->notices.isEmpty());
    }

    void aNewCustomerGetsAUuidAndNoPoints()
    {
        PartyFixture f;
        f.open("USR-K1", "Kasir");
        f.answerWith({{"customerName", "Sari"}});
        awaitTask(runCustomerDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(f.forms->formTitles, QStringList{"Tambah Pelanggan"});
        const QList<Customer>& customers = f.workspace->data().customerList;
        QCOMPARE(customers.size(), 1);
        // A new customer's id is a random (version 4) UUID.
        QCOMPARE(QUuid::fromString(customers.first().id).version(), QUuid::Random);
        QCOMPARE(customers.first().points, 0);
        QCOMPARE(f.auditCount("CUSTOMER_CHANGE", customers.first().id, "Menambah pelanggan Sari"), 1);
    }

    void emptyNamesAreRefusedByEachCheck_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("customer") << "customer"
                                  << "customerName"
                                  << "Nama pelanggan wajib diisi.";
        QTest::newRow("supplier") << "supplier"
                                  << "supplierName"
                                  << "Nama pemasok wajib diisi.";
    }
    void emptyNamesAreRefusedByEachCheck()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, refusal);
        PartyFixture f;
        f.open("USR-ADM", "Admin");
        const qint64 queued = f.count("SELECT COUNT(*) FROM sync_queue");
        // A name of spaces only counts as empty, so the check refuses it and nothing is queued or
        // audited.
        f.answerWith({{field, "   "}});
        awaitTask(kind == "customer" ? runCustomerDialog(*f.workspace, *f.forms, &f.window)
                                     : runSupplierDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(f.forms->checkResults, QStringList{refusal});
        QCOMPARE(f.count("SELECT COUNT(*) FROM sync_queue"), queued);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log"), 0);
    }

    void phoneAndTaxFieldsTakeOnlyTheirCharacters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Phone keeps digits, plus, space and minus, so the letters and the semicolon go. The tax
        // number keeps digits, point, minus and space, dropping the slash and the x but keeping
        // the trailing space.
        QTest::newRow("phone") << "supplierPhone"
                               << "+62 812-ab3;"
                               << "+62 812-3";
        QTest::newRow("tax number") << "supplierTaxId"
                                    << "01.234/5-6 x"
                                    << "01.2345-6 ";
    }
    void phoneAndTaxFieldsTakeOnlyTheirCharacters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        PartyFixture f;
        f.open("USR-ADM", "Admin");
        QString seen;
        // The answer types into the real line edit so the field's input filter runs, then records
        // what the field kept.
        f.forms->answer = [&](const QList<QWidget*>& fields) {
            auto* form = formChild<FormField>(fields, field);
            QTest::keyClicks(form->findChild<QLineEdit*>(), typed);
            seen = form->text();
        };
        awaitTask(runSupplierDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(seen, kept);
    }

    void offlineBalancesAreMarkedLocal()
    {
        PartyFixture f;
        f.addCustomer("C-1", "Budi");
        f.addCustomer("C-2", "Ani");
        // Budi owes 50,000 with 10,000 paid, so his row shows Rp40.000, while Ani has no
        // receivable and shows Rp0.
        f.addReceivable("CUSTOMER", "C-1", 50000, 10000);
        f.open("USR-ADM", "Admin");
        CustomerPage page(*f.workspace, *f.forms);
        page.resize(1000, 700);
        page.show();
        // Rows by name: Ani, Budi.
        EVENTUALLY_COMPARE(page.rowOf(1).subtitle.last(), "Utang pelanggan (piutang toko): Rp40.000 · data lokal");
        QCOMPARE(page.rowOf(0).subtitle.last(), "Utang pelanggan (piutang toko): Rp0 · data lokal");
        // Cell 6 holds the balance alone, without the local marker.
        QCOMPARE(page.rowOf(1).cells.at(6), "Rp40.000");
    }

    void serverBalancesCarryNoMarker()
    {
        PartyFixture f;
        f.addSupplier("S-1", "Toko Grosir");
        // The invoices answer is empty, and the bills answer owes 75,000 with 25,000 paid, so the
        // supplier's balance is 50,000.
        f.server.script("GET", kInvoices, FakeAnswer::json(200, "[]"));
        f.server.script("GET", kBills,
                        FakeAnswer::json(200, R"([{"supplierId":"S-1","amount":75000,"paidAmount":25000}])"));
        // Signed in on the server with a linked device, the page takes balances from the server.
        f.open("USR-ADM", "Admin", true, true);
        SupplierPage page(*f.workspace, *f.forms);
        // Before the page is shown, both the subtitle and the cell only say the balance is
        // loading.
        QCOMPARE(page.rowOf(0).subtitle.last(), "Memuat saldo pemasok…");
        QCOMPARE(page.rowOf(0).cells.at(6), "Memuat…");
        page.show();
        EVENTUALLY_COMPARE(page.rowOf(0).subtitle.last(), "Utang ke pemasok: Rp50.000");
        // Every row and every later look reads the one fetch.
        QCOMPARE(f.server.requestsTo(kBills.section('?', 0, 0)).size(), 1);
    }

    void aRowWithoutContactsShowsDashes()
    {
        PartyFixture f;
        f.addCustomer("4f0c1c8e-6a51-4a1e-9d0f-3c2b1a0e9d87", "Budi", 7);
        f.open("USR-ADM", "Admin");
        CustomerPage page(*f.workspace, *f.forms);
        const CollectionRow row = page.rowOf(0);
        // A long id is cut to its first eight and last four characters around an ellipsis.
        QCOMPARE(row.subtitle.first(), "ID: 4f0c1c8e…9d87");
        QCOMPARE(row.subtitle.size(), 2);
        // Cells 3 to 5 show a dash for each empty contact field.
        QCOMPARE(row.cells.mid(3, 3), (QStringList{"—", "—", "—"}));
        QCOMPARE(row.badge, "7 poin");
    }

    void aSearchWithoutMatchesOffersNoAddButton()
    {
        PartyFixture f;
        f.addCustomer("C-1", "Budi");
        f.open("USR-ADM", "Admin");
        CustomerPage page(*f.workspace, *f.forms);
        // With no match, the empty state reports not found and hides its add button; clearing the
        // search brings the row back.
        page.list()->searchField()->setText("zzz");
        QCOMPARE(page.list()->emptyState()->titleLabel()->text(), "Pelanggan tidak ditemukan");
        QVERIFY(page.list()->emptyState()->actionButton()->isHidden());
        page.list()->searchField()->clear();
        QCOMPARE(page.list()->model()->rowCount(), 1);
    }

    void onlyUserManagersMayArchiveCustomers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("admin") << "Admin" << QStringList{"editCustomer", "archiveCustomer"};
        QTest::newRow("kasir") << "Kasir" << QStringList{"editCustomer"};
    }
    void onlyUserManagersMayArchiveCustomers()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, entries);
        PartyFixture f;
        f.addCustomer("C-1", "Budi");
        f.open("USR-X", role);
        CustomerPage page(*f.workspace, *f.forms);
        // The row menu offers archiving only to Admin.
        QCOMPARE(f.actionNames(page.rowMenu("C-1")), entries);
        if (role != "Kasir")
            return;
        // Calling archiveCustomer directly as Kasir is also refused with a notice, so the role
        // check sits in the action itself, not only in the menu.
        awaitTask(archiveCustomer(*f.workspace, *f.forms, &page, f.workspace->data().customerList.first()));
        QCOMPARE(f.forms->notices, QStringList{"Hanya Pemilik/Admin yang dapat mengarsipkan pelanggan"});
    }

    void aFailedArchiveLeavesTheCustomerActive()
    {
        PartyFixture f;
        f.addCustomer("C-1", "Budi");
        // The server refuses the archive with status 409.
        f.server.script("DELETE", "/api/v1/admin/customers/C-1", FakeAnswer::json(409, R"({"message":"Dipakai"})"));
        f.open("USR-ADM", "Admin", true, true);
        QCoro::Task<> task =
            archiveCustomer(*f.workspace, *f.forms, &f.window, f.workspace->data().customerList.first());
        // The archive question is answered while the task is waiting on it.
        QVERIFY(f.answerArchiveQuestion(true));
        awaitTask(std::move(task));
        QCOMPARE(f.forms->notices.size(), 1);
        QVERIFY2(f.forms->notices.first().startsWith("Pelanggan belum diarsipkan: "),
                 qPrintable(f.forms->notices.first()));
        QVERIFY(f.forms->notices.first().contains("409"));
        // The customer stays active locally and no archive is audited, while the notice names the
        // 409 status.
        QCOMPARE(f.count("SELECT active FROM customers WHERE id = 'C-1'"), 1);
        QCOMPARE(f.auditCount("CUSTOMER_ARCHIVE", "C-1"), 0);
    }

    void singleArchivesGoToTheServerFirstAndAreAudited_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("customer") << "customer"
                                  << "/api/v1/admin/customers/P-1";
        QTest::newRow("supplier") << "supplier"
                                  << "/api/v1/purchasing/suppliers/P-1";
    }
    void singleArchivesGoToTheServerFirstAndAreAudited()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        PartyFixture f;
        // A customer and a supplier share the id P-1, so the same setup serves both kinds.
        f.addCustomer("P-1", "Budi");
        f.addSupplier("P-1", "Budi");
        f.server.script("DELETE", path, FakeAnswer::json(200, "{}"));
        f.open("USR-ADM", "Admin", true, true);
        const WorkspaceData& data = f.workspace->data();
        QCoro::Task<> task = kind == "customer"
                                 ? archiveCustomer(*f.workspace, *f.forms, &f.window, data.customerList.first())
                                 : archiveSupplier(*f.workspace, *f.forms, &f.window, data.supplierList.first());
        QVERIFY(f.answerArchiveQuestion(true));
        awaitTask(std::move(task));
        QCOMPARE(f.server.requestsTo(path).size(), 1);
        const QString table = kind == "customer" ? "customers" : "suppliers";
        // The server gets one DELETE, the local row becomes inactive, and the audit action is the
        // upper-case kind plus _ARCHIVE, such as CUSTOMER_ARCHIVE.
        QCOMPARE(f.count(QStringLiteral("SELECT active FROM %1 WHERE id = 'P-1'").arg(table)), 0);
        const QString code = kind.toUpper();
        QCOMPARE(f.auditCount(code + "_ARCHIVE", "P-1"), 1);
        QVERIFY(f.forms->notices.isEmpty());
    }

    void cancellingTheArchiveQuestionAsksNoServer()
    {
        PartyFixture f;
        f.addSupplier("S-1", "Toko");
        f.open("USR-ADM", "Admin", true, true);
        QCoro::Task<> task =
            archiveSupplier(*f.workspace, *f.forms, &f.window, f.workspace->data().supplierList.first());
        // Declining the question sends no request and leaves the supplier active.
        QVERIFY(f.answerArchiveQuestion(false));
        awaitTask(std::move(task));
        QVERIFY(f.server.requestsTo("/api/v1/purchasing/suppliers/S-1").isEmpty());
        QCOMPARE(f.count("SELECT active FROM suppliers WHERE id = 'S-1'"), 1);
    }

    void aCashierMayOnlyAddSuppliers()
    {
        PartyFixture f;
        f.addSupplier("S-1", "Toko Lama");
        f.open("USR-K1", "Kasir");
        f.answerWith({{"supplierName", "Toko Baru"}});
        // Editing an existing supplier as Kasir is refused with a notice before any form opens.
        awaitTask(runSupplierDialog(*f.workspace, *f.forms, &f.window, f.workspace->data().supplierList.first()));
        QCOMPARE(f.forms->notices, QStringList{"Kasir hanya dapat menambahkan pemasok baru. Perubahan data memerlukan "
                                               "hak Supervisor atau Pemilik."});
        QVERIFY(f.forms->formTitles.isEmpty());
        awaitTask(runSupplierDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(f.workspace->data().supplierList.size(), 2);
        const Supplier added = f.workspace->data().supplierList.first();  // by name
        QCOMPARE(added.name, "Toko Baru");
        // The new id is "SUP-" followed by the fake clock's epoch milliseconds minus their first
        // seven digits; a 13-digit count leaves its last six.
        QCOMPARE(added.id, "SUP-" + QString::number(epochMillis(f.clock.now())).mid(7));
        QCOMPARE(f.auditCount("SUPPLIER_CHANGE", added.id, "Menambah pemasok Toko Baru"), 1);
    }

    void otherRolesWithoutOperationsMayNotAddSuppliers()
    {
        PartyFixture f;
        f.open("USR-AK", "Akuntansi");
        // Akuntansi may not even add a supplier, so it gets one notice and no form.
        awaitTask(runSupplierDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(f.forms->notices.size(), 1);
        QVERIFY(f.forms->formTitles.isEmpty());
    }

    void theSupplierEmptyStateOffersAddOnlyToOperationManagers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("button");
        QTest::newRow("kasir") << "Kasir" << false;
        QTest::newRow("gudang") << "Gudang" << true;
    }
    void theSupplierEmptyStateOffersAddOnlyToOperationManagers()
    {
        QFETCH(QString, role);
        QFETCH(bool, button);
        PartyFixture f;
        f.open("USR-X", role);
        SupplierPage page(*f.workspace, *f.forms);
        QCOMPARE(page.list()->emptyState()->titleLabel()->text(), "Belum ada pemasok");
        // For Kasir the empty state hides its add button, while the page's own add button stays
        // visible for both roles.
        QCOMPARE(!page.list()->emptyState()->actionButton()->isHidden(), button);
        QVERIFY(!page.findChild<QPushButton*>("addButton")->isHidden());
    }

    // Until the window has read a list, its page says the list is loading, never that there is none.
    void aListStillLoadingSaysSoInsteadOfItsEmptyState_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("emptyTitle");
        QTest::newRow("customers") << "customers"
                                   << "Belum ada pelanggan";
        QTest::newRow("suppliers") << "suppliers"
                                   << "Belum ada pemasok";
    }
    void aListStillLoadingSaysSoInsteadOfItsEmptyState()
    {
        QFETCH(QString, list);
        QFETCH(QString, emptyTitle);
        PartyFixture f;
        f.open("USR-X", "Gudang");
        // Marking the list, together with history, as loading replaces the empty state and the
        // count with loading text.
        f.workspace->update([&list](WorkspaceData& data) { data.listsLoading = {list, QStringLiteral("history")}; });
        std::unique_ptr<QWidget> page;
        MasterList* shown = nullptr;
        if (list == QLatin1String("customers")) {
            auto* customers = new CustomerPage(*f.workspace, *f.forms);
            shown = customers->list();
            page.reset(customers);
        } else {
            auto* suppliers = new SupplierPage(*f.workspace, *f.forms);
            shown = suppliers->list();
            page.reset(suppliers);
        }
        QCOMPARE(shown->emptyState()->titleLabel()->text(), QStringLiteral("Memuat data…"));
        QCOMPARE(shown->countLine()->countText(), QStringLiteral("Memuat…"));

        // Clearing the loading lists updates the same page in place, without creating it again.
        f.workspace->update([](WorkspaceData& data) { data.listsLoading.clear(); });
        QCOMPARE(shown->emptyState()->titleLabel()->text(), emptyTitle);
        QCOMPARE(shown->countLine()->countText(), "0 data");
    }

    void tabFollowsTheFields_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("customer") << "customer"
                                  << QStringList{"customerName", "customerPhone", "customerEmail", "customerAddress",
                                                 "customerPhoto"};
        QTest::newRow("supplier") << "supplier" << QStringList{"supplierName",  "supplierPhone",   "supplierEmail",
                                                               "supplierTaxId", "supplierAddress", "supplierPhoto"};
        QTest::newRow("branch") << "branch"
                                << QStringList{"branchName", "branchAddress", "branchPhone", "branchTimeZone",
                                               "branchPhotoButton"};
    }
    void tabFollowsTheFields()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, fields);
        PartyFixture f;
        f.open("USR-ADM", "Admin");
        f.window.show();
        // A real FormShell builds the dialog, so its focus chain can be walked.
        FormShell shell(&f.window);
        QCoro::Task<> task = dialog == "customer"   ? runCustomerDialog(*f.workspace, shell, &f.window)
                             : dialog == "supplier" ? runSupplierDialog(*f.workspace, shell, &f.window)
                                                    : runBranchDialog(*f.workspace, shell, &f.window);
        auto* form = f.window.findChild<QDialog*>("formDialog");
        QVERIFY(form);
        QCOMPARE(tabOrder(form, fields), fields);
        // Rejecting the form ends the dialog task, which is then awaited.
        form->reject();
        awaitTask(std::move(task));
    }

    void aClickOnTheIdCopiesItAndOnThePhotoOpensThePreview_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listMode");
        QTest::newRow("customer rows") << "customer" << true;
        QTest::newRow("customer tiles") << "customer" << false;
        QTest::newRow("supplier rows") << "supplier" << true;
        QTest::newRow("supplier tiles") << "supplier" << false;
    }
    void aClickOnTheIdCopiesItAndOnThePhotoOpensThePreview()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listMode);
        PartyFixture f;
        const QString id = "4f0c1c8e-6a51-4a1e-9d0f-3c2b1a0e9d87";
        f.addCustomer(id, "Budi");
        f.addCustomer("P-2", "Citra");
        f.addSupplier(id, "Budi");
        f.addSupplier("P-2", "Citra");
        // The photo is found through the settings key of the form kind_photo_id, which points at a
        // file in the temp folder.
        f.sql("INSERT INTO settings (key, value) VALUES (?, ?)", {kind + "_photo_" + id, f.picture("budi.png")});
        f.open("USR-ADM", "Admin");
        MasterList* list = f.showPage(kind, listMode);
        CollectionView* view = list->view();
        QCOMPARE(view->delegate()->showsCells(), listMode);
        // Rows by name: Budi, who has a photo, then Citra, who has none.
        const QModelIndex budi = list->model()->index(0);
        const QModelIndex citra = list->model()->index(1);
        // The photo loads asynchronously, so the test waits until Budi's row carries a photo path.
        EVENTUALLY_VERIFY(!budi.data(CollectionModel::RowRole).value<CollectionRow>().avatarPhoto.isEmpty());

        // A click on the ID part copies the full id, not its shortened text, and raises the notice
        // "ID disalin".
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->partRect(budi, "ID").center());
        QCOMPARE(f.folder.platform().services.copiedTexts, QStringList{id});
        QCOMPARE(f.forms->notices, QStringList{"ID disalin"});

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->partRect(budi, "Foto").center());
        auto* preview = f.window.findChild<QDialog*>("photoPreview");
        QVERIFY(preview);
        // The preview title is "Foto " followed by the kind, customer or supplier.
        QCOMPARE(preview->findChild<QLabel*>("photoPreviewTitle")->text(), "Foto " + kind);
        // The preview is deleted so the later checks can tell whether another one opened.
        delete preview;

        // An avatar without a photo is part of the row: the click makes the row the current one, as elsewhere.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->partRect(citra, "Foto").center());
        QVERIFY(!f.window.findChild<QDialog*>("photoPreview"));
        QCOMPARE(view->currentIndex(), citra);
        const QRect title = view->visualRect(budi);
        // A click 20 pixels below the top of Budi's row, on no part, makes the row current without
        // copying or opening a preview.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(title.center().x(), title.top() + 20));
        QCOMPARE(view->currentIndex(), budi);
        QCOMPARE(f.folder.platform().services.copiedTexts.size(), 1);
        QVERIFY(!f.window.findChild<QDialog*>("photoPreview"));
    }

    void rowPartsShowTheirTooltips_data()
    {
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("tip");
        QTest::newRow("address") << true << "Jl. Merdeka No. 17, Denpasar"
                                 << "Alamat"
                                 << "Jl. Merdeka No. 17, Denpasar";
        QTest::newRow("no address") << true << ""
                                    << "Alamat"
                                    << "Alamat belum diisi";
        QTest::newRow("id cell") << true << ""
                                 << "ID"
                                 << "ID lengkap: C-0001\nKlik untuk menyalin";
        QTest::newRow("id line of a tile") << false << ""
                                           << "ID"
                                           << "ID lengkap: C-0001\nKlik untuk menyalin";
        QTest::newRow("row menu") << true << ""
                                  << "Aksi"
                                  << "Aksi pelanggan Budi";
        QTest::newRow("menu of a tile") << false << ""
                                        << "Aksi"
                                        << "Aksi pelanggan Budi";
    }
    void rowPartsShowTheirTooltips()
    {
        QFETCH(bool, listMode);
        QFETCH(QString, address);
        QFETCH(QString, part);
        QFETCH(QString, tip);
        PartyFixture f;
        f.addCustomer("C-0001", "Budi");
        // The update sets the address of every customer, and C-0001 is the only one.
        f.sql("UPDATE customers SET address = ?", {address});
        f.open("USR-ADM", "Admin");
        CollectionView* view = f.showPage("customer", listMode)->view();
        const QPoint at = view->partRect(view->model()->index(0, 0), part).center();
        // The tooltip event is sent straight to the viewport at the part's centre, so no mouse
        // hover is needed.
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &help);
        QCOMPARE(QToolTip::text(), tip);
        // Hiding the tooltip keeps its text from carrying over into the next data row.
        QToolTip::hideText();
    }

    void aChosenPhotoIsStoredAndShownInTheRow()
    {
        PartyFixture f;
        f.addCustomer("C-1", "Budi");
        f.open("USR-ADM", "Admin");
        // A large 1800×1200 picture is offered through the file selector's queued answer.
        QImage picture(1800, 1200, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        const QString source = QDir(f.folder.path()).filePath("budi.png");
        QVERIFY(picture.save(source));
        f.files().answers.append(source);
        f.forms->answer = [](const QList<QWidget*>& fields) {
            auto* choice = formChild<PhotoChoiceField>(fields, "photoChoiceField");
            // The form answer runs the photo field's choose step, which takes the queued file.
            awaitTask(choice->choose());
        };
        CustomerPage page(*f.workspace, *f.forms);
        QVERIFY(page.rowOf(0).avatarPhoto.isEmpty());
        awaitTask(runCustomerDialog(*f.workspace, *f.forms, &f.window, f.workspace->data().customerList.first()));
        const QString stored =
            f.rows("SELECT value FROM settings WHERE key = 'customer_photo_C-1'").first().text("value");
        // The stored value is a path under party-photos, and the file there opens as an image.
        QVERIFY(stored.contains("party-photos"));
        // The page already open picks up the new photo without being created again.
        EVENTUALLY_COMPARE(page.rowOf(0).avatarPhoto, stored);
        QVERIFY(!QImage(stored).isNull());
    }

    void aFailedLocalSaveEndsInItsNoticeWithoutAudit()
    {
        PartyFixture f;
        f.open("USR-ADM", "Admin");
        // The trigger aborts every insert into customers with the message "disk penuh".
        f.sql(
            "CREATE TRIGGER refuse_customers BEFORE INSERT ON customers BEGIN SELECT RAISE(ABORT, 'disk penuh'); "
            "END");
        f.answerWith({{"customerName", "Sari"}});
        awaitTask(runCustomerDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(f.forms->notices.size(), 1);
        // The failed save becomes the single notice and carries the database message, and no
        // change is audited.
        QVERIFY2(f.forms->notices.first().contains("disk penuh"), qPrintable(f.forms->notices.first()));
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'CUSTOMER_CHANGE'"), 0);
    }
};

TESSALY_TEST(PartyPagesTest)

#include "party_pages_test.moc"
