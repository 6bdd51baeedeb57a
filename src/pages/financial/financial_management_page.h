#pragma once

#include "pages/financial/financial_state.h"
#include "pages/financial/report_export_scope.h"
#include "ui/form_check.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace tessaly {

class ShellActions;
class Workspace;

// Page 13: the branch's finance work in ten tabs (overview, cash, expenses, receivables, payables, general
// ledger, card fees, tax, budget, controls), or in cashier mode (active role "kasir") the one tab "Tutup Buku".
// A tab bar from a window 1100 pixels wide and in cashier mode, else a section menu; a progress bar while loading;
// a banner with "Coba lagi" when the page shows local data.
//
// Its state lives while the page is shown: each showing starts from the initial values (the period from the 1st
// of the month to now, the start tab) and loads afresh; a load still running when the page is hidden, or when a
// newer load started, applies nothing. A branch change reloads, a language change only retranslates. F5 loads.
class FinancialManagementPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTabCount = 10;

    FinancialManagementPage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);
    ~FinancialManagementPage() override;

    const FinancialPageState& state() const { return m_state; }
    bool cashierMode() const { return m_cashierMode; }
    Workspace& workspace() const { return m_workspace; }
    ShellActions& actions() const { return m_actions; }
    // The active branch every read and write of the page is for.
    const QString& branchId() const { return m_branchId; }
    // The signed-in user, written as actor or creator of finance records.
    QString actorId() const;
    // The tab shown, 0 to 9 (0 in cashier mode).
    int currentTab() const;
    void setCurrentTab(int tab);
    // The active branch's name, or its id when the branch list has none of that id.
    QString branchLabel() const;
    QString languageCode() const;

    // The label map's English text in English, else the text itself.
    QString label(const QString& text) const;
    // A notice at the bottom of the window, in the words of userNotice.
    void notice(const QString& message);
    // The form dialog of the window over these fields: true only when the user saved and the check accepted.
    QCoro::Task<bool> form(QString title, QList<QWidget*> fields, FormCheck validate = {});
    // Lets the user choose the report period (1 January 2020 to one day after now) and then loads.
    QCoro::Task<> choosePeriod();
    // The owner's one-time token for a guarded action (an upper-case code), or nothing when it is abandoned.
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description);

    // Loads the branch's finance data of the period: the eighteen central reads merged with what this till has
    // not sent, or the local figures when the server cannot be reached. Fails only when the local fallback fails
    // too; the fields then keep what they held.
    QCoro::Task<> load();
    // Fills the page from the local database alone.
    QCoro::Task<> loadLocalFallback();
    // Puts the local closings at the head of the closing list.
    QCoro::Task<> mergeLocalClosings();

    // Book closing (book_closing.cpp). The whole run of a "DAILY" or "MONTHLY" closing of the report period's end
    // date: checks, confirmation, cash count, the local record, and its upload when online; reports by notices.
    QCoro::Task<> closeBooks(QString periodType);
    // Uploads one pending local closing again, as the closing list offers it.
    QCoro::Task<> syncLocalClosing(QString localId);
    // Computes the period's figures and stores the local closing record: its id, or nothing when the branch already
    // has a closing of this type and start. Fails, storing nothing, when a sold line of the period lacks its cost.
    QCoro::Task<std::optional<QString>> saveLocalClosing(QString periodType, QDate start, QDate end, qint64 countedCash,
                                                         bool offline);
    // The status text of a closing row of the closing list.
    static QString closingStatus(const Json& row);

    // Reports and receipts of the page.
    // The closing report dialog of a closing row; ends when it is closed.
    QCoro::Task<> openClosingReport(Json closing);
    // Prints the receipt of the closing of this id; reports by notices.
    QCoro::Task<> printClosingReceipt(QString id);
    // Prints the sales report receipt of the report period; reports by notices.
    QCoro::Task<> printSalesReportReceipt();
    // The report export choice, opened on initialReport when one is given, then the export of what was chosen.
    QCoro::Task<> chooseReportExport(QString initialReport = {});
    // Exports one report, "<report>:<format>", to a file the user chooses.
    QCoro::Task<> exportReport(QString reportAndFormat, ReportExportScope scope = {});
    // The cashier's "Tutup Bulanan": the period end moves to the last day of its month, without a reload, and the
    // monthly closing runs.
    QCoro::Task<> closeMonthFromCashierTab();

    // The ledgers' own state, which no other tab reads: a ledger's search text, and the payments in flight.
    void setLedgerSearch(const QString& ledgerKey, const QString& text);
    // Marks a payment key as in flight: false when it already is (a flow of that key runs).
    bool beginLedgerPayment(const QString& key);
    void endLedgerPayment(const QString& key);

Q_SIGNALS:
    // A field of the state changed.
    void stateChanged();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What one load reads for, fixed when it starts.
    struct LoadScope {
        quint64 number = 0;
        QString branchId;
        QString startDay;
        QString endDay;
        // The end day followed by "T23:59:59".
        QString endStamp;
    };

    Workspace& m_workspace;
    ShellActions& m_actions;
    FinancialPageState m_state;
    bool m_cashierMode = false;
    QString m_branchId;
    int m_initialTab = 0;
    bool m_shown = false;
    // Counts the loads and the hidings; a load applies its results only while its number is the last.
    quint64 m_loadNumber = 0;

    QTabBar* m_tabs;
    QToolButton* m_sectionMenu;
    QProgressBar* m_progress;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QPushButton* m_retry;
    QStackedWidget* m_views;

    static bool isCurrent(const QPointer<FinancialManagementPage>& page, quint64 number);
    LoadScope newLoadScope();
    static QCoro::Task<> runLoad(QPointer<FinancialManagementPage> page, LoadScope scope);
    static QCoro::Task<> loadCentral(QPointer<FinancialManagementPage> page, LoadScope scope);
    static QCoro::Task<> loadCashierArchive(QPointer<FinancialManagementPage> page, LoadScope scope);
    static QCoro::Task<> runLocalFallback(QPointer<FinancialManagementPage> page, LoadScope scope);
    static QCoro::Task<> runMergeLocalClosings(QPointer<FinancialManagementPage> page, LoadScope scope);

    // Counts the hidings; a closing run ends when the page it started on was left.
    quint64 m_visit = 0;
    static bool onSameVisit(const QPointer<FinancialManagementPage>& page, quint64 visit);
    static void setClosingBusy(const QPointer<FinancialManagementPage>& page, quint64 visit, bool busy);
    QCoro::Task<bool> periodAlreadyClosed(QString periodType, QString start);
    QCoro::Task<> syncBeforeClosing();
    // Stores the failure with the pending record, then, while the page is still on that showing, says so and shows
    // the local data.
    QCoro::Task<> keepClosingWithError(QString localId, QString error, QString noticeText, quint64 visit);
    QCoro::Task<> sendLocalClosing(QString localId, QString token);

    void apply(const std::function<void(FinancialPageState&)>& edit);
    void resetState();
    void startLoad();
    void followWorkspace();
    void buildTabs();
    void updateSwitcher();
    void showState();
    void retranslate();
    void openSectionMenu();
};

}  // namespace tessaly
