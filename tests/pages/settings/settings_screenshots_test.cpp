/*
 * Screenshot tests for the settings page and its company, printer and server dialogs, which run
 * only when TESSALY_SCREENSHOTS is set and write PNG files under /tmp/shots-settings. Each test
 * builds a SettingsFixture and changes its workspace through edit. It then either shoots the page
 * directly or starts a flow with start, finds the shown dialog by object name, saves a picture and
 * closes it with Escape. After that it waits until the fixture reports the flow done. The language
 * is switched between "id" and "en" through AppLocale, and init and cleanup both put it back to
 * "id" so no test inherits another's language.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/company_dialog.h"
#include "pages/settings/printer_dialog.h"
#include "pages/settings/server_address.h"
#include "pages/settings/settings_page.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// Draws a filled circle on a white image of the given size, inset 6 px from each edge, and saves
// it in the fixture's folder under name, returning the full path; a 160×160 image gets a 148×148
// circle.
QString pictureOf(SettingsFixture& f, const QString& name, const QColor& colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(image.rect().adjusted(6, 6, -6, -6));
    // Painting is ended before the image is saved so the circle is in the written file.
    painter.end();
    const QString path = QDir(f.folder.path()).filePath(name);
    image.save(path);
    return path;
}

// A shop with its profile, printer and a waiting queue with an error.
void fillShop(SettingsFixture& f)
{
    // The pictures are written to disk first because the company profile only holds their paths.
    const QString logo = pictureOf(f, QStringLiteral("logo.png"), QColor(0x35, 0x58, 0x9A), {160, 160});
    const QString qris = pictureOf(f, QStringLiteral("qris.png"), Qt::black, {180, 180});
    f.edit([&](WorkspaceData& data) {
        data.company.legalName = QStringLiteral("PT Toko Maju Sejahtera");
        data.company.address = QStringLiteral("Jl. Merdeka No. 17, Bandung");
        data.company.phone = QStringLiteral("022 123 4567");
        data.company.email = QStringLiteral("halo@tokomaju.id");
        data.company.taxId = QStringLiteral("01.234.567.8-901.000");
        data.company.logoPath = logo;
        data.company.qrisImagePath = qris;
        data.company.qrisMerchantName = QStringLiteral("TOKO MAJU BANDUNG");
        data.company.qrisNmid = QStringLiteral("ID1023456789012");
        data.printerSetup =
            PrinterSettings{QStringLiteral("EPSON TM-T82"), QStringLiteral("EPSON TM-T82"), 80, false, false, 1};
        // Outbox, audit and queue counts plus a stored error give the page's queue section
        // something to show.
        data.pendingOutboxCount = 2;
        data.unsyncedAuditCount = 1;
        data.queueHealth.pending = 2;
        data.queueHealth.failed = 1;
        data.queueHealth.lastError = QStringLiteral("Bad state: HTTP 409 idempotency conflict");
    });
}

// Switches to English and delivers queued LanguageChange events at once instead of waiting for the
// event loop, so the next shot is already in English.
void english()
{
    AppLocale::instance().setLanguageCode(QStringLiteral("en"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void shootWhole(SettingsFixture& f, const QString& name)
{
    // Each layout that settles asks its parent to lay out again.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Grabs the content widget returned by widget() rather than the page, so the full column is
    // saved, not only what fits in the page's size.
    QWidget* column = f.page->widget();
    column->grab().save(QStringLiteral("/tmp/shots-settings/") + name + QStringLiteral(".png"));
}

}  // namespace

class SettingsScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once, before any test, so every shot uses it.
    void initTestCase() { theme::applyTheme(); }
    void init()
    {
        // Without the variable each test is reported as skipped and nothing is written.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        QDir(QStringLiteral("/tmp")).mkpath(QStringLiteral("shots-settings"));
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
    }
    // printerDialogs ends in English; resetting here keeps that from carrying into the next test.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // Shoots the page in Indonesian, then busy with a version label in English, then at 520×768 in
    // English and Indonesian.
    void pages()
    {
        SettingsFixture f;
        fillShop(f);
        saveShot(f.page.get(), QStringLiteral("page-id-1366"));
        shootWhole(f, QStringLiteral("page-id-whole"));
        // The busy flag and version label are set before switching language, so both English shots
        // and the later narrow ones show them.
        f.edit([](WorkspaceData& data) {
            data.busy = true;
            data.versionLabel = QStringLiteral("2.4.1+57");
        });
        english();
        saveShot(f.page.get(), QStringLiteral("page-en-1366"));
        shootWhole(f, QStringLiteral("page-en-whole"));
        // Narrowing the page to 520 px wide makes the later shots show the narrow layout.
        f.page->resize(520, 768);
        shootWhole(f, QStringLiteral("page-en-520-whole"));
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        saveShot(f.page.get(), QStringLiteral("page-id-520"));
    }

    void companyDialog()
    {
        SettingsFixture f;
        fillShop(f);
        // formWindow is pointed at the page before the flow starts, as serverDialogs also does for
        // its form dialog.
        f.actions.formWindow = f.page.get();
        f.start(tessaly::companyDialog(*f.workspace, f.actions));
        QDialog* form = f.shownDialog(QStringLiteral("formDialog"));
        saveShot(f.page.get(), QStringLiteral("company-dialog"));
        QTest::keyClick(form, Qt::Key_Escape);
        // Waits until the fixture's done flag is set, so the test ends only after the flow has
        // returned.
        EVENTUALLY_VERIFY(f.done);
    }

    void printerDialogs()
    {
        SettingsFixture f;
        // One printer on the fake platform gives the first dialog a printer to show; the list is
        // cleared later for the no-printer shot.
        f.folder.platform().printing.printers << PrinterInfo{QStringLiteral("EPSON TM-T82"), true};
        f.edit([](WorkspaceData& data) {
            data.printerSetup =
                PrinterSettings{QStringLiteral("EPSON TM-T82"), QStringLiteral("EPSON TM-T82"), 140, true, true, 2};
        });
        f.start(printerDialog(*f.workspace, f.actions, f.page.get()));
        QDialog* dialog = f.shownDialog(QStringLiteral("printerDialog"));
        saveShot(f.page.get(), QStringLiteral("printer-dialog-140"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        EVENTUALLY_VERIFY(f.done);

        f.folder.platform().printing.printers.clear();
        english();
        f.start(printerDialog(*f.workspace, f.actions, f.page.get()));
        dialog = f.shownDialog(QStringLiteral("printerDialog"));
        saveShot(f.page.get(), QStringLiteral("printer-dialog-none-en"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        EVENTUALLY_VERIFY(f.done);
    }

    void serverDialogs()
    {
        // Uses the admin role and the same second argument SupportRun passes as onServer.
        SettingsFixture f(QStringLiteral("admin"), true);
        f.actions.formWindow = f.page.get();
        f.start(changeServerAddress(*f.workspace, f.actions, f.page.get()));
        QDialog* form = f.shownDialog(QStringLiteral("formDialog"));
        saveShot(f.page.get(), QStringLiteral("server-dialog"));
        // The field is found in two steps: the named container, then the first line edit inside
        // it.
        auto* field = form->findChild<QWidget*>(QStringLiteral("serverAddressField"))->findChild<QLineEdit*>();
        field->setText(QStringLiteral("https://cloud.tokomaju.id/pos"));
        // Saving leads to a confirmation dialog, and Escape there is what ends the flow.
        form->findChild<QPushButton*>(QStringLiteral("formSave"))->click();
        QDialog* confirmation = f.shownDialog(QStringLiteral("serverChangeConfirmation"));
        saveShot(f.page.get(), QStringLiteral("server-confirmation"));
        QTest::keyClick(confirmation, Qt::Key_Escape);
        EVENTUALLY_VERIFY(f.done);

        // Diagnostics opens from a page button, not through start, so there is no done flag to
        // wait for after Escape.
        f.button(QStringLiteral("diagnosticsDialogButton"))->click();
        QDialog* diagnostics = f.shownDialog(QStringLiteral("connectionDiagnostics"));
        saveShot(f.page.get(), QStringLiteral("diagnostics-dialog"));
        QTest::keyClick(diagnostics, Qt::Key_Escape);
    }
};

TESSALY_TEST(SettingsScreenshotsTest)

}  // namespace tessaly

#include "settings_screenshots_test.moc"
