#pragma once

#include "platform/platform_plugins.h"
#include "startup/new_store.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace tessaly {

class CenteredCardPage;

class LocalDatabase;

// The first-run set-up of a new store in three steps: the company, the main branch with the logo, and the first
// administrator with the PIN the owner chooses. After saving, onCompleted hands back to the router.
class CompanySetupWizard final : public QWidget {
    Q_OBJECT

public:
    using Completed = std::function<QCoro::Task<>()>;

    CompanySetupWizard(LocalDatabase& database, Completed onCompleted, const PlatformPlugins& plugins,
                       QWidget* parent = nullptr);

    int step() const { return m_step; }
    bool isBusy() const { return m_busy; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    LocalDatabase& m_database;
    Completed m_onCompleted;
    PlatformPlugins m_plugins;
    int m_step = 1;
    bool m_busy = false;

    QPushButton* m_privacyButton;
    QLabel* m_stepTitle;
    QLabel* m_stepLabel;
    QProgressBar* m_stepProgress;
    QStackedWidget* m_steps;
    CenteredCardPage* m_page;
    QLabel* m_message;
    QPushButton* m_backButton;
    QPushButton* m_nextButton;
    QPushButton* m_finishButton;

    QLineEdit* m_companyName;
    QLineEdit* m_legalName;
    QLineEdit* m_taxId;
    QLineEdit* m_phone;
    QLineEdit* m_email;
    QLineEdit* m_companyAddress;
    QLineEdit* m_logo;
    QLineEdit* m_branchName;
    QLineEdit* m_branchAddress;
    QLineEdit* m_adminName;
    QLineEdit* m_adminPin;

    QWidget* buildCompanyStep();
    QWidget* buildBranchStep();
    QWidget* buildAdministratorStep();
    QLineEdit* field(const QString& objectName, const QString& initialText = {});
    void retranslate();
    void showStep();
    void focusFirstField();
    NewStoreEntries entries() const;
    void setMessage(const QString& message);
    void nextStep();
    void previousStep();
    QCoro::Task<> finish();
    QCoro::Task<> pickLogo();
    void openLink(const QUrl& uri);
};

}  // namespace tessaly
