/*
 * Takes pictures of the two book closing dialogs, the confirmation and the cash count, for each
 * language, window width and online state, so a person can look at them. Each data row sets the
 * language, opens a FinancialFixture, starts a daily closeBooks run and saves a picture at each
 * dialog. It then cancels the count so the run ends.
 */
#include "book_closing_support.h"
#include "financial_fixture.h"

#include "core/app_locale.h"
#include "pages/financial/financial_management_page.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "support/window_picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// <build>/screenshots/closing-<name>-<language>-<width>.png
void saveClosingShot(FinancialFixture& f, const QString& name)
{
    // Posted layout requests are flushed several times so that nested layouts settle before the
    // window is drawn.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath also succeeds when the folder already exists, so repeated runs write to the same file
    // names.
    QDir().mkpath(folder);
    windowPicture(&f.window).save(
        folder +
        QStringLiteral("/closing-%1-%2-%3.png").arg(name, AppLocale::instance().languageCode()).arg(f.window.width()));
}

}  // namespace

// Pictures of the closing dialogs for a person to look at; the assertions only check that they opened.
class BookClosingScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Puts the language back to id after each row, so later tests start from it.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theConfirmationAndTheCashCount_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("online");
        // Two languages, two widths and two states give 8 rows.
        for (const char* language : {"id", "en"}) {
            for (const int width : {1366, 640}) {
                for (const bool online : {true, false})
                    QTest::addRow("%s-%d-%s", language, width, online ? "online" : "offline")
                        << QString::fromLatin1(language) << width << online;
            }
        }
    }

    void theConfirmationAndTheCashCount()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, online);
        AppLocale::instance().setLanguageCode(language);
        FinancialFixture f;
        // Offline means the server is down and the health check answers 503.
        if (!online) {
            f.serverDown();
            f.server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::reply(503));
        }
        f.window.resize(width, 768);
        f.open();
        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = visibleDialog(f, QStringLiteral("closingConfirm"))));
        saveClosingShot(f, online ? QStringLiteral("confirm-online") : QStringLiteral("confirm-offline"));
        QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("closingConfirmConfirm")), Qt::LeftButton);
        QDialog* count = nullptr;
        EVENTUALLY_VERIFY((count = visibleDialog(f, QStringLiteral("cashCountDialog"))));
        // The amount is typed and pictured only online, so offline rows take just the confirmation
        // picture.
        if (online) {
            QTest::keyClicks(count->findChild<QLineEdit*>(QStringLiteral("cashCountField")),
                             QStringLiteral("1.250.000"));
            saveClosingShot(f, QStringLiteral("cash-count"));
        }
        // Rejecting the count cancels the run, which lets the ended flag turn true before the
        // fixture goes away.
        count->reject();
        EVENTUALLY_VERIFY(*ended);
    }
};

TESSALY_TEST(BookClosingScreenshotsTest)
#include "book_closing_screenshots_test.moc"
