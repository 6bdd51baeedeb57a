/*
 * Renders the financial management page and its shared pieces in each app language and writes PNG
 * pictures of them; the only checks are on visibility, window exposure and a non-empty banner.
 * Each case builds a FinancialFixture, puts it in a state (window size, a constructor argument,
 * server down, local sales and a credit purchase), opens the page, then calls shoot, which flushes
 * pending layout requests before capturing. The language is set on the AppLocale singleton before
 * the fixture is built, and cleanup resets it to "id" so the next case starts from the same
 * language. File names include the language code, so the id and en rows write separate files.
 */
#include "financial_fixture.h"

#include "core/app_locale.h"
#include "data/database/purchase_store.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Called for every save; mkpath also succeeds when the folder already exists, so no existence
// check is needed.
QString shotsFolder()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(path);
    return path;
}

void settle()
{
    // Handling one layout request can post more for nested widgets, so the flush runs a fixed six
    // passes. Only LayoutRequest events are delivered; other posted events stay queued.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The picture as <build>/screenshots/financial-<name>-<language>.png.
void save(const QPixmap& picture, const QString& name)
{
    // The language code is read from AppLocale when saving, so it must be set before the picture
    // is taken; for example, "1366" in English becomes financial-1366-en.png.
    picture.save(shotsFolder() + QStringLiteral("/financial-") + name + QLatin1Char('-') +
                 AppLocale::instance().languageCode() + QStringLiteral(".png"));
}

void shoot(FinancialFixture& f, const QString& name)
{
    // Flushing first makes the picture show the geometry after the latest resize or tab change,
    // not the previous one.
    settle();
    save(windowPicture(&f.window), name);
}

// Four metric cards and a heading with an action, in a panel of the given width.
QWidget* piecesAt(int width, const QString& languageCode)
{
    // The panel has no parent, so the caller owns it; pieces() holds it in a unique_ptr.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("piecesPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* action = new QPushButton(financeLabel(QStringLiteral("Pilih tanggal"), languageCode));
    column->addWidget(new FinanceHeading(financeLabel(QStringLiteral("Laba Rugi"), languageCode),
                                         QStringLiteral("Pusat · 2023-11-01 – 2023-11-15"), QStringLiteral("insights"),
                                         action));
    // The four values are a large amount, a null, a plain count and a negative amount, so one
    // picture shows each format; per the values test, the null money value reads "Belum tersedia"
    // and -1500 reads "-Rp1.500".
    column->addWidget(new FinanceMetricGrid(
        {new FinanceMetricCard(QStringLiteral("Pendapatan"), financeMetricValue(Json(125000000), true, languageCode),
                               QStringLiteral("payments")),
         new FinanceMetricCard(QStringLiteral("Laba kotor"), financeMetricValue(Json(), true, languageCode),
                               QStringLiteral("insights")),
         new FinanceMetricCard(QStringLiteral("Transaksi"), financeMetricValue(Json(4312), false, languageCode),
                               QStringLiteral("receipt_long")),
         new FinanceMetricCard(QStringLiteral("Biaya operasional"), financeMetricValue(Json(-1500), true, languageCode),
                               QStringLiteral("savings"))}));
    column->addWidget(new FinanceEmpty(QStringLiteral("Belum ada biaya pada periode ini.")));
    column->addStretch();
    // Only the width varies between calls; the stretch keeps the pieces at the top of the
    // 900-pixel height.
    panel->resize(width, 900);
    return panel;
}

}  // namespace

class FinancialScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }
    // cleanup runs after every test function and data row, so a row that switches to "en" cannot
    // leak into the next case.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void pages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << QStringLiteral("id");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void pages()
    {
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        {
            FinancialFixture f;
            f.open();
            // Captured at the size the fixture gives the window, before the resize below.
            shoot(f, QStringLiteral("1366"));
            f.window.resize(640, 768);
            settle();
            auto* button = f.page->findChild<QToolButton*>(QStringLiteral("financialSectionMenu"));
            // Checked with EVENTUALLY_VERIFY, not QVERIFY, because showing the button at the
            // narrower width goes through the event loop.
            EVENTUALLY_VERIFY(button->isVisible());
            QMenu* menu = button->menu();
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
            EVENTUALLY_VERIFY(menu->isVisible());
            settle();
            // A popup menu is its own top-level window and does not appear in the window picture,
            // so it is grabbed on its own and painted at its position mapped back into window
            // coordinates.
            QPixmap picture = windowPicture(&f.window);
            QPainter painter(&picture);
            painter.drawPixmap(f.window.mapFromGlobal(menu->pos()), menu->grab());
            // The painter is ended before saving so the pixmap is no longer being painted on.
            painter.end();
            save(picture, QStringLiteral("640-menu"));
            menu->hide();
        }
        {
            FinancialFixture f(QStringLiteral("kasir"));
            // The resize comes before open, so the page first lays out at 900×640.
            f.window.resize(900, 640);
            f.open();
            shoot(f, QStringLiteral("cashier"));
        }
        {
            FinancialFixture f;
            // Set before open so the page's first load already fails; the QVERIFY below checks
            // that a banner message appeared.
            f.serverDown();
            f.open();
            QVERIFY(!f.bannerText().isEmpty());
            shoot(f, QStringLiteral("banner"));
        }
    }

    // The owner's tabs with the server down: a few sales of this till and a purchase on credit.
    void ownerTabsOnLocalData()
    {
        FinancialFixture f;
        f.serverDown();
        // Amounts grow with the sale number; for example, sale 3 passes 75000, 6000 and 45000.
        for (int sale = 1; sale <= 4; ++sale)
            f.addSale(QStringLiteral("S-%1").arg(sale), kToday + QStringLiteral("T0%1:00:00").arg(sale + 7),
                      25'000 * sale, 2'000 * sale, 15'000 * sale);
        Purchase credit;
        credit.id = QStringLiteral("PUR-1");
        credit.supplierId = QStringLiteral("S-1");
        credit.branchId = QStringLiteral("BRANCH-001");
        credit.date = f.clock.now();
        // The total equals the single line's 10 × 23900, so the purchase and its line agree.
        credit.total = 239'000;
        credit.status = QStringLiteral("Tempo");
        const Row line{{QStringLiteral("product_id"), QStringLiteral("P-1")},
                       {QStringLiteral("quantity"), qint64(10)},
                       {QStringLiteral("unit_cost"), qint64(23'900)}};
        // awaitTask waits for the save to finish, so the purchase is stored before the page loads.
        awaitTask(f.database.purchasing().savePurchase(QStringLiteral("USR-001"), {line}, credit));
        f.open();
        // Tabs are chosen by index; each switch is followed by shoot, which settles the layout
        // before the capture.
        f.page->setCurrentTab(9);
        shoot(f, QStringLiteral("offline-control"));
        f.page->setCurrentTab(4);
        shoot(f, QStringLiteral("offline-payables"));
    }

    // Reuses the same language column and rows as pages.
    void pieces_data() { pages_data(); }

    void pieces()
    {
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        // The widths come in pairs one pixel apart; per the values test, 920 gives four columns,
        // 919 and 500 give two, and 499 gives one.
        for (const int width : {920, 919, 650, 649, 500, 499}) {
            std::unique_ptr<QWidget> panel(piecesAt(width, language));
            panel->show();
            // Waiting for exposure makes sure the panel has real geometry before grab paints it.
            QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
            settle();
            save(panel->grab(), QStringLiteral("pieces-%1").arg(width));
        }
    }
};

TESSALY_TEST(FinancialScreenshotsTest)
#include "financial_screenshots_test.moc"
