#pragma once

#include "core/json.h"
#include "domain/master_data.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessaly {

class ShellActions;
class Workspace;

// Page 11, the decision centre: one scrolling screen with the welcome and getting-started cards, the header with
// the period, branch, role and "Perbarui", the error or empty card, the scorecard, the sales-trend and
// payment-method charts, the recommended actions, inventory risks, best-selling products and branch performance
// of the workspace's insight map. It only reads; F5 runs the loader. The charts are kept while their rows stay
// the same.
class DecisionCentrePage final : public QWidget {
    Q_OBJECT

public:
    // The page shows at most this many risks, products and trend days, whatever the map holds.
    static constexpr int kMaxRisks = 25;
    static constexpr int kMaxProducts = 10;
    static constexpr int kMaxTrendDays = 14;
    // From this width the two charts stand side by side.
    static constexpr int kChartsSideBySide = 760;

    DecisionCentrePage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);

    QPushButton* refreshButton() const { return m_refresh; }
    // The chart section on show, or null.
    QWidget* chartSection() const { return m_charts; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    QScrollArea* m_scroll;
    QVBoxLayout* m_content;
    QWidget* m_top = nullptr;
    QWidget* m_charts = nullptr;
    QWidget* m_bottom = nullptr;
    QPushButton* m_refresh = nullptr;
    // The trend and payment rows the chart section was built from, as JSON text.
    std::optional<QString> m_chartRows;
    // What the lower section was built from: its lists of the map (as JSON text), the role that picks the actions'
    // targets, and the branches and products its rows name.
    struct BottomSource {
        QString listsText;
        QString role;
        QList<Branch> branches;
        QList<Product> products;
    };
    std::optional<BottomSource> m_bottomSource;
    bool m_stale = true;

    void refresh();
    void rebuild();
    QWidget* buildTop(const QString& branchLabel);
    QWidget* buildHeader(const QString& branchLabel);
    QWidget* buildCharts(const Json& insights);
    QWidget* buildBottom(const Json& insights);
    // Rebuilds the lower section unless what it was built from is unchanged.
    void refreshBottom(int position);
    void replaceSection(QWidget*& section, QWidget* replacement, int position);
};

}  // namespace tessaly
