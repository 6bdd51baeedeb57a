/*
 * Builds a column of four payment rows with `paymentRow` and checks their layout: every amount
 * label is right-aligned, all amounts end at the same x, and the font's digits all have the
 * advance of '1'. It also checks that each row has the expected margins and spacing, and that the
 * strong row's label is larger and heavier than the first row's. The finished column is saved as a
 * screenshot.
 */
#include "pages/selling/payment_row.h"
#include "data/documents/receipt_service.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace tessaly;

class PaymentRowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void amountsLineUpOnTheRightInFiguresOfEqualWidth()
    {
        // The theme is applied before any row exists, so the fonts read back below are the ones
        // the theme gives the labels.
        theme::applyTheme();
        QWidget column;
        column.setObjectName(QStringLiteral("posApp"));
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(16, 8, 16, 8);
        // The rows mix a positive amount, a negative one and a strong total. Each goes through
        // `ReceiptService::money`, so the formatted strings differ in length and the shared right
        // edge is a real test.
        const QList<std::tuple<QString, qint64, bool>> rows{{"Subtotal", 1250000, false},
                                                            {"Diskon", -11000, false},
                                                            {"PPN 11%", 136290, false},
                                                            {"Total", 1375290, true}};
        QList<QWidget*> made;
        for (const auto& [label, amount, strong] : rows) {
            made.append(paymentRow(label, ReceiptService::money(amount), strong));
            layout->addWidget(made.last());
        }
        column.resize(360, 200);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));

        QList<int> rightEdges;
        for (QWidget* row : made) {
            auto* amount = row->findChild<QLabel*>(QStringLiteral("paymentRowAmount"));
            QVERIFY(amount->alignment() & Qt::AlignRight);
            // Each amount's top-right corner is mapped into the column's coordinates, so rows at
            // different heights can be compared by x alone.
            rightEdges.append(amount->mapTo(&column, amount->rect().topRight()).x());
            const QFontMetrics metrics(amount->font());
            // Every digit is compared with '1', the figure most often narrower in proportional
            // fonts; passing means the amounts use equal-width figures.
            for (QChar digit : QStringLiteral("023456789"))
                QCOMPARE(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('1')));
            QCOMPARE(row->layout()->contentsMargins(), QMargins(0, 4, 0, 4));
            QCOMPARE(row->layout()->spacing(), 12);
        }
        // A set of the four right edges holds a single value only when all four match.
        QCOMPARE(QSet<int>(rightEdges.begin(), rightEdges.end()).size(), 1);

        const QFont plain = made.first()->findChild<QLabel*>(QStringLiteral("paymentRowLabel"))->font();
        const QFont strong = made.last()->findChild<QLabel*>(QStringLiteral("paymentRowLabel"))->font();
        QVERIFY(strong.pixelSize() > plain.pixelSize());
        QVERIFY(strong.weight() > plain.weight());

        // The screenshot lands beside the test binary. `mkpath` returns success when the folder
        // already exists, so repeated runs overwrite the same file.
        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath(QStringLiteral("screenshots"));
        column.grab().save(folder.filePath(QStringLiteral("screenshots/payment-rows.png")));
    }
};

TESSALY_TEST(PaymentRowTest)
#include "payment_row_test.moc"
