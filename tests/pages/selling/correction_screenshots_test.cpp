#include "corrections_fixture.h"

#include "core/app_locale.h"
#include "data/database/shift_store.h"
#include "pages/selling/cash_shifts.h"
#include "pages/selling/provider_refunds.h"
#include "pages/selling/sale_return.h"
#include "pages/selling/selling_dialog.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

namespace {

const QString kSale = QStringLiteral("SALE-0001");

SellingDialog* shown(CorrectionsFixture& f, const QString& name)
{
    SellingDialog* dialog = f.find<SellingDialog>(name);
    while (!dialog || !dialog->isVisible()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        dialog = f.find<SellingDialog>(name);
    }
    return dialog;
}

// The window with the dialog drawn over its centre.
void shoot(CorrectionsFixture& f, const QString& dialogName, const QString& name)
{
    SellingDialog* dialog = shown(f, dialogName);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture = f.window.grab();
    const QPixmap drawn = dialog->grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    painter.drawPixmap((picture.width() - drawn.width()) / 2, (picture.height() - drawn.height()) / 2, drawn);
    painter.end();
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    picture.save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

void press(CorrectionsFixture& f, const QString& dialog, const char* button)
{
    f.find<SellingDialog>(dialog)->findChild<QPushButton*>(QLatin1String(button))->click();
}

void typeQuantity(CorrectionsFixture& f, int line, const QString& text)
{
    auto* field = f.find<SellingDialog>(QStringLiteral("returnDialog"))
                      ->findChildren<FormField*>(QStringLiteral("returnQuantity"))
                      .at(line)
                      ->findChild<QLineEdit*>();
    field->selectAll();
    QTest::keyClicks(field, text);
}

}  // namespace

class CorrectionScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
    }

    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theDialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << QStringLiteral("id");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void theDialogs()
    {
        QFETCH(QString, language);
        CorrectionsFixture f(QStringLiteral("admin"));
        AppLocale::instance().setLanguageCode(language);
        f.window.show();

        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        f.sql(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES (?, 'P-2', "
                             "1.5, 10000)"),
              {kSale});
        auto returning = saleReturnDialog(f.context(), f.historyRow(kSale));
        shown(f, QStringLiteral("returnDialog"));
        typeQuantity(f, 0, QStringLiteral("1"));
        typeQuantity(f, 1, QStringLiteral("1"));
        press(f, QStringLiteral("returnDialog"), "returnRecord");
        shoot(f, QStringLiteral("returnDialog"), QStringLiteral("return-error-") + language);
        typeQuantity(f, 0, QStringLiteral("0"));
        typeQuantity(f, 1, QStringLiteral("1,5"));
        shoot(f, QStringLiteral("returnDialog"), QStringLiteral("return-refund-") + language);
        press(f, QStringLiteral("returnDialog"), "returnCancel");
        awaitTask(std::move(returning));

        f.server.script("GET", QStringLiteral("/api/v1/sync/sales/returns/pending"),
                        FakeAnswer::json(200, R"([{"id":"RET-1","refund_method":"QRIS","refund_amount":9000},
                                                  {"id":"RET-2","refund_method":"KARTU","refund_amount":125000}])"));
        auto refunds = pendingProviderRefundsDialog(f.context());
        shoot(f, QStringLiteral("pendingRefundsDialog"), QStringLiteral("pending-refunds-") + language);
        press(f, QStringLiteral("pendingRefundsDialog"), "pendingRefundsClose");
        awaitTask(std::move(refunds));

        auto opening = shiftDialog(f.context());
        shoot(f, QStringLiteral("shiftDialog"), QStringLiteral("shift-open-") + language);
        press(f, QStringLiteral("shiftDialog"), "shiftCancel");
        awaitTask(std::move(opening));

        awaitTask(ShiftStore(f.database).openShift(QStringLiteral("BRANCH-001"), QStringLiteral("USR-001"), 500000));
        auto closing = shiftDialog(f.context());
        shoot(f, QStringLiteral("shiftDialog"), QStringLiteral("shift-close-") + language);
        press(f, QStringLiteral("shiftDialog"), "shiftCancel");
        awaitTask(std::move(closing));

        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"), FakeAnswer::reply(400));
        auto history = showShiftHistory(f.context());
        shoot(f, QStringLiteral("shiftHistoryDialog"), QStringLiteral("shift-history-") + language);
        press(f, QStringLiteral("shiftHistoryDialog"), "shiftHistoryClose");
        awaitTask(std::move(history));
    }
};

TESSALY_TEST(CorrectionScreenshotsTest)

}  // namespace tessaly

#include "correction_screenshots_test.moc"
