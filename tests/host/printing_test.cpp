/*
 * Tests PDF printing at two levels. PdfPrintJob prints onto a QPrinter set to write a PDF file,
 * and QtPrinting offers the task-returning printPdf and printWithDialog. Documents are generated
 * in memory with QPdfWriter at 72 dpi, so painter units are points. Printed output is read back
 * with QPdfDocument to count pages, measure page sizes, sample rendered pixels or extract text.
 * Dialog tests arm a polling timer before awaiting the task, because the dialog opens inside the
 * awaited call and can only be answered from the event loop.
 */
#include "host/pdf_print_job.h"
#include "host/qt_printing.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfSelection>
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
    // At 72 dpi one painter unit is one PDF point, so the rectangles below are in points.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer starts on a page, so newPage is needed only from the second page on.
        if (page > 0)
            writer.newPage();
        // The bar covers 20 to 60 points down and 20 to 200 across, inside a page about 227 points
        // wide.
        painter.fillRect(QRectF(20, 20, 180, 40), Qt::black);
    }
    painter.end();
    return bytes;
}

QPdfDocument::Status loadFile(QPdfDocument& document, const QString& path)
{
    document.load(path);
    // Returns the status so callers can compare it directly in QCOMPARE.
    return document.status();
}

// A document of one page of the given size in millimetres, with a line of text on it.
QByteArray textPdf(QSizeF millimetres, const QString& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(millimetres, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.drawText(QPointF(10, 30), text);
    painter.end();
    return bytes;
}

// Answers the first print dialog that shows: cancels it, or prints to the given PDF file.
void answerPrintDialogWhenShown(const QString& pdfFile = QString())
{
    // Heap-allocated so it outlives this function. It deletes itself once it has answered a
    // dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, pdfFile] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Only a visible print dialog is answered, so one still being set up is left for a
            // later tick.
            if (auto* dialog = qobject_cast<QPrintDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                if (pdfFile.isEmpty()) {
                    dialog->reject();
                } else {
                    // The dialog's line edit named "filename" takes the output path, and accepting
                    // then prints into that file.
                    dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdfFile);
                    dialog->accept();
                }
                poll->deleteLater();
                return;
            }
        }
    });
    // Polls every 10 ms.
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
        // From and to of 0 means no range was set, so all three pages print.
        QTest::newRow("one copy") << 1 << 0 << 0 << 3;
        // The PDF output makes no copies itself, so two copies must come out as the three pages
        // rendered twice: 2 × 3 = 6.
        QTest::newRow("two copies on a printer that cannot copy") << 2 << 0 << 0 << 6;
        // Pages 2 to 3 inclusive are two pages.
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
        // 80 mm / 25.4 × 72 ≈ 226.8 points, and 200 mm gives about 566.9. The 1.5 point margin
        // allows for rounding.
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
        // A printer name that does not exist is refused.
        QVERIFY(!testing::awaitTask(
            printing.printPdf(receipt, QStringLiteral("Tidak Ada Printer Ini"), 1, QStringLiteral("struk"))));
        // An empty printer name is refused.
        QVERIFY(!testing::awaitTask(printing.printPdf(receipt, QString(), 1, QStringLiteral("struk"))));
        // No answerer is armed here, so bytes that are not a PDF must be refused without waiting
        // on a dialog.
        QVERIFY(!testing::awaitTask(printing.printWithDialog(QByteArray("not a pdf"), QStringLiteral("struk"))));

        // Starts like a PDF but cannot be parsed, so isReadable is false and print must return
        // false.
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
        // With no file name given, the answerer cancels the dialog, and the task reports false.
        answerPrintDialogWhenShown();
        QVERIFY(!testing::awaitTask(printing.printWithDialog(receiptPdf(2), QStringLiteral("struk"))));
    }

    void aPdfFromTheDialogIsTheDocumentOnItsOwnPaper_data()
    {
        QTest::addColumn<QSizeF>("millimetres");
        QTest::newRow("80 mm roll") << QSizeF(80, 200);
        // Width greater than height, so this row also checks that the orientation is kept.
        QTest::newRow("landscape order") << QSizeF(297, 210);
    }
    void aPdfFromTheDialogIsTheDocumentOnItsOwnPaper()
    {
        QFETCH(QSizeF, millimetres);
        QTemporaryDir folder;
        const QString output = folder.filePath(QStringLiteral("dicetak.pdf"));
        QtPrinting printing;
        answerPrintDialogWhenShown(output);
        QVERIFY(testing::awaitTask(printing.printWithDialog(textPdf(millimetres, QStringLiteral("PO-0001 Kopi Bubuk")),
                                                            QStringLiteral("PO"))));

        QPdfDocument printed;
        QCOMPARE(loadFile(printed, output), QPdfDocument::Status::Ready);
        const QSizeF points = printed.pagePointSize(0);
        QVERIFY2(qAbs(points.width() - millimetres.width() / 25.4 * 72) < 1.5,
                 qPrintable(QString::number(points.width())));
        // 297 mm ≈ 841.9 points, and 210 mm ≈ 595.3.
        QVERIFY(qAbs(points.height() - millimetres.height() / 25.4 * 72) < 1.5);
        // The line can be extracted, so the document reaches the output as text and not as a
        // picture of it.
        QCOMPARE(printed.getAllText(0).text().trimmed(), QStringLiteral("PO-0001 Kopi Bubuk"));
    }
};

TESSALY_TEST(PrintingTest)
#include "printing_test.moc"
