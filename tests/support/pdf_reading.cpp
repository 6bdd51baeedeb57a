/*
 * Reads a PDF held in memory back through poppler's command-line tools, so tests can check its
 * text, pages, fonts, images and QR codes. Every query goes through run, which writes the bytes to
 * a fresh temporary file, puts that file's path in place of the {pdf} placeholder in the arguments
 * and returns the tool's standard output. The public methods then parse that output. Nothing is
 * shared between calls but the PDF bytes, so each call starts its own process and calls can come
 * in any order.
 */
#include "support/pdf_reading.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace tessaly::testing {

PdfReading::PdfReading(const QByteArray& pdf) : m_pdf(pdf) {}

QString PdfReading::text(int firstPage, int lastPage) const
{
    QStringList arguments{QStringLiteral("-layout")};
    // A page of 0 or less leaves that end of the range open, so text() with no arguments reads
    // every page.
    if (firstPage > 0)
        arguments << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        arguments << QStringLiteral("-l") << QString::number(lastPage);
    // The trailing "-" makes pdftotext write to standard output, which run returns.
    return run(QStringLiteral("pdftotext"), arguments << QStringLiteral("{pdf}") << QStringLiteral("-")).simplified();
}

int PdfReading::pageCount() const
{
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("{pdf}")});
    // With no "Pages:" line the capture is empty, and an empty string converts to 0.
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}

QSizeF PdfReading::pageSize(int page) const
{
    const QString info =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                        QString::number(page), QStringLiteral("{pdf}")});
    // The page number is put into the pattern, so only that page's size line matches; with no
    // match both sides read as 0.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+) pts").arg(page)).match(info);
    return QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
}

bool PdfReading::hasPageSize(QSizeF millimetres, int page) const
{
    const QSizeF points = pageSize(page);
    // There are 72 points and 25.4 mm to the inch: 210 x 297 mm gives about 595.3 x 841.9 points,
    // so a page written as 595 x 842 passes within the half-point tolerance.
    const QSizeF expected = millimetres * 72 / 25.4;
    return qAbs(points.width() - expected.width()) <= 0.5 && qAbs(points.height() - expected.height()) <= 0.5;
}

QStringList PdfReading::fonts() const
{
    // Below two header lines: name, type, encoding, then the emb, sub, uni flags and the object number.
    QStringList fonts;
    const QStringList lines = run(QStringLiteral("pdffonts"), {QStringLiteral("{pdf}")}).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        // The emb flag is counted from the end, where the columns after it are fixed, because the
        // type can take more than one word. section(-1) drops a subset prefix ending in "+" from
        // the name.
        if (columns.size() >= 6)
            fonts << columns.first().section(QLatin1Char('+'), -1) + QLatin1Char(' ') + columns.at(columns.size() - 5);
    }
    return fonts;
}

int PdfReading::imageCount() const
{
    const QStringList lines =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral("{pdf}")}).split(QLatin1Char('\n'));
    int images = 0;
    // mid(2) skips the header and its rule line; blank lines, such as the one after the last
    // newline, are not counted.
    for (const QString& line : lines.mid(2)) {
        // Soft masks are listed as images of their own.
        if (!line.trimmed().isEmpty() && !line.contains(QLatin1String(" smask ")))
            ++images;
    }
    return images;
}

QStringList PdfReading::qrCodes(int page) const
{
    QTemporaryDir folder;
    const QString prefix = folder.filePath(QStringLiteral("page"));
    // Renders only the chosen page (-f with -singlefile) to prefix.png at 300 dpi; the folder
    // lives until this method returns, so zbarimg can still read the file.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-singlefile"),
         QStringLiteral("-f"), QString::number(page), QStringLiteral("{pdf}"), prefix});
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), prefix + ".png"});
    // --raw prints each decoded text on its own line. Output with no code in it, or a zbarimg that
    // fails, gives an empty list.
    zbar.waitForFinished(60000);
    QStringList codes;
    for (const QString& line : QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            codes << line;
    }
    return codes;
}

QString PdfReading::run(const QString& program, QStringList arguments) const
{
    // The folder, and the PDF written into it, is removed when this call returns, after the tool
    // has finished with it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pdf) != m_pdf.size())
        qFatal("cannot write the PDF to read back");
    file.close();
    arguments.replaceInStrings(QStringLiteral("{pdf}"), path);
    QProcess process;
    process.start(program, arguments);
    // A timeout or a failing exit only warns: the caller gets whatever output there was, and its
    // own check fails rather than the run stopping.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool appearInOrder(const QString& text, const QStringList& parts)
{
    qsizetype from = 0;
    for (const QString& part : parts) {
        const qsizetype at = text.indexOf(part, from);
        if (at < 0) {
            qWarning("\"%s\" is missing or out of order", qPrintable(part));
            return false;
        }
        // The next search starts after this match, so a part listed twice must occur twice. In "a
        // b a", the parts "a", "a" are found at 0 and then at 4.
        from = at + part.size();
    }
    return true;
}

}  // namespace tessaly::testing
