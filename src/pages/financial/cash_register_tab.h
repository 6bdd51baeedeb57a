#pragma once

#include "core/json.h"

#include <QFrame>
#include <QList>
#include <QWidget>

// The card holds its register by value, which needs the complete type.
#include <nlohmann/json.hpp>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessaly {

class FinanceEmpty;
class FinanceHeading;
class FinancialManagementPage;

// One register as the cash tab shows it: name, branch and status, the manage menu, the recorded balance and the
// buttons its status offers. Object name "cashCard".
class CashRegisterCard final : public QFrame {
    Q_OBJECT

public:
    CashRegisterCard(FinancialManagementPage& page, Json drawer, QWidget* parent = nullptr);

private:
    FinancialManagementPage& m_page;
    Json m_drawer;

    void run(const QString& action);
};

// The tab "Kas": the branch's registers as the server keeps them, with their actions, the settings menu (new
// register, new cash-in and cash-out reasons) and the inactive registers in a section of their own.
class CashRegisterTab final : public QWidget {
    Q_OBJECT

public:
    explicit CashRegisterTab(FinancialManagementPage& page, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    FinancialManagementPage& m_page;
    FinanceHeading* m_heading;
    QToolButton* m_settings;
    QWidget* m_unavailable;
    FinanceEmpty* m_unavailableNote;
    QPushButton* m_retry;
    QWidget* m_noneReady;
    FinanceEmpty* m_noneReadyNote;
    QPushButton* m_addRegister;
    QWidget* m_cards;
    QToolButton* m_inactiveToggle;
    QWidget* m_inactiveCards;
    // What the cards show, so that a state change that keeps them leaves them (and an open menu) alone.
    QList<Json> m_shownDrawers;
    QString m_shownLanguage;

    void refresh();
    void showCards();
    void retranslate();
    void fillSettingsMenu();
};

}  // namespace tessaly
