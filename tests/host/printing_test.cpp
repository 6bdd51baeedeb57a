#include "host/pdf_print_job.h"
#include "host/qt_printing.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessaly;

namespace {

// A roll receipt of the given number of pages, 80 mm wide, each page with a black bar across its top.
QByteArray receiptPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(80, 200), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRectF(20, 20, 180, 40), Qt::black);
    }
    painter.end();
    return bytes;
}

QPdfDocument::Status loadFile(QPdfDocument& document, const QString& path)
{
    document.load(path);
    return document.status();
}

// Rejects the first print dialog that shows.
void rejectPrintDialogWhenShown()
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                dialog->reject();
                poll->deleteLater();
                return;
            }
        }
    });
    poll->start(10);
}

}  // namespace

class PrintingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rendersEveryPageOnWhiteForEachCopy_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("fromPage");
        QTest::addColumn<int>("toPage");
        QTest::addColumn<int>("expectedPages");
        QTest::newRow("one copy") << 1 << 0 << 0 << 3;
        QTest::newRow("two copies on a printer that cannot copy") << 2 << 0 << 0 << 6;
        QTest::newRow("a range chosen in the dialog") << 1 << 2 << 3 << 2;
    }
    void rendersEveryPageOnWhiteForEachCopy()
    {
        QFETCH(int, copies);
        QFETCH(int, fromPage);
        QFETCH(int, toPage);
        QFETCH(int, expectedPages);
        QTemporaryDir folder;
        const QString output = folder.filePath(QStringLiteral("printed.pdf"));

        PdfPrintJob job(receiptPdf(3));
        QVERIFY(job.isReadable());
        QCOMPARE(job.pageCount(), 3);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setCopyCount(copies);
        printer.setFromTo(fromPage, toPage);
        job.preparePrinter(printer);
        QVERIFY(job.print(printer));

        QPdfDocument printed;
        QCOMPARE(loadFile(printed, output), QPdfDocument::Status::Ready);
        QCOMPARE(printed.pageCount(), expectedPages);
        const QSizeF points = printed.pagePointSize(0);
        QVERIFY(qAbs(points.width() - 80 / 25.4 * 72) < 1.5);
        QVERIFY(qAbs(points.height() - 200 / 25.4 * 72) < 1.5);

        // Rendered without a background of its own, the printed page is still white where the receipt is blank.
        const QImage page = printed.render(0, points.toSize());
        QCOMPARE(page.pixelColor(100, 200), QColor(Qt::white));
        QVERIFY(qGray(page.pixel(100, 40)) < 64);
    }

    void refusesWhatCannotBePrinted()
    {
        QtPrinting printing;
        const QByteArray receipt = receiptPdf(1);
        QVERIFY(!testing::awaitTask(
            printing.printPdf(receipt, QStringLiteral("Tidak Ada Printer Ini"), 1, QStringLiteral("struk"))));
        QVERIFY(!testing::awaitTask(printing.printPdf(receipt, QString(), 1, QStringLiteral("struk"))));
        QVERIFY(!testing::awaitTask(printing.printWithDialog(QByteArray("not a pdf"), QStringLiteral("struk"))));

        PdfPrintJob unreadable(QByteArray("%PDF-1.4 broken"));
        QVERIFY(!unreadable.isReadable());
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QTemporaryDir().filePath(QStringLiteral("never.pdf")));
        QVERIFY(!unreadable.print(printer));
    }

    void cancelledDialogPrintsNothing()
    {
        QtPrinting printing;
        rejectPrintDialogWhenShown();
        QVERIFY(!testing::awaitTask(printing.printWithDialog(receiptPdf(2), QStringLiteral("struk"))));
    }
};

TESSALY_TEST(PrintingTest)
#include "printing_test.moc"
