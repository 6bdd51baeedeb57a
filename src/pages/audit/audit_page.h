#pragma once

#include "data/database/audit_store.h"

#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace tessaly {

class AuditTableHeader;
class AuditTableModel;
class ShellActions;
class Workspace;

// Page 8, the audit trail: the banner of entries the server refused, the tool bar (count line, user and activity
// filters, export and clearing of the selection, refresh), one page of 100 entries with tick boxes, and the pager.
// Filters, page and selection live in the workspace (WorkspaceData::audit). The page asks the database for what
// it shows, only while it is shown, and reads it again only when the trail, the filters or the page changed.
// Keyboard: Space ticks the current row, Enter opens its details, Page Up and Page Down step pages.
class AuditPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kEntriesPerPage = 100;

    AuditPage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);
    ~AuditPage() override;

    // What is on screen, when a read has ended.
    const std::optional<AuditTrailPage>& shownPage() const { return m_page; }
    qint64 shownSelectedCount() const { return m_selectedCount; }

Q_SIGNALS:
    // A read has ended and its outcome is on screen.
    void trailShown();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_actions;

    // The shown page, the page index it was asked for, and the selection its count was made of.
    std::optional<AuditTrailPage> m_page;
    int m_pageRequested = 0;
    std::optional<QSet<qint64>> m_countedSelection;
    qint64 m_selectedCount = 0;
    bool m_reading = false;
    bool m_readAgain = false;

    QFrame* m_banner;
    QLabel* m_bannerText;
    QPushButton* m_showRejected;
    QLabel* m_title;
    QLabel* m_countLine;
    QLabel* m_userCaption;
    QComboBox* m_userFilter;
    QLabel* m_activityCaption;
    QComboBox* m_activityFilter;
    QPushButton* m_export;
    QPushButton* m_clearSelection;
    QToolButton* m_refresh;
    QStackedWidget* m_body;
    QTableView* m_table;
    AuditTableModel* m_model;
    AuditTableHeader* m_header;
    QLabel* m_empty;
    QWidget* m_footer;
    QLabel* m_pageLine;
    QToolButton* m_previous;
    QToolButton* m_next;

    QWidget* buildToolBar();
    QWidget* buildFooter();

    // Reads what changed while the page is shown; a read under way reads again when it ends.
    void scheduleRead();
    QCoro::Task<> readTrail();
    QCoro::Task<> readOnce();
    void showTrail();
    void fillFilters();
    void retranslate();

    void chooseFilter(bool user, const QString& value);
    void stepPage(int delta);
    void tick(qint64 id, bool ticked);
    void tickPage(bool ticked);
    void clearSelection();
    void openDetails(int row);
};

}  // namespace tessaly
