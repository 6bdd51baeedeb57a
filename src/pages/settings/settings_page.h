#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessaly {

class AdaptiveSettingsRow;
class ElidedLabel;
class ShellActions;
class Workspace;

// Page 9, for owners and administrators: one scrolling column of cards with the shop's configuration (company,
// language, printer, QRIS), the state of the upload queue and the entry points to the server address, support,
// security, backups, reset, system information and program updates, with the program's version below them.
// Every card shows the workspace's values as they change; the number of waiting local service requests is read
// when the page is shown and after each full load. Object name "settingsPage".
class SettingsPage final : public QScrollArea {
    Q_OBJECT

public:
    SettingsPage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);
    ~SettingsPage() override;

    // The adaptive rows of the first five cards, top to bottom.
    QList<AdaptiveSettingsRow*> adaptiveRows() const { return m_adaptiveRows; }

Q_SIGNALS:
    // The count of waiting local service requests is on the card.
    void waitingRequestsCounted();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A press on the shift card's row opens the shift history.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ListCard;

    Workspace& m_workspace;
    ShellActions& m_actions;
    QVBoxLayout* m_column;
    QList<AdaptiveSettingsRow*> m_adaptiveRows;
    QList<QLabel*> m_headings;

    // Company card.
    QToolButton* m_logo;
    QLabel* m_companyAvatar;
    QString m_logoShown;
    QLabel* m_companyName;
    QLabel* m_legalName;
    QLabel* m_companyAddress;
    QLabel* m_contactLine;
    QPushButton* m_editCompany;
    // Language card.
    QLabel* m_languageName;
    QLabel* m_languageNote;
    QComboBox* m_languageChoice;
    // Printer card.
    QLabel* m_printerName;
    QLabel* m_printerSummary;
    QPushButton* m_configurePrinter;
    // QRIS card.
    QToolButton* m_qrisImage;
    QLabel* m_qrisAvatar;
    QString m_qrisShown;
    QLabel* m_merchantName;
    QLabel* m_nmid;
    QLabel* m_qrisNote;
    QPushButton* m_configureQris;
    // Sync card.
    QLabel* m_syncAvatar;
    // What the sync avatar was last drawn for.
    QString m_syncAvatarShown;
    QLabel* m_serverState;
    QLabel* m_attention;
    QLabel* m_lastSync;
    QPushButton* m_retry;
    QFrame* m_errorDivider;
    ElidedLabel* m_lastError;
    QLabel* m_conflictNote;
    QPushButton* m_queueDetails;
    // Server card.
    QFrame* m_serverCard;
    QLabel* m_serverTitle;
    QPushButton* m_configureServer;
    // Cards 7 to 22.
    QList<ListCard*> m_listCards;
    QFrame* m_shiftRow = nullptr;
    QLabel* m_footer;

    // The waiting local service requests as last read; nothing until the first read ends.
    std::optional<qint64> m_waitingRequests;
    // The full load the count was read after.
    qint64 m_countedAfterLoad = -1;

    void buildCompanyCard();
    void buildLanguageCard();
    void buildPrinterCard();
    void buildQrisCard();
    void buildSyncCard();
    void buildServerCard();
    void buildListCards();
    QLabel* addHeading();
    ListCard* addListCard(const char* name, const QString& icon, const QColor& colour);

    // Shows the workspace's values in the interface's language.
    void refresh();
    void refreshCompany();
    void refreshSync();
    void refreshListCards();
    void countWaitingRequests();
    // Runs the flow, then counts the waiting requests again while the page is shown.
    static QCoro::Task<> countAfter(QPointer<SettingsPage> page, QCoro::Task<> flow);
};

}  // namespace tessaly
