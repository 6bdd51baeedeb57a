#pragma once

#include "platform/platform_plugins.h"
#include "startup/connect_company_dialog.h"
#include "startup/new_store.h"
#include "workspace/authenticated_user.h"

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
class Clock;
class LocalDatabase;

// The first-run set-up: either a new store in three steps (the company, the main branch with the logo, and the
// first administrator with the PIN the owner chooses), after which onCompleted hands back to the router; or this
// device linked to a company that already exists on a server, after which the signed-in account goes to
// onSession (or, when the server sign-in fails after the link, onCompleted leads to the sign-in page).
class CompanySetupWizard final : public QWidget {
    Q_OBJECT

public:
    using Completed = std::function<QCoro::Task<>()>;
    using SessionAccepted = std::function<QCoro::Task<>(AuthenticatedUser)>;

    // cloudAddress is the server of the cloud choice when linking.
    CompanySetupWizard(LocalDatabase& database, Completed onCompleted, SessionAccepted onSession, Clock& clock,
                       const PlatformPlugins& plugins, QString cloudAddress, QWidget* parent = nullptr);

    int step() const { return m_step; }
    bool isBusy() const { return m_busy; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    LocalDatabase& m_database;
    Completed m_onCompleted;
    SessionAccepted m_onSession;
    Clock& m_clock;
    PlatformPlugins m_plugins;
    QString m_cloudAddress;
    int m_step = 1;
    bool m_busy = false;

    QProgressBar* m_connectProgress;
    QLabel* m_connectProgressText;
    QPushButton* m_connectButton;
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
    QProgressBar* m_finishBusy;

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
    void setBusy(bool busy, const QString& progressText = {});
    // Links this device to a company on a server and signs its owner or administrator in.
    QCoro::Task<> connectExisting();
    // The connect dialog's preset from the stored server address and the computer's name.
    QCoro::Task<ConnectCompanyPreset> connectPreset();
    void openLink(const QUrl& uri);
};

}  // namespace tessaly
