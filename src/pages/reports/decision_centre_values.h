#pragma once

#include "core/json.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

// The Indonesian label of a scorecard figure; a key it does not know with each "_" made a blank.
QString decisionLabel(const QString& key);
// The icon (by its name in the icon set) of a scorecard figure; "insights" for keys it does not know.
QString decisionIcon(const QString& key);
// A figure as the page shows it: "12.50%" for rates, margins and growth, rupiah for amounts, else the number
// (two decimals unless whole). A value holding no number shows as its text, null as "-".
QString decisionValue(const QString& key, const Json& value);

// The page a recommended action leads to, with the label of its button.
struct DecisionActionTarget {
    int page = 0;
    QString label;

    friend bool operator==(const DecisionActionTarget&, const DecisionActionTarget&) = default;
};
// Chosen by the words the action's title contains; nothing when the role may not open that page.
std::optional<DecisionActionTarget> decisionActionTarget(const QString& title,
                                                         const std::function<bool(int)>& canAccessPage);

// The chip of an action's severity (compared exactly, in upper case): "Kritis", "Tinggi", "Sedang", "Rendah", else
// "Info".
QString decisionSeverityLabel(const QString& severity);
// The flag's colour: red for CRITICAL, orange for HIGH, blue for every other severity.
QColor decisionSeverityColour(const QString& severity);

// "Cabang <name>", or the name alone when it already begins with the word "Cabang" ("Cabang Utama").
QString decisionBranchText(const QString& name);

// A chart row's value: the number under the key, else its text read as a decimal, else 0.
double decisionChartValue(const Json& row, const char* key);

}  // namespace tessaly
