#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly {

// One line of a report printed on the 80 mm roll: a left-aligned text (wrapped when longer than the roll is wide),
// a divider across the roll, or empty space.
struct RollReportLine {
    enum class Kind { Text, Divider, Gap };
    Kind kind = Kind::Text;
    QString text;
    bool bold = false;
    // The text's size, or the gap's height, in points.
    double points = 10;

    static RollReportLine line(QString text, bool bold = false, double points = 10)
    {
        return {Kind::Text, std::move(text), bold, points};
    }
    static RollReportLine divider() { return {Kind::Divider, {}, false, 0}; }
    static RollReportLine gap(double points) { return {Kind::Gap, {}, false, points}; }
};

// The tallest page PDF readers open: 200 inches.
constexpr double kRollReportMaxPagePoints = 14400;

// The lines as a PDF 80 mm wide with 5 mm margins, in Roboto: one page exactly as tall as its content, or, when that
// page would be taller than the readers open, pages of the largest height that the lines continue over (a line is
// never split). Fails when the fonts cannot be read.
QByteArray buildRollReportPdf(const QList<RollReportLine>& lines);

}  // namespace tessaly
