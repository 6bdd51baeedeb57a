#pragma once

#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tessaly {

class FinancialManagementPage;

// What the owner's tabs and the ledger and tax tabs build their scrolling bodies from.

// Makes the tab one vertical scrolling column and returns that column.
QVBoxLayout* financeScrollColumn(QWidget* tab);
// A section heading of a tab (title style).
QLabel* financeSectionTitle(const QString& objectName);
// A wrapped line of text in the given theme role ("note", "muted"; none for plain text).
QLabel* financeTextLine(const QString& objectName, const char* role = nullptr);
// The button with the report period, "<start> – <end>", that opens the period picker.
QPushButton* financePeriodButton(FinancialManagementPage& page, const QString& objectName);
QString financePeriodText(const FinancialManagementPage& page);
// What one metric card shows.
struct MetricCardTexts {
    QString label;
    QString value;
    QString icon;

    friend bool operator==(const MetricCardTexts&, const MetricCardTexts&) = default;
};

// An empty widget that holds one metric grid, replaced by showMetricCards.
QWidget* financeMetricHolder(const QString& objectName);
// Puts a grid of these cards in the holder, unless it shows them already.
void showMetricCards(QWidget* holder, const QList<MetricCardTexts>& cards);

}  // namespace tessaly
