/*
 * Builds and runs the finance page: a tab bar or a section menu switches a stack of tab views,
 * with a progress bar and a retry banner above them, all driven by one FinancialPageState. Every
 * state edit goes through apply, which refreshes the progress bar and banner and then emits
 * stateChanged. The role, branch and start tab are read again on each showing and whenever the
 * workspace changes; a role change rebuilds every tab view, and a branch change reloads while the
 * page is shown. Loads started here go through startLoad, so their errors become notices.
 */
#include "pages/financial/financial_management_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "domain/report_period.h"
#include "pages/financial/cashier_closing_tab.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_record_tabs.h"
#include "pages/financial/financial_values.h"
#include "pages/reports/date_range_dialog.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace tessaly {

namespace {

// The window width from which the tabs show as a tab bar.
constexpr int kTabBarWidth = 1100;

// Indexed by tab number, so the order must match the views financialRecordTab builds for 0 to 9
// and the numbers used in kSectionGroups.
const char* const kFinanceTabTitles[FinancialManagementPage::kTabCount] = {
    "Ringkasan", "Kas", "Biaya", "Piutang", "Utang", "Buku Besar", "MDR Kartu", "Pajak", "Anggaran", "Kontrol",
};

const char* const kCashierTabTitle = "Tutup Buku";

struct SectionGroup {
    const char* header;
    QList<int> tabs;
};

// Groups the ten tabs by number for the menu shown in narrow windows; each tab from 0 to 9 appears
// exactly once, under a header that is shown as a disabled entry.
const SectionGroup kSectionGroups[] = {
    {"Ringkasan", {0}},
    {"Kas & Tagihan", {1, 2, 3, 4}},
    {"Akuntansi", {5, 6, 7}},
    {"Kontrol", {8, 9}},
};

// Turns a workspace Timestamp into local time, so any date taken from it follows the user's time
// zone.
QDateTime localDateTime(Timestamp instant)
{
    return QDateTime::fromMSecsSinceEpoch(epochMillis(instant)).toLocalTime();
}

}  // namespace

FinancialManagementPage::FinancialManagementPage(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QWidget(parent),
      m_workspace(workspace),
      m_actions(actions),
      m_cashierMode(workspace.activeRole() == QLatin1String("kasir")),
      m_branchId(workspace.data().activeBranchId),
      m_initialTab(workspace.data().financeTab),
      m_tabs(new QTabBar),
      m_sectionMenu(new QToolButton),
      m_progress(new QProgressBar),
      m_banner(new QFrame),
      m_bannerText(new QLabel),
      m_retry(new QPushButton),
      m_views(new QStackedWidget)
{
    setObjectName(QStringLiteral("financialPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabs->setObjectName(QStringLiteral("financialTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    m_tabs->setFocusPolicy(Qt::StrongFocus);
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 10px 18px; margin: 8px 4px 8px 0; border-radius: 18px; color: #35589A; }"
        "QTabBar::tab:selected { background: #35589A; color: white; }"
        "QTabBar::tab:!selected:hover { background: #E3EAF7; }"
        "QTabBar:focus { outline: none; }"));
    m_sectionMenu->setObjectName(QStringLiteral("financialSectionMenu"));
    m_sectionMenu->setPopupMode(QToolButton::InstantPopup);
    m_sectionMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sectionMenu->setIcon(iconNamed(QStringLiteral("account_balance_wallet"), theme::kPrimary));
    m_sectionMenu->setMinimumHeight(48);
    m_sectionMenu->setFocusPolicy(Qt::StrongFocus);
    auto* menu = new QMenu(m_sectionMenu);
    menu->setObjectName(QStringLiteral("financialSections"));
    m_sectionMenu->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &FinancialManagementPage::openSectionMenu);
    auto* switcher = new QHBoxLayout;
    switcher->setContentsMargins(3 * theme::kGrid, 0, 3 * theme::kGrid, 0);
    switcher->addWidget(m_tabs);
    switcher->addWidget(m_sectionMenu);
    switcher->addStretch();
    column->addLayout(switcher);

    m_progress->setObjectName(QStringLiteral("financialProgress"));
    // A range of 0 to 0 makes the bar an endless busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->hide();
    column->addWidget(m_progress);

    m_banner->setObjectName(QStringLiteral("financialBanner"));
    m_banner->setStyleSheet(
        QStringLiteral("#financialBanner { background: #FFF4E5; border-bottom: 1px solid #F3D3A8; }"));
    auto* bannerLine = new QHBoxLayout(m_banner);
    bannerLine->setContentsMargins(3 * theme::kGrid, theme::kGrid, 3 * theme::kGrid, theme::kGrid);
    m_bannerText->setObjectName(QStringLiteral("financialBannerText"));
    m_bannerText->setWordWrap(true);
    bannerLine->addWidget(m_bannerText, 1);
    m_retry->setObjectName(QStringLiteral("financialRetry"));
    theme::setRole(m_retry, "text");
    bannerLine->addWidget(m_retry);
    m_banner->hide();
    column->addWidget(m_banner);

    m_views->setObjectName(QStringLiteral("financialViews"));
    column->addWidget(m_views, 1);
    // Only valid indexes drive the stack, and retranslate then puts the new tab's title on the
    // section menu button.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0)
            m_views->setCurrentIndex(tab);
        retranslate();
    });

    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // With this context, F5 works only while the focus is inside this page.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { startLoad(); });
    connect(m_retry, &QPushButton::clicked, this, [this] { startLoad(); });
    connect(&m_workspace, &Workspace::changed, this, &FinancialManagementPage::followWorkspace);

    // The state is set before the tab views are built, and showState then matches the progress bar
    // and banner to it; no load starts until showEvent.
    resetState();
    buildTabs();
    showState();
}

FinancialManagementPage::~FinancialManagementPage() = default;

int FinancialManagementPage::currentTab() const
{
    // currentIndex is -1 while the bar is empty, and clamping to 0 keeps callers' title lookups in
    // range.
    return std::max(m_tabs->currentIndex(), 0);
}

void FinancialManagementPage::setCurrentTab(int tab)
{
    // Clamps into range: 12 with ten tabs gives 9, and any tab in cashier mode gives 0.
    m_tabs->setCurrentIndex(std::clamp(tab, 0, m_tabs->count() - 1));
}

QString FinancialManagementPage::branchLabel() const
{
    for (const Branch& branch : m_workspace.data().branchList) {
        if (branch.id == m_branchId)
            return branch.name;
    }
    // Falls back to the raw id when no branch in the list has it.
    return m_branchId;
}

QString FinancialManagementPage::actorId() const
{
    return m_workspace.signedInUser().id;
}

QString FinancialManagementPage::languageCode() const
{
    return AppLocale::instance().languageCode();
}

QString FinancialManagementPage::label(const QString& text) const
{
    return financeLabel(text, languageCode());
}

void FinancialManagementPage::notice(const QString& message)
{
    m_actions.notify(message);
}

QCoro::Task<bool> FinancialManagementPage::form(QString title, QList<QWidget*> fields, FormCheck validate)
{
    return m_actions.translatedFormDialog(std::move(title), std::move(fields), std::move(validate));
}

QCoro::Task<std::optional<QString>> FinancialManagementPage::authorizeSensitiveAction(QString action,
                                                                                      QString description)
{
    return m_actions.authorizeSensitiveAction(std::move(action), std::move(description));
}

QCoro::Task<> FinancialManagementPage::choosePeriod()
{
    const QPointer<FinancialManagementPage> self(this);
    // The latest choosable date is one day after now in local time, so a period may end tomorrow.
    const QDate latest = localDateTime(m_workspace.clock().now() + std::chrono::hours(24)).date();
    auto picking = pickDateRange(window(), QDate(2020, 1, 1), latest,
                                 ReportPeriod{m_state.periodStart.date(), m_state.periodEnd.date()});
    const std::optional<ReportPeriod> chosen = co_await std::move(picking);
    // The page may have been destroyed while the picker was open; a cancelled pick changes
    // nothing.
    if (!self || !chosen)
        co_return;
    // Both bounds are set to midnight, and the new period is shown and signalled before the reload
    // starts.
    apply([&chosen](FinancialPageState& state) {
        state.periodStart = QDateTime(chosen->start, QTime(0, 0));
        state.periodEnd = QDateTime(chosen->end, QTime(0, 0));
    });
    auto loading = load();
    co_await std::move(loading);
}

void FinancialManagementPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void FinancialManagementPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, and m_shown guards against repeats, so only a
    // real return to the page resets the state and loads.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    m_branchId = m_workspace.data().activeBranchId;
    m_initialTab = m_workspace.data().financeTab;
    resetState();
    // Cashier mode always opens on tab 0, since that is its only tab.
    setCurrentTab(m_cashierMode ? 0 : m_initialTab);
    showState();
    startLoad();
}

void FinancialManagementPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown)
        return;
    m_shown = false;
    // Raising m_visit ends any closing run started during this showing.
    ++m_visit;
    // A load still running finds itself superseded and applies nothing.
    ++m_loadNumber;
    // A superseded load never clears its own loading flag, so it is cleared here and the progress
    // bar hides.
    m_state.loading = false;
    showState();
}

void FinancialManagementPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The switcher depends on the window's width, which is checked again on each resize of the
    // page.
    updateSwitcher();
}

bool FinancialManagementPage::isCurrent(const QPointer<FinancialManagementPage>& page, quint64 number)
{
    // A destroyed page or a newer load number both make a load stale.
    return page && page->m_loadNumber == number;
}

void FinancialManagementPage::apply(const std::function<void(FinancialPageState&)>& edit)
{
    // The widgets are updated before stateChanged, so listeners already see the new state on
    // screen.
    edit(m_state);
    showState();
    Q_EMIT stateChanged();
}

void FinancialManagementPage::resetState()
{
    const QDateTime now = localDateTime(m_workspace.clock().now());
    FinancialPageState fresh;
    // For example, on the 15th at 14:30 the period runs from the 1st at 00:00 to the 15th at
    // 14:30.
    fresh.periodStart = QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    fresh.periodEnd = now;
    // Replacing the whole state drops the loaded data and the banner text; the caller has to call
    // showState to show this.
    m_state = std::move(fresh);
}

void FinancialManagementPage::startLoad()
{
    const QPointer<FinancialManagementPage> self(this);
    runAction(QStringLiteral("load the financial page"), load(), [self](const QString& error) {
        if (self)
            self->notice(error);
    });
}

void FinancialManagementPage::followWorkspace()
{
    const WorkspaceData& data = m_workspace.data();
    const bool cashierMode = m_workspace.activeRole() == QLatin1String("kasir");
    // A role change replaces every tab view, because cashier mode has its own single view.
    if (cashierMode != m_cashierMode) {
        m_cashierMode = cashierMode;
        buildTabs();
    }
    // The selection moves only when the workspace's start tab itself changes, so the user's own
    // choice survives unrelated changes; cashier mode ignores it.
    if (data.financeTab != m_initialTab) {
        m_initialTab = data.financeTab;
        if (!m_cashierMode)
            setCurrentTab(m_initialTab);
    }
    if (data.activeBranchId != m_branchId) {
        m_branchId = data.activeBranchId;
        // While hidden, only the new id is recorded, and the next showEvent loads it.
        if (m_shown)
            startLoad();
    }
    retranslate();
}

void FinancialManagementPage::buildTabs()
{
    // The selection is worked out before the tabs are cleared; an out-of-range start tab is
    // clamped, so 15 gives 9.
    const int selected = m_cashierMode ? 0 : std::clamp(m_initialTab, 0, kTabCount - 1);
    // Blocking signals keeps currentChanged from firing while tabs are removed and added, so the
    // bar and stack are both set explicitly below.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    while (m_views->count() > 0) {
        QWidget* view = m_views->widget(0);
        m_views->removeWidget(view);
        // Views are deleted rather than just removed, so a rebuild throws away each tab's widgets
        // and whatever they held.
        delete view;
    }
    const int count = m_cashierMode ? 1 : kTabCount;
    for (int i = 0; i < count; ++i) {
        m_views->addWidget(m_cashierMode ? new CashierClosingTab(*this) : financialRecordTab(*this, i));
        // Tabs are added without text, and retranslate fills it in.
        m_tabs->addTab(QString());
    }
    m_tabs->setCurrentIndex(selected);
    m_views->setCurrentIndex(selected);
    retranslate();
    updateSwitcher();
}

void FinancialManagementPage::updateSwitcher()
{
    // Cashier mode always uses the tab bar; otherwise a 1024-pixel window gets the section menu
    // and an 1100-pixel one gets the bar.
    const bool tabBar = m_cashierMode || window()->width() >= kTabBarWidth;
    m_tabs->setVisible(tabBar);
    m_sectionMenu->setVisible(!tabBar);
}

void FinancialManagementPage::showState()
{
    m_progress->setVisible(m_state.loading);
    m_bannerText->setText(m_state.bannerText);
    m_banner->setVisible(!m_state.bannerText.isEmpty());
}

void FinancialManagementPage::retranslate()
{
    m_retry->setText(label(QStringLiteral("Coba lagi")));
    m_sectionMenu->setToolTip(label(QStringLiteral("Pilih bagian Keuangan")));
    for (int i = 0; i < m_tabs->count(); ++i) {
        // In cashier mode the single tab takes the cashier title; otherwise index i picks one of
        // the ten titles.
        const QString title = label(QString::fromUtf8(m_cashierMode ? kCashierTabTitle : kFinanceTabTitles[i]));
        m_tabs->setTabText(i, escapeMnemonic(title));
    }
    // The tab text is already escaped, so its "&&" is turned back into "&" before it is escaped
    // once more for the button; without that, a '&' would show doubled.
    m_sectionMenu->setText(
        escapeMnemonic(m_tabs->tabText(currentTab()).replace(QStringLiteral("&&"), QStringLiteral("&"))));
}

void FinancialManagementPage::openSectionMenu()
{
    QMenu* menu = m_sectionMenu->menu();
    // The menu is rebuilt each time it opens, so its labels follow the current language.
    menu->clear();
    for (const SectionGroup& group : kSectionGroups) {
        QAction* header = menu->addAction(escapeMnemonic(label(QString::fromUtf8(group.header))));
        header->setEnabled(false);
        header->setObjectName(QStringLiteral("financialSectionHeader"));
        for (const int tab : group.tabs) {
            QAction* item = menu->addAction(escapeMnemonic(label(QString::fromUtf8(kFinanceTabTitles[tab]))));
            item->setObjectName(QStringLiteral("financialSection%1").arg(tab));
            // Each item keeps its own tab number, and setCurrentTab then switches the stack
            // through currentChanged.
            connect(item, &QAction::triggered, this, [this, tab] { setCurrentTab(tab); });
        }
    }
}

}  // namespace tessaly

#include "moc_financial_management_page.cpp"
