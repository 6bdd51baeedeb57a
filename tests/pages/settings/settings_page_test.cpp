/*
 * Checks the settings page against a SettingsFixture, mostly in Indonesian. It covers which
 * buttons each role and workspace state enables, how the sync, company, printer and request cards
 * word their lines, and how switching language rewrites the page in place. It also covers how
 * cards lay out at narrow widths, which dialog or shell action each button opens, and the Tab
 * order. Tests change state through the fixture's edit, which runs Workspace::update, and read
 * widgets by object name. init and cleanup both put AppLocale back to Indonesian, because it is a
 * shared singleton that several tests switch.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "data/database/service_request_store.h"
#include "data/database/sqlite/connection.h"
#include "domain/sync_advice.h"
#include "pages/settings/adaptive_settings_row.h"
#include "pages/settings/language_switch.h"
#include "pages/settings/settings_page.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/held_sale.h"
#include "support/test_registry.h"
#include "support/unnamed_icon_buttons.h"
#include "ui/elided_label.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <utility>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// The named label must exist on the page.
QString labelText(const SettingsFixture& f, const QString& name)
{
    return f.find<QLabel>(name)->text();
}

// Stores one waiting local service request of kind SUPPORT_TICKET for the fixture's user, with an
// empty payload and the given title.
void saveRequest(SettingsFixture& f, const QString& title)
{
    ServiceRequestStore store(f.database);
    awaitTask(store.saveLocalServiceRequest(QStringLiteral("USR-001"), QStringLiteral("/api/v1/portal/tickets"),
                                            QStringLiteral("SUPPORT_TICKET"), Json::object(), title));
}

// The page's buttons and choices in the order Tab reaches them.
QStringList tabOrder(QWidget* page)
{
    QStringList names;
    // Follows the focus chain from the widget after the page until it comes back round to the
    // page. It keeps only named widgets that are visible within the page, enabled and reachable by
    // Tab.
    QWidget* first = page->nextInFocusChain();
    for (QWidget* widget = first; widget != page; widget = widget->nextInFocusChain()) {
        if (widget->isVisibleTo(page) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->objectName().isEmpty())
            names << widget->objectName();
    }
    return names;
}

}  // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // Busy holds back retry and reset but leaves queue details usable, and clearing busy enables
    // both again.
    void busyHoldsBackRetryAndReset()
    {
        SettingsFixture f;
        f.edit([](WorkspaceData& data) { data.busy = true; });
        QVERIFY(!f.button(QStringLiteral("retrySyncButton"))->isEnabled());
        QVERIFY(!f.button(QStringLiteral("resetButton"))->isEnabled());
        QVERIFY(f.button(QStringLiteral("queueDetailsButton"))->isEnabled());

        f.edit([](WorkspaceData& data) { data.busy = false; });
        QVERIFY(f.button(QStringLiteral("retrySyncButton"))->isEnabled());
        QVERIFY(f.button(QStringLiteral("resetButton"))->isEnabled());
    }

    void ownerButtonsFollowTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("owner");
        QTest::newRow("admin") << QStringLiteral("admin") << true;
        // The role match ignores case: "Pemilik" counts as an owner, while supervisor does not.
        QTest::newRow("pemilik") << QStringLiteral("Pemilik") << true;
        QTest::newRow("supervisor") << QStringLiteral("supervisor") << false;
    }

    void ownerButtonsFollowTheRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, owner);
        SettingsFixture f(role);
        // For non-owners the server card and the diagnostics dialog button are hidden, not only
        // disabled.
        QCOMPARE(f.find<QWidget>(QStringLiteral("serverCard"))->isVisibleTo(f.page.get()), owner);
        QCOMPARE(f.button(QStringLiteral("diagnosticsDialogButton"))->isVisibleTo(f.page.get()), owner);
        // Owner-only buttons are disabled for every other role.
        for (const char* name :
             {"editCompanyButton", "configureQrisButton", "totpButton", "verifyBackupButton", "automaticPasswordButton",
              "chooseProviderButton", "testExternalBackupButton", "backupButton", "restoreButton", "resetButton"})
            QVERIFY2(f.button(QLatin1String(name))->isEnabled() == owner, name);
        // These buttons stay enabled for every role.
        for (const char* name : {"configurePrinterButton", "retrySyncButton", "queueDetailsButton", "diagnosticsButton",
                                 "notificationsButton", "guideButton", "servicesButton", "ticketButton",
                                 "accountDeletionButton", "localRequestsButton", "shiftButton", "updatesButton"})
            QVERIFY2(f.button(QLatin1String(name))->isEnabled(), name);
    }

    void everyPictureAndIconButtonNamesItself()
    {
        SettingsFixture f(QStringLiteral("admin"));
        QCOMPARE(f.find<QToolButton>(QStringLiteral("companyLogo"))->toolTip(), QStringLiteral("Logo perusahaan"));
        QCOMPARE(f.find<QToolButton>(QStringLiteral("qrisImage"))->toolTip(), QStringLiteral("QRIS perusahaan"));
        // No icon-only button on the page is left without a name.
        QCOMPARE(unnamedIconButtons(f.page.get()), QStringList());
    }

    void anUpdateCheckHoldsBackItsButton()
    {
        SettingsFixture f;
        f.edit([](WorkspaceData& data) { data.checkingForUpdate = true; });
        QVERIFY(!f.button(QStringLiteral("updatesButton"))->isEnabled());
    }

    void theSyncCardCountsWhatNeedsAttention_data()
    {
        QTest::addColumn<QList<qint64>>("counts");  // outbox, audit, photos, drafts, voids
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<QString>("line");
        // Worked example: 1 outbox + 1 audit + 0 photos + 1 draft + 0 voids gives 3, and the one
        // failed queue item adds the second part. 2+3+1+1+1 gives 8 with no failures, so there is
        // no second part. All zeros give the empty-state sentence.
        QTest::newRow("three, one failed")
            << QList<qint64>{1, 1, 0, 1, 0} << qint64(1) << QStringLiteral("3 data perlu perhatian · 1 gagal sinkron");
        QTest::newRow("all five kinds") << QList<qint64>{2, 3, 1, 1, 1} << qint64(0)
                                        << QStringLiteral("8 data perlu perhatian");
        QTest::newRow("nothing") << QList<qint64>{0, 0, 0, 0, 0} << qint64(0)
                                 << QStringLiteral("Tidak ada data yang menunggu pengiriman.");
    }

    void theSyncCardCountsWhatNeedsAttention()
    {
        QFETCH(QList<qint64>, counts);
        QFETCH(qint64, failed);
        QFETCH(QString, line);
        SettingsFixture f;
        // The line is Indonesian in both languages.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        f.edit([&](WorkspaceData& data) {
            data.pendingOutboxCount = counts[0];
            data.unsyncedAuditCount = counts[1];
            data.pendingPhotoCount = counts[2];
            data.pendingDraftCount = counts[3];
            data.pendingVoidCount = counts[4];
            // Pending queue health mirrors the outbox count, while the failure count comes from
            // the data row.
            data.queueHealth.pending = counts[0];
            data.queueHealth.failed = failed;
        });
        QCOMPARE(labelText(f, QStringLiteral("attentionLine")), line);
        // With no server check made yet, the server state reads as not yet checked.
        QCOMPARE(labelText(f, QStringLiteral("serverState")), QStringLiteral("Status server belum diperiksa"));
    }

    void aLastErrorIsGivenInAtMostThreeLines()
    {
        SettingsFixture f;
        auto* reason = f.find<ElidedLabel>(QStringLiteral("lastSyncError"));
        // Before any error is set, the reason label is hidden.
        QVERIFY(!reason->isVisibleTo(f.page.get()));

        // Eighty repeats make the reason far longer than three lines at the page width.
        const QString error = QStringLiteral("Bad state: ") + QStringLiteral("gudang penuh ").repeated(80);
        f.edit([&](WorkspaceData& data) { data.queueHealth.lastError = error; });

        QVERIFY(reason->isVisibleTo(f.page.get()));
        // The full text keeps the prefix and the friendly form of the error, while the shown text
        // is cut short with an ellipsis.
        QCOMPARE(reason->fullText(), QStringLiteral("Alasan terakhir: ") + friendlySyncError(error));
        QVERIFY(reason->text().endsWith(QStringLiteral("…")));
        // Allows four pixels of slack over three line heights.
        QVERIFY(reason->height() <= 3 * reason->fontMetrics().lineSpacing() + 4);
    }

    void theCompanyContactLine_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("line");
        // Phone and email are joined by a middle dot, a tax id on its own follows the NPWP prefix,
        // and with nothing set the line is empty.
        QTest::newRow("no tax id") << QStringLiteral("0812") << QStringLiteral("toko@maju.id") << QString()
                                   << QStringLiteral("0812 · toko@maju.id");
        QTest::newRow("tax id only") << QString() << QString() << QStringLiteral("01.234.567")
                                     << QStringLiteral("NPWP 01.234.567");
        QTest::newRow("nothing") << QString() << QString() << QString() << QString();
    }

    void theCompanyContactLine()
    {
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(QString, taxId);
        QFETCH(QString, line);
        SettingsFixture f;
        f.edit([&](WorkspaceData& data) {
            data.company.phone = phone;
            data.company.email = email;
            data.company.taxId = taxId;
        });
        QCOMPARE(labelText(f, QStringLiteral("companyContact")), line);
        // NPWP appears only when a tax id is given.
        QVERIFY(!labelText(f, QStringLiteral("companyContact")).contains(QStringLiteral("NPWP")) || !taxId.isEmpty());
    }

    void thePrinterSummary_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("autoPrint");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("summary");
        QTest::newRow("defaults") << 80 << false << false << 1 << QStringLiteral("id")
                                  << QStringLiteral("Kertas 80 mm · Konfirmasi sebelum cetak · 1 salinan");
        // A paper value of 140 is shown as a 21,5 × 14 cm sheet, with an Indonesian decimal comma
        // and the Landscape mark. Auto print and two copies replace the defaults.
        QTest::newRow("invoice sheet") << 140 << true << true << 2 << QStringLiteral("id")
                                       << QStringLiteral("Kertas 21,5 × 14 cm Landscape · Cetak otomatis · 2 salinan");
        QTest::newRow("english") << 58 << false << true << 3 << QStringLiteral("en")
                                 << QStringLiteral("Paper 58 mm · Auto print · 3 copies");
    }

    void thePrinterSummary()
    {
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(bool, autoPrint);
        QFETCH(int, copies);
        QFETCH(QString, language);
        QFETCH(QString, summary);
        SettingsFixture f;
        // The language is set after the fixture is built, and the summary after the edit below
        // must be in that language.
        AppLocale::instance().setLanguageCode(language);
        f.edit([&](WorkspaceData& data) {
            data.printerSetup =
                PrinterSettings{QStringLiteral("P1"), QStringLiteral("P1"), paper, landscape, autoPrint, copies};
        });
        QCOMPARE(labelText(f, QStringLiteral("printerSummary")), summary);
        QCOMPARE(labelText(f, QStringLiteral("printerName")), QStringLiteral("P1"));
    }

    void waitingRequestsAreCountedWhenShownAndAfterALoad()
    {
        SettingsFixture f;
        QCOMPARE(f.subtitleOf(QStringLiteral("localRequestsCard")),
                 QStringLiteral("Tidak ada permintaan yang menunggu pengiriman."));
        // Three requests are saved and the first row of the store's list is marked sent, leaving
        // two waiting.
        saveRequest(f, QStringLiteral("Printer macet"));
        saveRequest(f, QStringLiteral("Hapus akun"));
        ServiceRequestStore store(f.database);
        saveRequest(f, QStringLiteral("Terkirim"));
        const QList<Row> newest = awaitTask(store.localServiceRequests(true));
        awaitTask(store.markLocalServiceRequestSent(newest.first().text(QStringLiteral("id"))));

        // The count is read again when the page is shown again. The spy may already hold the
        // signal if it fired before show returned; otherwise wait blocks until it arrives.
        QSignalSpy counted(f.page.get(), &SettingsPage::waitingRequestsCounted);
        f.page->hide();
        f.page->show();
        QVERIFY(!counted.isEmpty() || counted.wait());
        QCOMPARE(f.subtitleOf(QStringLiteral("localRequestsCard")),
                 QStringLiteral("2 permintaan menunggu koneksi untuk dikirim."));

        // A redraw does not read them again; the next full load does.
        saveRequest(f, QStringLiteral("Lagi"));
        counted.clear();
        // An edit that only redraws does not recount, so the third waiting request stays uncounted
        // until fullLoads changes.
        f.edit([](WorkspaceData& data) { data.busy = false; });
        QCoreApplication::processEvents();
        QVERIFY(counted.isEmpty());
        f.edit([](WorkspaceData& data) { ++data.fullLoads; });
        QVERIFY(!counted.isEmpty() || counted.wait());
        QCOMPARE(f.subtitleOf(QStringLiteral("localRequestsCard")),
                 QStringLiteral("3 permintaan menunggu koneksi untuk dikirim."));
    }

    void englishIsStoredAndTheInterfaceSwitchesInPlace()
    {
        SettingsFixture f;
        // What the window holds: a million sales, none of which the switch may work out again.
        const SaleHistoryRow sale =
            heldSale(Row(QStringList{QStringLiteral("id")}, QList<SqlValue>{QStringLiteral("SALE-1")}));
        f.edit([&sale](WorkspaceData& data) { data.historyRows = QList<SaleHistoryRow>(1'000'000, sale); });
        // A short page makes the content scroll, so the test can check that the scroll position
        // survives the switch.
        f.page->resize(1366, 500);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar* scroll = f.page->verticalScrollBar();
        QVERIFY(scroll->maximum() > 200);
        scroll->setValue(200);
        // The switch must leave workspace data alone: no changed signal and no reload are allowed.
        QSignalSpy changes(f.workspace.get(), &Workspace::changed);

        QElapsedTimer timer;
        timer.start();
        auto* choice = f.find<QComboBox>(QStringLiteral("languageChoice"));
        // Emitting activated stands for the user picking English in the combo box.
        Q_EMIT choice->activated(choice->findData(QStringLiteral("en")));
        EVENTUALLY_VERIFY(!f.actions.notices.isEmpty());
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Language changed to English")});
        // With a million history rows held, finishing within one second shows the switch does not
        // work through the sales.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));

        QCOMPARE(f.storedSetting(QStringLiteral("app_locale")), QStringLiteral("en"));
        QVERIFY(AppLocale::instance().isEnglish());
        QCOMPARE(choice->currentData().toString(), QStringLiteral("en"));
        QCOMPARE(labelText(f, QStringLiteral("languageName")), QStringLiteral("English"));
        QCOMPARE(f.button(QStringLiteral("retrySyncButton"))->text(), QStringLiteral("Retry"));
        // The scroll position of 200 is kept, so the page was updated where it stands.
        QCOMPARE(scroll->value(), 200);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(f.actions.reloads, 0);
    }

    void onlyIndonesianAndEnglishAreTaken()
    {
        SettingsFixture f;
        // Any code other than id or en is ignored: nothing is stored, no notice is given and the
        // locale stays Indonesian.
        awaitTask(setAppLanguage(*f.workspace, f.actions, QStringLiteral("fr"), f.page.get()));
        QCOMPARE(f.storedSetting(QStringLiteral("app_locale")), std::nullopt);
        QVERIFY(f.actions.notices.isEmpty());
        QCOMPARE(AppLocale::instance().languageCode(), QStringLiteral("id"));

        // An old "in" is Indonesian.
        AppLocale::instance().setLanguageCode(QStringLiteral("in"));
        QCOMPARE(f.find<QComboBox>(QStringLiteral("languageChoice"))->currentData().toString(), QStringLiteral("id"));
        QCOMPARE(labelText(f, QStringLiteral("languageName")), QStringLiteral("Bahasa Indonesia"));
    }

    void aLanguageThatCannotBeStoredStaysAndSaysWhy()
    {
        SettingsFixture f;
        // Dropping the settings table makes saving the language fail.
        f.execute(QStringLiteral("DROP TABLE settings"));
        awaitTask(setAppLanguage(*f.workspace, f.actions, QStringLiteral("en"), f.page.get()));
        // The failure gives exactly one notice with the not-changed prefix, and the interface
        // stays in Indonesian.
        QCOMPARE(f.actions.notices.size(), 1);
        QVERIFY2(f.actions.notices.first().startsWith(QStringLiteral("Bahasa belum diubah: ")),
                 qPrintable(f.actions.notices.first()));
        QVERIFY(!AppLocale::instance().isEnglish());
    }

    void theFooterReadsLoadingUntilTheVersionIsKnown()
    {
        SettingsFixture f;
        // Before the workspace starts, the version is unknown and the footer shows the loading
        // text.
        QCOMPARE(labelText(f, QStringLiteral("settingsFooter")), QStringLiteral("Orvanet · Versi memuat…"));
        f.folder.platform().services.version = QStringLiteral("2.4.1+57");
        f.workspace->start();
        // The workspace started above is disposed of before the fixture goes.
        EVENTUALLY_COMPARE(labelText(f, QStringLiteral("settingsFooter")), QStringLiteral("Orvanet · Versi 2.4.1+57"));
        f.workspace->dispose();
    }

    void anUnreadableVersionIsUnknown()
    {
        SettingsFixture f;
        // A version made only of spaces is treated as unreadable, and the label becomes the
        // unknown text.
        f.folder.platform().services.version = QStringLiteral("  ");
        f.workspace->start();
        EVENTUALLY_COMPARE(f.workspace->data().versionLabel, QStringLiteral("Tidak diketahui"));
        f.workspace->dispose();
    }

    void cardsPutTheirButtonBelowUnder560Pixels()
    {
        SettingsFixture f;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<AdaptiveSettingsRow*> rows = f.page->adaptiveRows();
        // There are five adaptive rows, and at 1366 pixels wide all are in their wide form.
        QCOMPARE(rows.size(), 5);
        for (AdaptiveSettingsRow* row : rows)
            QVERIFY(row->isWide());
        auto* edit = f.button(QStringLiteral("editCompanyButton"));
        // In the wide form the edit button sits in the right half of the first row, vertically
        // centred to within one pixel.
        QVERIFY(edit->geometry().left() > rows.first()->width() / 2);
        QVERIFY(qAbs(edit->geometry().center().y() - rows.first()->height() / 2) <= 1);

        // At 520 pixels every row turns narrow: the button spans the row's width and sits below
        // the company name.
        f.page->resize(520, 768);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (AdaptiveSettingsRow* row : rows)
            QVERIFY(!row->isWide());
        QCOMPARE(edit->width(), rows.first()->width());
        QLabel* name = f.find<QLabel>(QStringLiteral("companyName"));
        QVERIFY(edit->mapTo(f.page.get(), QPoint(0, 0)).y() > name->mapTo(f.page.get(), QPoint(0, name->height())).y());
    }

    void buttonsOpenTheirEntries_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        QTest::newRow("queue details") << QStringLiteral("queueDetailsButton") << QStringLiteral("showSyncDetails");
        QTest::newRow("notifications") << QStringLiteral("notificationsButton")
                                       << QStringLiteral("showNotificationCenter");
        QTest::newRow("authenticator") << QStringLiteral("totpButton") << QStringLiteral("showTotpSecurity");
        // The fixture's default session has no tokens, so retry asks for a cloud sign-in.
        QTest::newRow("retry without a session")
            << QStringLiteral("retrySyncButton") << QStringLiteral("promptCloudSignIn");
        // The support cards open their own dialogs (the services portal, without a session, the one that asks for
        // a connection).
        for (const auto& [card, dialog] : {std::pair{"diagnosticsButton", "diagnosticsDialog"},
                                           {"guideButton", "guideDialog"},
                                           {"servicesButton", "servicesPortalOffline"},
                                           {"ticketButton", "supportTicketDialog"},
                                           {"accountDeletionButton", "accountDeletionDialog"},
                                           {"localRequestsButton", "serviceRequestsDialog"}})
            QTest::newRow(card) << QString::fromLatin1(card) << QStringLiteral("dialog:") + QLatin1String(dialog);
    }

    void buttonsOpenTheirEntries()
    {
        QFETCH(QString, button);
        QFETCH(QString, call);
        SettingsFixture f;
        f.setting(QStringLiteral("server_url"), QStringLiteral("https://127.0.0.1:9"));
        f.button(button)->click();
        if (call.startsWith(QLatin1String("dialog:"))) {
            // mid(7) strips the "dialog:" prefix to leave the object name. A QPointer is used
            // because Escape may delete the dialog.
            const QPointer<QDialog> dialog(f.shownDialog(call.mid(7)));
            QTest::keyClick(dialog, Qt::Key_Escape);
            EVENTUALLY_VERIFY(!dialog || !dialog->isVisible());
            // Opening and closing a dialog must not raise any notice.
            QVERIFY(f.actions.notices.isEmpty());
        } else {
            EVENTUALLY_COMPARE(f.actions.calls, QStringList{call});
        }
    }

    void backupButtonsStartTheirFlows_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");  // the dialog the flow opens first; none when empty
        QTest::addColumn<QString>("notice");  // the start of its first notice; none when empty
        QTest::newRow("test") << QStringLiteral("verifyBackupButton") << QString() << QString();
        QTest::newRow("automatic password")
            << QStringLiteral("automaticPasswordButton") << QStringLiteral("backupPasswordDialog") << QString();
        QTest::newRow("provider") << QStringLiteral("chooseProviderButton") << QStringLiteral("backupProviderDialog")
                                  << QString();
        QTest::newRow("external test") << QStringLiteral("testExternalBackupButton")
                                       << QStringLiteral("backupProviderDialog")
                                       << QStringLiteral("Pilih penyedia backup terlebih dahulu");
        QTest::newRow("backup") << QStringLiteral("backupButton") << QStringLiteral("backupPasswordDialog")
                                << QString();
        QTest::newRow("restore") << QStringLiteral("restoreButton") << QString() << QString();
        QTest::newRow("reset") << QStringLiteral("resetButton") << QStringLiteral("resetLevelDialog") << QString();
    }
    void backupButtonsStartTheirFlows()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(QString, notice);
        SettingsFixture f;
        f.button(button)->click();
        // A flow that opens a dialog is cancelled with Escape, and the dialog must then be
        // deleted.
        if (!dialog.isEmpty()) {
            const QPointer<QDialog> shown(f.shownDialog(dialog));
            QTest::keyClick(shown, Qt::Key_Escape);
            EVENTUALLY_VERIFY(shown.isNull());
        }
        if (!notice.isEmpty())
            EVENTUALLY_VERIFY(!f.actions.notices.isEmpty() && f.actions.notices.first().startsWith(notice));
        // A flow with neither a dialog nor a notice goes straight to the file selector, which must
        // be asked exactly once.
        if (dialog.isEmpty() && notice.isEmpty())
            EVENTUALLY_COMPARE(f.folder.platform().fileSelector.calls.size(), 1);
        // No flow may answer with the feature-not-available notice.
        QVERIFY(!f.actions.notices.contains(QStringLiteral("Fitur ini belum tersedia di versi ini.")));
    }

    void theConnectionDiagnosticsShowTheAddress()
    {
        SettingsFixture f;
        f.button(QStringLiteral("diagnosticsDialogButton"))->click();
        QDialog* dialog = f.shownDialog(QStringLiteral("connectionDiagnostics"));
        // The diagnostics dialog shows the server address the fixture wrote into the workspace.
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("diagnosticsServerAddress"))->text(),
                 QStringLiteral("https://api.tessaly.id"));
        const QPointer<QDialog> closing(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EVENTUALLY_VERIFY(closing.isNull());
    }

    void tabReachesTheButtonsInCardOrder()
    {
        SettingsFixture f;
        // Tab follows the order of the cards; the fixture's default admin role makes the
        // owner-only buttons reachable.
        const QStringList expected{QStringLiteral("editCompanyButton"),
                                   QStringLiteral("languageChoice"),
                                   QStringLiteral("configurePrinterButton"),
                                   QStringLiteral("configureQrisButton"),
                                   QStringLiteral("retrySyncButton"),
                                   QStringLiteral("queueDetailsButton"),
                                   QStringLiteral("configureServerButton"),
                                   QStringLiteral("diagnosticsButton"),
                                   QStringLiteral("notificationsButton"),
                                   QStringLiteral("totpButton"),
                                   QStringLiteral("verifyBackupButton"),
                                   QStringLiteral("guideButton"),
                                   QStringLiteral("servicesButton"),
                                   QStringLiteral("ticketButton"),
                                   QStringLiteral("accountDeletionButton"),
                                   QStringLiteral("localRequestsButton"),
                                   QStringLiteral("shiftButton"),
                                   QStringLiteral("automaticPasswordButton"),
                                   QStringLiteral("chooseProviderButton"),
                                   QStringLiteral("testExternalBackupButton"),
                                   QStringLiteral("backupButton"),
                                   QStringLiteral("restoreButton"),
                                   QStringLiteral("resetButton"),
                                   QStringLiteral("diagnosticsDialogButton"),
                                   QStringLiteral("updatesButton")};
        QCOMPARE(tabOrder(f.page.get()), expected);
    }
};

TESSALY_TEST(SettingsPageTest)

}  // namespace tessaly

#include "settings_page_test.moc"
