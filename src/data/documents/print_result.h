#pragma once

#include <QString>

namespace tessaly {

// The answer of every print call: printing never throws.
struct PrintResult {
    bool ok = false;
    QString error;    // the failure's text; empty when ok
    QString printer;  // the printer used, or "Dialog cetak" for the system print dialog; empty when not ok

    static PrintResult printedOn(QString printer) { return {true, {}, std::move(printer)}; }
    static PrintResult failed(QString error) { return {false, std::move(error), {}}; }
};

}  // namespace tessaly
