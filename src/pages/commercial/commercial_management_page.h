#pragma once

#include "core/json.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace tessaly {

class ShellActions;
class Workspace;

// What the commercial page holds; every list is replaced whole by a load.
struct CommercialPageState {
    bool loading = false;
    bool promotionsLoading = false;
    // A promotion switch request runs; no load starts meanwhile.
    bool togglingPromotion = false;
    QString bannerText;
    QList<Json> loyaltyAccounts;
    QList<Json> promotions;
    QList<Json> reservations;
    QList<Json> batches;
    QList<Json> priceRules;
};

// Tells the writes waiting for a load that the loads have settled; outlives the page, so that a wait ends even when
// the page goes.
class CommercialLoadSignal final : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void settled();
};

// Page 12: the shop's commercial data of the central server with its local copies. With full access (owner,
// administrator, supervisor) the tabs "Loyalitas", "Promosi", "Harga", "Reservasi Promo" and "Batch &
// Kedaluwarsa", else the batch tab alone; a progress bar while loading; a banner with "Coba lagi" when a load
// could not read everything. The page is made anew when the role changes. Ctrl+Tab changes tabs, F5 loads.
class CommercialManagementPage final : public QWidget {
    Q_OBJECT

public:
    CommercialManagementPage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);
    ~CommercialManagementPage() override;

    const CommercialPageState& state() const { return m_state; }
    bool fullAccess() const { return m_fullAccess; }
    Workspace& workspace() { return m_workspace; }
    ShellActions& actions() { return m_actions; }

    // The page load: the five server reads together (only the batches without full access), stored in the local
    // caches, with the local data in their place when a read or the storing fails. Dropped while a load or a
    // promotion switch runs.
    QCoro::Task<> load();
    // The load after a write: runs now, or once more when the running load ends; returns when the page shows it.
    // False when the page went meanwhile.
    static QCoro::Task<bool> reloadAfterWrite(QPointer<CommercialManagementPage> page);
    // The end of a write: the failure's notice, or the reload after the write and then the notice of its success
    // (none when empty).
    static QCoro::Task<> finishWrite(QPointer<CommercialManagementPage> page, std::optional<QString> failure,
                                     QString doneNotice);
    // The promotions: the local cache at once when showCache, then the server's list merged with the pending local
    // promotions. Returns the server's list.
    QCoro::Task<QList<Json>> loadPromotions(bool showCache = true);
    // Fills the lists from local data only: every active customer's loyalty account, the local price rules and
    // batches; no reservations.
    QCoro::Task<> loadLocalFallback();
    // A notice at the bottom of the window, in the words of userNotice.
    void notice(const QString& text);
    // Set while a promotion switch request runs; the switches are locked and no load starts meanwhile.
    void setTogglingPromotion(bool toggling);

Q_SIGNALS:
    // A list, a flag or the banner changed.
    void stateChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    const bool m_fullAccess;
    CommercialPageState m_state;
    bool m_reloadAfterRunningLoad = false;
    std::shared_ptr<CommercialLoadSignal> m_loadSignal;
    QTabBar* m_tabs;
    QProgressBar* m_progress;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QPushButton* m_retry;
    QStackedWidget* m_views;

    QCoro::Task<> runLoad();
    QCoro::Task<> storeAndShow(std::optional<QList<Json>> loyalty, std::optional<QList<Json>> reservations,
                               std::optional<QList<Json>> batches, std::optional<QList<Json>> prices,
                               QStringList failed);
    void publish();
    void showState();
    void retranslate();
    void startLoad();
};

}  // namespace tessaly
