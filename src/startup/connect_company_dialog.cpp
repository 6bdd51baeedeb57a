/*
 * Builds the two modal dialogs that link this device to a company that already exists, and runs
 * each one as an awaitable task. runConnectCompanyDialog opens ConnectCompanyDialog, which
 * collects the connection type, account ID, PIN, device name and, for a company-managed server, an
 * address that can be tested first. checkEntries checks these values, stores them in m_entries and
 * only then accepts; the runner reads m_entries after the finished signal. runConfirmCompanyDialog
 * shows the company, branch and device names and reports whether the main button was pressed. Both
 * dialogs are created with new, opened without blocking, and handed to deleteLater once they
 * finish.
 */
#include "startup/connect_company_dialog.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "startup/company_setup_request.h"
#include "ui/backdrop_dialog.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

constexpr int kConnectWidth = 520;
// checkEntries compares this with the untrimmed PIN text, so blanks count toward the four
// characters.
constexpr int kMinimumPinLength = 4;

// Builds a button with no parent; the layout it is added to becomes its owner. The role string
// only selects theme styling.
QPushButton* dialogButton(const char* objectName, const char* role)
{
    auto* button = new QPushButton;
    button->setObjectName(QString::fromLatin1(objectName));
    theme::setRole(button, role);
    return button;
}

QLineEdit* lineEdit(const char* objectName, const QString& text = {})
{
    auto* input = new QLineEdit(text);
    input->setObjectName(QString::fromLatin1(objectName));
    return input;
}

class ConnectCompanyDialog final : public BackdropDialog {
public:
    // The preset sets which segment starts checked and fills in the device name. It fills the
    // server field only for the own-server choice. The cloud address is kept for checkEntries,
    // which uses it when the cloud segment is checked.
    ConnectCompanyDialog(QWidget* window, Clock& clock, const ConnectCompanyPreset& preset)
        : BackdropDialog(window, tx(QStringLiteral("Hubungkan ke perusahaan"), QStringLiteral("Connect to company"))),
          m_clock(clock),
          m_cloudAddress(preset.cloudAddress)
    {
        setObjectName(QStringLiteral("connectCompanyDialog"));
        auto* body = new QWidget;
        body->setFixedWidth(kConnectWidth);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2 * theme::kGrid);

        m_cloud = dialogButton("cloudChoice", "segment");
        m_cloud->setText(QStringLiteral("Tessaly POS Cloud"));
        m_ownServer = dialogButton("ownServerChoice", "segment");
        m_ownServer->setText(tx(QStringLiteral("Server perusahaan sendiri"), QStringLiteral("Company-managed server")));
        // The group is exclusive, so checking one segment unchecks the other. Each switch
        // therefore toggles m_ownServer, and one connection to it is enough.
        auto* choice = new QButtonGroup(this);
        auto* choiceRow = new QWidget;
        auto* choiceLayout = new QHBoxLayout(choiceRow);
        choiceLayout->setContentsMargins(0, 0, 0, 0);
        choiceLayout->setSpacing(0);
        for (QPushButton* option : {m_cloud, m_ownServer}) {
            option->setCheckable(true);
            choice->addButton(option);
            choiceLayout->addWidget(option, 1);
        }
        (preset.ownServer ? m_ownServer : m_cloud)->setChecked(true);
        // Clears the note and the error when the choice changes, so a message about the other
        // connection type does not linger.
        connect(m_ownServer, &QPushButton::toggled, this, [this] {
            setNote({});
            setError({});
            refresh();
        });
        column->addWidget(
            captionedField(tx(QStringLiteral("Jenis koneksi"), QStringLiteral("Connection type")), choiceRow));

        m_accountId = lineEdit("connectAccountField");
        column->addWidget(captionedField(QStringLiteral("ID Pemilik / Admin"), m_accountId,
                                         QStringLiteral("Lihat ID akun di menu User pada perangkat utama.")));
        m_pin = lineEdit("connectPinField");
        m_pin->setEchoMode(QLineEdit::Password);
        column->addWidget(captionedField(QStringLiteral("PIN Pemilik / Admin"), m_pin));
        m_deviceName = lineEdit("connectDeviceField", preset.deviceName);
        column->addWidget(captionedField(QStringLiteral("Nama perangkat"), m_deviceName));

        // With a cloud preset the field starts empty, so a stored own-server address is not shown
        // or reused unless that choice was preset.
        m_server = lineEdit("connectServerField", preset.ownServer ? preset.serverAddress : QString());
        m_server->setPlaceholderText(QStringLiteral("https://pos.perusahaan.co.id"));
        m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        // A "reachable" note no longer describes an address once it is edited, so it is cleared.
        // An error stays until the next test or verify.
        connect(m_server, &QLineEdit::textEdited, this, [this] { setNote({}); });
        m_test = dialogButton("testConnectionButton", "outlined");
        m_test->setIcon(iconNamed(QStringLiteral("network_check"), theme::kPrimary));
        m_test->setStyleSheet(QStringLiteral("padding: 0 16px;"));
        connect(m_test, &QPushButton::clicked, this,
                [this] { runAction(QStringLiteral("test the company server"), testConnection()); });
        m_note = new QLabel;
        m_note->setObjectName(QStringLiteral("connectNote"));
        theme::setRole(m_note, "muted");
        m_serverBox = new QWidget;
        auto* serverColumn = new QVBoxLayout(m_serverBox);
        serverColumn->setContentsMargins(0, 0, 0, 0);
        serverColumn->setSpacing(theme::kGrid);
        serverColumn->addWidget(captionedField(
            tx(QStringLiteral("Alamat server HTTPS"), QStringLiteral("HTTPS server address")), m_server));
        serverColumn->addWidget(m_test, 0, Qt::AlignLeft);
        serverColumn->addWidget(m_note);
        column->addWidget(m_serverBox);

        auto* check = new QLabel(QStringLiteral("Periksa nama perusahaan dan cabang sebelum menghubungkan perangkat."));
        check->setWordWrap(true);
        theme::setRole(check, "muted");
        column->addWidget(check);
        m_error = new QLabel;
        m_error->setObjectName(QStringLiteral("connectError"));
        m_error->setWordWrap(true);
        theme::setRole(m_error, "error");
        column->addWidget(m_error);
        setBody(body);

        // The main button runs checkEntries, which closes the dialog only when every entry passes.
        // Otherwise an error is shown and the dialog stays open.
        const DialogButtons buttons = addMainButtons(QStringLiteral("connectCancel"), QStringLiteral("connectVerify"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        m_verify = buttons.main;
        m_verify->setText(tx(QStringLiteral("Periksa perusahaan"), QStringLiteral("Verify company")));
        m_verify->setIcon(iconNamed(QStringLiteral("domain_verification"), Qt::white));
        connect(m_verify, &QPushButton::clicked, this, &ConnectCompanyDialog::checkEntries);

        // Starts with the note and the error hidden. The server box is shown only for the
        // own-server choice.
        setNote({});
        setError({});
        refresh();
        m_accountId->setFocus();
    }

    // Holds default values until checkEntries succeeds. The runner reads it after any result and
    // drops it unless the dialog was accepted.
    const ConnectCompanyEntries& entries() const { return m_entries; }

private:
    Clock& m_clock;
    QString m_cloudAddress;
    // True while testConnection awaits the server. refresh then disables the choice, the server
    // field, the test button and verify, and checkEntries returns early.
    bool m_testing = false;
    ConnectCompanyEntries m_entries;

    QPushButton* m_cloud;
    QPushButton* m_ownServer;
    QLineEdit* m_accountId;
    QLineEdit* m_pin;
    QLineEdit* m_deviceName;
    QWidget* m_serverBox;
    QLineEdit* m_server;
    QPushButton* m_test;
    QLabel* m_note;
    QLabel* m_error;
    QPushButton* m_verify;

    // The account, PIN and device-name fields stay enabled during a test, as does the cancel
    // button, which refresh never touches.
    void refresh()
    {
        m_serverBox->setVisible(m_ownServer->isChecked());
        m_cloud->setEnabled(!m_testing);
        m_ownServer->setEnabled(!m_testing);
        m_server->setEnabled(!m_testing);
        m_test->setEnabled(!m_testing);
        m_verify->setEnabled(!m_testing);
        m_test->setText(m_testing ? tx(QStringLiteral("Menguji koneksi…"), QStringLiteral("Testing connection…"))
                                  : tx(QStringLiteral("Uji koneksi"), QStringLiteral("Test connection")));
    }

    // An empty note hides the label, so no blank row takes up space. setError below works the same
    // way.
    void setNote(const QString& note)
    {
        m_note->setText(note);
        m_note->setVisible(!note.isEmpty());
    }

    void setError(const QString& error)
    {
        m_error->setText(error);
        m_error->setVisible(!error.isEmpty());
    }

    // Cancel stays usable during the test, so the dialog can finish and be deleted while this
    // coroutine is suspended. The QPointer turns null in that case. setupServerAddress rejects a
    // malformed address and verifyCompanyServer reports a failed check; both throw, and
    // setupMessage turns the exception into the text shown.
    QCoro::Task<> testConnection()
    {
        const QPointer<ConnectCompanyDialog> self(this);
        m_testing = true;
        setError({});
        setNote({});
        refresh();
        QString failure;
        try {
            const QString server = setupServerAddress(m_server->text());
            auto verifying = verifyCompanyServer(m_clock, server);
            co_await std::move(verifying);
        } catch (const std::exception& error) {
            failure = setupMessage(error);
        }
        // The dialog is gone, so its widgets and m_testing must not be touched.
        if (!self)
            co_return;
        if (failure.isEmpty())
            setNote(tx(QStringLiteral("Server terhubung."), QStringLiteral("Server reachable.")));
        else
            setError(failure);
        // Cleared only after a result was shown, which re-enables the controls through refresh.
        m_testing = false;
        refresh();
    }

    // The account ID and device name are trimmed, so " 42 " is stored as "42". The PIN is kept
    // exactly as typed. The cloud address from the preset is taken as it is; only an own-server
    // address goes through setupServerAddress, and its failure message stops the accept.
    void checkEntries()
    {
        if (m_testing)
            return;
        const QString accountId = m_accountId->text().trimmed();
        const QString deviceName = m_deviceName->text().trimmed();
        if (accountId.isEmpty() || m_pin->text().size() < kMinimumPinLength || deviceName.isEmpty()) {
            setError(QStringLiteral("Isi ID Pemilik / Admin, PIN minimal 4 karakter, dan nama perangkat."));
            return;
        }
        QString server = m_cloudAddress;
        if (m_ownServer->isChecked()) {
            try {
                server = setupServerAddress(m_server->text());
            } catch (const std::exception& error) {
                setError(setupMessage(error));
                return;
            }
        }
        // The values follow the field order of ConnectCompanyEntries: ownServer, deviceName, pin,
        // serverAddress, accountId.
        m_entries = {m_ownServer->isChecked(), deviceName, m_pin->text(), server, accountId};
        accept();
    }
};

// Shows the company name as a title, with the branch and device names below it. Only the main
// button accepts.
class ConfirmCompanyDialog final : public BackdropDialog {
public:
    ConfirmCompanyDialog(QWidget* window, const QString& companyName, const QString& branchName,
                         const QString& deviceName)
        : BackdropDialog(window, tx(QStringLiteral("Konfirmasi perusahaan"), QStringLiteral("Confirm company")))
    {
        setObjectName(QStringLiteral("confirmCompanyDialog"));
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        auto* company = new QLabel(companyName);
        company->setObjectName(QStringLiteral("confirmCompanyName"));
        company->setWordWrap(true);
        theme::setRole(company, "title");
        column->addWidget(company);
        auto* branch =
            new QLabel(tx(QStringLiteral("Cabang"), QStringLiteral("Branch")) + QStringLiteral(" · ") + branchName);
        branch->setObjectName(QStringLiteral("confirmBranch"));
        column->addWidget(branch);
        auto* device =
            new QLabel(tx(QStringLiteral("Perangkat"), QStringLiteral("Device")) + QStringLiteral(" · ") + deviceName);
        device->setObjectName(QStringLiteral("confirmDevice"));
        column->addWidget(device);
        setBody(body);

        const DialogButtons buttons = addMainButtons(QStringLiteral("confirmCancel"), QStringLiteral("confirmLink"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        // Qt would read the "&" in this text as a shortcut marker, so the text goes through
        // escapeMnemonic before it is set.
        buttons.main->setText(
            escapeMnemonic(tx(QStringLiteral("Hubungkan & Sinkronkan"), QStringLiteral("Connect & Sync"))));
        buttons.main->setIcon(iconNamed(QStringLiteral("sync"), Qt::white));
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
    }
};

}  // namespace

// open() shows the dialog without a nested event loop. The finished signal is awaited after
// open(), and it can only arrive from later events, so it is not missed. The result is nullopt for
// any result other than Accepted.
QCoro::Task<std::optional<ConnectCompanyEntries>> runConnectCompanyDialog(QWidget* window, Clock& clock,
                                                                          ConnectCompanyPreset preset)
{
    auto* dialog = new ConnectCompanyDialog(window, clock, preset);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // The entries are copied first because deleteLater frees the dialog once control returns to
    // the event loop.
    const ConnectCompanyEntries entries = dialog->entries();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return entries;
}

// True only when the dialog finished as Accepted. Closing it any other way gives false.
QCoro::Task<bool> runConfirmCompanyDialog(QWidget* window, QString companyName, QString branchName, QString deviceName)
{
    auto* dialog = new ConfirmCompanyDialog(window, companyName, branchName, deviceName);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly
