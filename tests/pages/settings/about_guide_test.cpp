/*
 * Tests the about page and the guide dialog in Indonesian. The cases cover the margins on either
 * side of the 600-pixel width, and the version and status labels following workspace data and a
 * language switch. They also check that the support buttons open their links and that a refused
 * link leaves the guide open. Every test uses a SupportRun for the "kasir" role with false as its
 * second argument.
 */
#include "support_services_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/about_page.h"
#include "pages/settings/guide_dialog.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

class AboutGuideTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reset before every test because one of them switches to English.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theMarginsNarrowBelow600_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("card");
        // The rows bracket the breakpoint: at 599 wide the margins are 12 and 16, and at 600 they
        // are 24 and 28.
        QTest::newRow("599") << 599 << 12 << 16;
        QTest::newRow("600") << 600 << 24 << 28;
    }

    void theMarginsNarrowBelow600()
    {
        QFETCH(int, width);
        QFETCH(int, list);
        QFETCH(int, card);
        SupportRun run(QStringLiteral("kasir"), false);
        AboutPage page(*run.f.workspace, run.f.actions);
        page.resize(width, 700);
        page.show();
        QCOMPARE(page.listMargin(), list);
        QCOMPARE(page.cardMargin(), card);
    }

    void theVersionAndStatusFollowTheWorkspace()
    {
        SupportRun run(QStringLiteral("kasir"), false);
        AboutPage page(*run.f.workspace, run.f.actions);
        const auto text = [&page](const char* name) { return page.findChild<QLabel*>(QLatin1String(name))->text(); };
        // Before any data arrives, the version shows the loading text and the status shows the
        // needs-connection text.
        QCOMPARE(text("aboutVersion"), QStringLiteral("Memuat…"));
        QCOMPARE(text("aboutStatus"), QStringLiteral("Perlu koneksi"));
        // The labels are read again right after the edit, so the page must update from the data
        // change without further events.
        run.f.edit([](WorkspaceData& data) {
            data.versionLabel = QStringLiteral("2.4.0+41");
            data.serverReachable = true;
        });
        QCOMPARE(text("aboutVersion"), QStringLiteral("2.4.0+41"));
        QCOMPARE(text("aboutStatus"), QStringLiteral("Terhubung"));
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        // LanguageChange events are posted, so they are flushed here for the page to retranslate
        // before the status label is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(text("aboutStatus"), QStringLiteral("Connected"));
    }

    void theSupportRowsOpenTheirLinks()
    {
        SupportRun run(QStringLiteral("kasir"), false);
        AboutPage page(*run.f.workspace, run.f.actions);
        page.resize(800, 700);
        page.show();
        page.findChild<QPushButton*>(QStringLiteral("aboutWhatsApp"))->click();
        page.findChild<QPushButton*>(QStringLiteral("aboutEmail"))->click();
        // The launches may finish later, hence the wait. The opened list keeps click order:
        // WhatsApp first, then mail.
        EVENTUALLY_COMPARE(run.platform().urlLauncher.opened.size(), 2);
        QCOMPARE(run.platform().urlLauncher.opened.at(0).host(), QStringLiteral("wa.me"));
        QCOMPARE(run.platform().urlLauncher.opened.at(1).scheme(), QStringLiteral("mailto"));
    }

    void aRefusedGuideLinkLeavesTheDialogOpen()
    {
        SupportRun run(QStringLiteral("kasir"), false);
        run.platform().urlLauncher.accept = false;
        run.f.start(showGuideAndLegal(run.context()));
        QDialog* dialog = run.f.shownDialog(QStringLiteral("guideDialog"));
        run.click(QStringLiteral("guideDialog"), QStringLiteral("guidePrivacyPolicy"));
        EVENTUALLY_COMPARE(run.platform().urlLauncher.refused.size(), 1);
        // The snack bar may sit on the dialog or on the page's window, so either is accepted.
        EVENTUALLY_VERIFY(dialog->findChild<QWidget*>(QStringLiteral("snackBar")) ||
                          run.f.page->window()->findChild<QWidget*>(QStringLiteral("snackBar")));
        QVERIFY(dialog->isVisible());
        // The flow only finishes once the guide is closed.
        QVERIFY(!run.f.done);
        run.click(QStringLiteral("guideDialog"), QStringLiteral("guideClose"));
        EVENTUALLY_VERIFY(run.f.done);
    }
};

TESSALY_TEST(AboutGuideTest)

}  // namespace tessaly

#include "about_guide_test.moc"
