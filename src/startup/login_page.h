/*
 * Declares the sign-in page, built from the company profile, the local database, this
 * installation's device record and a callback that receives the authenticated user as a coroutine
 * task. Its state is the list of active accounts, the current choice, the typed-id mode and a busy
 * flag that can be read through isBusy().
 */
#pragma once

#include "data/database/device_record.h"
#include "domain/master_data.h"
#include "workspace/authenticated_user.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

class CenteredCardPage;
class Clock;
class CloudLoginClient;
class LocalDatabase;
class PlatformServices;

// The sign-in page: the user picks a local account (or types an account id on a linked installation) and
// enters the PIN; Enter signs in. The result goes to onAuthenticated.
class LoginPage final : public QWidget {
    Q_OBJECT

public:
    using Authenticated = std::function<QCoro::Task<>(AuthenticatedUser)>;

    LoginPage(CompanyProfile company, LocalDatabase& database, DeviceRecord device, Authenticated onAuthenticated,
              Clock& clock, const PlatformServices& platform, QWidget* parent = nullptr);
    ~LoginPage() override;

    bool isBusy() const { return m_busy; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CompanyProfile m_company;
    LocalDatabase& m_database;
    DeviceRecord m_device;
    Authenticated m_onAuthenticated;
    Clock& m_clock;
    // Owned by the page and passed by reference to each signIn call.
    std::unique_ptr<CloudLoginClient> m_client;

    // Holds active accounts only, in the same order as the chooser's items.
    QList<Cashier> m_accounts;
    std::optional<Cashier> m_selected;
    // True once "another account" is pressed, until an account is chosen from the list.
    bool m_accountIdEntry = false;
    // True from the start of login() until both the attempt and the callback have ended.
    bool m_busy = false;

    QLabel* m_subtitle;
    QComboBox* m_chooser;
    QWidget* m_accountIdBox;
    QLineEdit* m_accountIdField;
    QPushButton* m_otherAccountButton;
    QLineEdit* m_pinField;
    QLabel* m_message;
    QPushButton* m_signInButton;
    QLabel* m_footer;

    void retranslate();
    QCoro::Task<> load();
    QCoro::Task<> login();
    void startLogin();
    void rebuildChooser();
    void chooseAccount(int index);
    void refreshControls();
    void setMessage(const QString& message);
};

}  // namespace tessaly
