#pragma once

#include <QString>

namespace tessaly {

// The receipt printer set-up, kept as six settings rows (printer_url, printer_name, paper_width,
// invoice_landscape, auto_print, print_copies). The defaults are what an installation without them uses.
struct PrinterSettings {
    // A printer of the system's printing service; empty: the system print dialog is used.
    QString printerUrl;
    QString printerName;
    // 58 or 80 for a roll, 140 for the 14 x 21.5 cm invoice sheet (the only one that may be landscape).
    int paperWidth = 80;
    bool invoiceLandscape = false;
    bool autoPrint = false;
    int printCopies = 1;

    friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

}  // namespace tessaly
