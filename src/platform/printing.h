#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

struct PrinterInfo {
    QString name;
    bool isDefault = false;
};

// Printing of PDF documents. A result is true only when the job was handed to the printer: a cancelled dialog
// or a refused job is false.
class Printing {
public:
    virtual ~Printing() = default;
    virtual QCoro::Task<QList<PrinterInfo>> listPrinters() = 0;
    virtual QCoro::Task<bool> printPdf(QByteArray pdf, QString printerName, int copies, QString jobName) = 0;
    virtual QCoro::Task<bool> printWithDialog(QByteArray pdf, QString jobName) = 0;
};

}  // namespace tessaly
