/*
 * Builds the decision-centre screen from the workspace's insight map as three stacked sections: a
 * top, an optional chart section and a bottom, all in one scroll area's vertical layout. Each
 * Workspace::changed signal calls refresh, which only marks the page stale while it is hidden;
 * showEvent then rebuilds. rebuild always replaces the top. It keeps the charts while the JSON
 * text of their source lists is unchanged. refreshBottom keeps the lower section while its lists,
 * the role, and the shared branch and product lists stay the same. A language change clears both
 * cached keys, so everything is rebuilt.
 */
#include "pages/reports/decision_centre_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/json.h"
#include "core/timestamp.h"
#include "domain/json_reading.h"
#include "pages/master_data/product_list_rules.h"
#include "pages/reports/decision_centre_chart.h"
#include "pages/reports/decision_centre_sections.h"
#include "pages/reports/decision_centre_values.h"
#include "pages/reports/metric_card.h"
#include "ui/breakpoint_row.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/retire_widget.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The objects of the map's list under the key; a missing key or another kind of value is an empty list.
QList<Json> insightObjects(const Json& insights, const char* key)
{
    QList<Json> objects;
    const Json& list = jsonMember(insights, key);
    // Anything that is not an array, including a missing member, gives an empty list. Inside an
    // array, non-object elements are skipped, so [{}, 3, null] yields one object.
    if (!list.is_array())
        return objects;
    for (const Json& element : list) {
        if (element.is_object())
            objects.append(element);
    }
    return objects;
}

QLabel* insightHeading(const QString& text, const char* objectName)
{
    auto* heading = new QLabel(text);
    heading->setObjectName(QString::fromLatin1(objectName));
    theme::setRole(heading, "headline");
    return heading;
}

// The active branch's name, or the raw id when no listed branch has that id.
QString branchLabelOf(const WorkspaceData& data)
{
    for (const Branch& branch : data.branchList) {
        if (branch.id == data.activeBranchId)
            return branch.name;
    }
    return data.activeBranchId;
}

// The trend rows the chart shows: all of at most 14, else the last 14.
QList<Json> shownTrendRows(const Json& insights)
{
    // With 20 trend entries this keeps entries 6 through 19 (mid(6)); with 14 or fewer, all are
    // kept.
    const QList<Json> trend = insightObjects(insights, "salesTrend");
    return trend.size() <= DecisionCentrePage::kMaxTrendDays
               ? trend
               : trend.mid(trend.size() - DecisionCentrePage::kMaxTrendDays);
}

// Joins the raw salesTrend and paymentMethods members into one JSON array text. rebuild compares
// this text, so any change in either list rebuilds the charts, and an identical text keeps them.
QString chartRowsKey(const Json& insights)
{
    Json key = Json::array();
    key.push_back(jsonMember(insights, "salesTrend"));
    key.push_back(jsonMember(insights, "paymentMethods"));
    return toJsonText(key);
}

// Shared section layout with no margins and 12 px spacing; callers widen the spacing where they
// need to.
QVBoxLayout* sectionLayout(QWidget* section)
{
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

}  // namespace

DecisionCentrePage::DecisionCentrePage(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_actions(actions), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("decisionCentrePage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setObjectName(QStringLiteral("decisionScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    theme::setRole(content, "page");
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(20, 20, 20, 20);
    m_content->setSpacing(16);
    // Top and bottom start as empty placeholders so indexOf and replaceSection always find them.
    // Charts are inserted between them only when there is data.
    m_top = new QWidget;
    m_charts = nullptr;
    m_bottom = new QWidget;
    m_content->addWidget(m_top);
    m_content->addWidget(m_bottom);
    // The spacing and stretch stay after the sections, because sections are inserted by index
    // ahead of them.
    m_content->addSpacing(48);
    m_content->addStretch();
    m_scroll->setWidget(content);

    // The desktop's pull-down: F5 runs the loader.
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Fires only while focus is on this page or one of its children, so F5 elsewhere does not load
    // insights.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this,
            [this] { runAction(QStringLiteral("load decision insights"), m_workspace.loadDecisionInsights()); });
    // Every workspace change goes through refresh, which postpones work while the page is hidden.
    connect(&workspace, &Workspace::changed, this, &DecisionCentrePage::refresh);
}

void DecisionCentrePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up on changes that arrived while hidden. m_stale starts true, so the first show
    // builds the page.
    if (m_stale)
        rebuild();
}

void DecisionCentrePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Clearing both keys makes the next comparisons fail, so the charts and lower section are
        // rebuilt with the new language's texts.
        m_chartRows.reset();
        m_bottomSource.reset();
        refresh();
    }
}

void DecisionCentrePage::refresh()
{
    // A hidden page only records that it is out of date instead of rebuilding widgets nobody sees.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    rebuild();
}

void DecisionCentrePage::rebuild()
{
    m_stale = false;
    const WorkspaceData& data = m_workspace.data();
    const QString branchLabel = branchLabelOf(data);
    // The top always rebuilds at index 0. It reflects loading, error, role and header state that
    // the chart and bottom keys do not cover.
    replaceSection(m_top, buildTop(branchLabel), 0);

    const bool hasMap = data.decisionInsights.has_value();
    const QString rows = hasMap ? chartRowsKey(*data.decisionInsights) : QString();
    // Rebuilds when there is no map (dropping any old charts), when no key is stored yet, or when
    // the trend/payment text differs. Otherwise the existing chart widgets stay as they are.
    if (!hasMap || !m_chartRows || *m_chartRows != rows) {
        if (m_charts) {
            m_content->removeWidget(m_charts);
            retireWidget(m_charts);
        }
        m_charts = hasMap ? buildCharts(*data.decisionInsights) : nullptr;
        if (m_charts) {
            // The charts go directly after the top section.
            m_content->insertWidget(m_content->indexOf(m_top) + 1, m_charts);
            m_charts->show();
        }
        // A key is kept only while a map exists, so the next map always rebuilds the charts.
        m_chartRows = hasMap ? std::optional<QString>(rows) : std::nullopt;
    }
    // The bottom follows the top and, if present, the charts: index 2 with charts and 1 without,
    // with the top at 0.
    refreshBottom(m_content->indexOf(m_top) + (m_charts ? 2 : 1));
}

void DecisionCentrePage::refreshBottom(int position)
{
    const WorkspaceData& data = m_workspace.data();
    // Without a map the lower section becomes an empty widget and its key is dropped, so the next
    // map rebuilds it.
    if (!data.decisionInsights) {
        m_bottomSource.reset();
        replaceSection(m_bottom, new QWidget, position);
        return;
    }
    Json lists = Json::array();
    for (const char* key : {"recommendedActions", "inventoryRisks", "topProducts", "branchPerformance"})
        lists.push_back(jsonMember(*data.decisionInsights, key));
    QString listsText = toJsonText(lists);
    const QString role = m_workspace.activeRole();
    // isSharedWith checks whether the QLists share data, not whether their contents are equal. A
    // new list from the workspace forces a rebuild even if it is equal; an untouched list is
    // recognised cheaply.
    if (m_bottomSource && m_bottomSource->listsText == listsText && m_bottomSource->role == role &&
        m_bottomSource->branches.isSharedWith(data.branchList) &&
        m_bottomSource->products.isSharedWith(data.productList))
        return;
    replaceSection(m_bottom, buildBottom(*data.decisionInsights), position);
    // The stored branch and product lists share data with the workspace's lists, which is what the
    // next isSharedWith check depends on.
    m_bottomSource = BottomSource{std::move(listsText), role, data.branchList, data.productList};
}

// Takes the old widget out of the layout and hands it to retireWidget, then inserts the
// replacement at the given index. The member passed by reference is updated to point at the new
// widget.
void DecisionCentrePage::replaceSection(QWidget*& section, QWidget* replacement, int position)
{
    if (section) {
        m_content->removeWidget(section);
        retireWidget(section);
    }
    section = replacement;
    m_content->insertWidget(position, section);
    // Shown explicitly because it joins a parent that may already be visible.
    section->show();
}

QWidget* DecisionCentrePage::buildTop(const QString& branchLabel)
{
    const WorkspaceData& data = m_workspace.data();
    auto* top = new QWidget;
    QVBoxLayout* layout = sectionLayout(top);
    layout->setSpacing(16);
    layout->addWidget(decisionWelcomeCard(m_workspace, m_actions, branchLabel));
    // The getting-started card appears only when branches exist but no products do.
    if (data.productList.isEmpty() && !data.branchList.isEmpty())
        layout->addWidget(decisionGettingStartedCard(m_workspace, m_actions));
    layout->addWidget(buildHeader(branchLabel));

    if (!data.decisionError.isEmpty()) {
        auto* error = new QLabel(data.decisionError + QStringLiteral("\nTarik ke bawah untuk mencoba kembali."));
        error->setObjectName(QStringLiteral("decisionError"));
        error->setWordWrap(true);
        error->setStyleSheet(
            QStringLiteral("QLabel { background: #F9DEDC; color: #410E0B; border-radius: 12px; "
                           "padding: 16px; }"));
        layout->addWidget(error);
    }
    // Only with no map, no load running and no error, so it never appears next to the error label
    // or during a load.
    if (!data.decisionInsights && !data.decisionLoading && data.decisionError.isEmpty()) {
        auto* empty = new QFrame;
        empty->setObjectName(QStringLiteral("decisionEmpty"));
        empty->setMaximumWidth(440);
        theme::setRole(empty, "card");
        QVBoxLayout* emptyLayout = sectionLayout(empty);
        emptyLayout->setContentsMargins(24, 24, 24, 24);
        emptyLayout->addWidget(iconLabel(QStringLiteral("bar_chart"), theme::kPrimary, 40), 0, Qt::AlignHCenter);
        auto* title = insightHeading(QStringLiteral("Ringkasan siap ditampilkan"), "decisionEmptyTitle");
        title->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(title);
        auto* line = new QLabel(
            QStringLiteral("Perbarui untuk melihat penjualan, persediaan, dan hal yang perlu diperhatikan."));
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignCenter);
        theme::setRole(line, "muted");
        emptyLayout->addWidget(line);
        auto* show = new QPushButton(iconNamed(QStringLiteral("refresh"), QColor(Qt::white)),
                                     QStringLiteral("Tampilkan ringkasan"));
        show->setObjectName(QStringLiteral("decisionShowSummary"));
        theme::setRole(show, "primary");
        connect(show, &QPushButton::clicked, this,
                [this] { runAction(QStringLiteral("load decision insights"), m_workspace.loadDecisionInsights()); });
        emptyLayout->addWidget(show, 0, Qt::AlignHCenter);
        layout->addWidget(empty, 0, Qt::AlignHCenter);
    }

    if (data.decisionInsights) {
        const Json& scorecard = jsonMember(*data.decisionInsights, "scorecard");
        // Each scorecard entry becomes one MetricCard in a wrapping flow. A missing, empty or
        // non-object scorecard adds nothing.
        if (scorecard.is_object() && !scorecard.empty()) {
            auto* cards = new QWidget;
            cards->setObjectName(QStringLiteral("decisionScorecard"));
            auto* flow = new FlowLayout(12, cards);
            flow->setContentsMargins(0, 0, 0, 0);
            for (auto entry = scorecard.begin(); entry != scorecard.end(); ++entry) {
                const QString key = fromStdString(entry.key());
                flow->addWidget(
                    new MetricCard(decisionLabel(key), decisionValue(key, entry.value()), decisionIcon(key)));
            }
            layout->addWidget(cards);
        }
    }
    return top;
}

QWidget* DecisionCentrePage::buildHeader(const QString& branchLabel)
{
    const WorkspaceData& data = m_workspace.data();
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("decisionHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("insights"), theme::kPrimary, 32), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(insightHeading(QStringLiteral("Analisis untuk Keputusan"), "decisionTitle"));

    QString line;
    // With a non-empty period object the line reads "start – end · branch · ROLE"; otherwise just
    // "branch · ROLE". The role is always upper-cased.
    if (data.decisionInsights) {
        const Json& period = jsonMember(*data.decisionInsights, "period");
        if (period.is_object() && !period.empty())
            line = jsonTextOrEmpty(jsonMember(period, "start")) + QStringLiteral(" – ") +
                   jsonTextOrEmpty(jsonMember(period, "end")) + QStringLiteral(" · ");
    }
    line += branchLabel + QStringLiteral(" · ") + m_workspace.activeRole().toUpper();
    auto* lineLabel = new QLabel(line);
    lineLabel->setObjectName(QStringLiteral("decisionPeriodLine"));
    lineLabel->setWordWrap(true);
    theme::setRole(lineLabel, "muted");
    texts->addWidget(lineLabel);

    if (data.decisionInsights) {
        const QString generatedAt = jsonTextOrEmpty(jsonMember(*data.decisionInsights, "generatedAt"));
        // The update stamp appears only when generatedAt parses as an ISO time.
        if (tryParseIso(generatedAt)) {
            auto* updated = new QLabel(QStringLiteral("Diperbarui ") + productDateLabel(generatedAt));
            updated->setObjectName(QStringLiteral("decisionUpdated"));
            theme::setRole(updated, "muted");
            texts->addWidget(updated);
        }
    }
    // The offline line takes priority over the central-data line. With neither offline mode nor a
    // map, no source line is shown.
    if (data.decisionOffline) {
        auto* offline = new QLabel(QStringLiteral("Mode offline · data hanya dari perangkat dan cabang ini"));
        offline->setObjectName(QStringLiteral("decisionSourceLine"));
        offline->setStyleSheet(QStringLiteral("font-weight: bold;"));
        offline->setWordWrap(true);
        texts->addWidget(offline);
    } else if (data.decisionInsights) {
        auto* central = new QLabel(QStringLiteral("Data pusat · sesuai periode dan cabang yang dipilih"));
        central->setObjectName(QStringLiteral("decisionSourceLine"));
        central->setWordWrap(true);
        theme::setRole(central, "muted");
        texts->addWidget(central);
    }
    row->addLayout(texts, 1);

    // A new button is made on every rebuild of the top and the old one goes with the old section,
    // so refreshButton() returns the current header's button.
    m_refresh = new QPushButton(tx(QStringLiteral("Perbarui"), QStringLiteral("Update")));
    m_refresh->setObjectName(QStringLiteral("decisionRefresh"));
    theme::setRole(m_refresh, "tonal");
    m_refresh->setMinimumHeight(theme::kButtonHeight);
    // While loading, the button shows an hourglass and is disabled, so it cannot start a second
    // load.
    m_refresh->setIcon(
        iconNamed(data.decisionLoading ? QStringLiteral("hourglass_top") : QStringLiteral("refresh"), theme::kPrimary));
    m_refresh->setEnabled(!data.decisionLoading);
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("load decision insights"), m_workspace.loadDecisionInsights()); });
    row->addWidget(m_refresh, 0, Qt::AlignTop);
    return header;
}

QWidget* DecisionCentrePage::buildCharts(const Json& insights)
{
    const QList<Json> trend = shownTrendRows(insights);
    const QList<Json> payments = insightObjects(insights, "paymentMethods");
    // With both lists empty there is no chart section, and rebuild leaves m_charts null.
    if (trend.isEmpty() && payments.isEmpty())
        return nullptr;
    // Counts the unclipped list, so the subtitle says whether the trend card shows the whole
    // period or only its last 14 days.
    const bool allTrend = insightObjects(insights, "salesTrend").size() <= kMaxTrendDays;
    auto* trendCard = new DecisionChartCard(
        QStringLiteral("Tren Penjualan"),
        allTrend ? QStringLiteral("Per hari dalam periode") : QStringLiteral("14 hari terakhir dari periode"), trend,
        "date", "revenue");
    trendCard->setObjectName(QStringLiteral("decisionTrendChart"));
    auto* paymentCard = new DecisionChartCard(QStringLiteral("Metode Pembayaran"),
                                              QStringLiteral("Jumlah yang diterima menurut metode"), payments,
                                              "payment_method", "total_amount");
    paymentCard->setObjectName(QStringLiteral("decisionPaymentChart"));
    auto* section = new BreakpointRow(kChartsSideBySide, {trendCard, paymentCard});
    section->setObjectName(QStringLiteral("decisionCharts"));
    return section;
}

QWidget* DecisionCentrePage::buildBottom(const Json& insights)
{
    auto* bottom = new QWidget;
    QVBoxLayout* layout = sectionLayout(bottom);
    layout->setSpacing(16);

    // With no recommended actions, a notice card takes their place, so this part always shows
    // something.
    const QList<Json> actions = insightObjects(insights, "recommendedActions");
    if (!actions.isEmpty()) {
        layout->addWidget(insightHeading(tx(QStringLiteral("Prioritas Tindakan"), QStringLiteral("Action Priorities")),
                                         "decisionActionsHeading"));
        for (const Json& action : actions)
            layout->addWidget(decisionActionCard(action, m_workspace, m_actions));
    } else {
        auto* none = new QFrame;
        none->setObjectName(QStringLiteral("decisionNoActions"));
        theme::setRole(none, "card");
        auto* row = new QHBoxLayout(none);
        row->setContentsMargins(16, 12, 16, 12);
        row->addWidget(iconLabel(QStringLiteral("task_alt"), theme::kHealthy, 24));
        auto* text = new QLabel(QStringLiteral(
            "Belum ada tindakan prioritas untuk periode ini. Pantau penjualan dan stok secara berkala."));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        layout->addWidget(none);
    }

    const QList<Json> risks = insightObjects(insights, "inventoryRisks");
    if (!risks.isEmpty()) {
        layout->addWidget(insightHeading(tx(QStringLiteral("Risiko Persediaan"), QStringLiteral("Inventory Risks")),
                                         "decisionRisksHeading"));
        // mid(0, n) returns the whole list when it is shorter than the cap.
        for (const Json& risk : risks.mid(0, kMaxRisks))
            layout->addWidget(decisionRiskRow(risk, m_workspace));
    }

    const QList<Json> products = insightObjects(insights, "topProducts");
    if (!products.isEmpty()) {
        layout->addWidget(insightHeading(tx(QStringLiteral("Produk Terlaris"), QStringLiteral("Best Selling Products")),
                                         "decisionProductsHeading"));
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("decisionProducts"));
        QVBoxLayout* rows = sectionLayout(card);
        rows->setSpacing(4);
        // Products are numbered from 1 in list order.
        int position = 0;
        for (const Json& product : products.mid(0, kMaxProducts))
            rows->addWidget(decisionProductRow(product, ++position, m_workspace));
        layout->addWidget(card);
    }

    const QList<Json> branches = insightObjects(insights, "branchPerformance");
    if (!branches.isEmpty()) {
        layout->addWidget(insightHeading(tx(QStringLiteral("Kinerja Cabang"), QStringLiteral("Branch Performance")),
                                         "decisionBranchesHeading"));
        // Branch rows have no cap.
        for (const Json& branch : branches)
            layout->addWidget(decisionBranchRow(branch, m_workspace));
    }
    return bottom;
}

}  // namespace tessaly

#include "moc_decision_centre_page.cpp"
