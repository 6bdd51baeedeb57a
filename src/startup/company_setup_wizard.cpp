/*
 * Builds the new-store page: a fixed header with the button to join an existing company and the
 * support links, then a three-step form whose checks come from newStoreStepIssue and whose save
 * goes through saveNewStore. showStep derives every visible title, button and focus from m_step
 * and m_busy, so each change of state ends in showStep or setBusy. Joining a company reads the
 * stored server, asks for details in dialogs, previews and links the device, signs in, syncs and
 * hands the session on. Long actions run as coroutines and check a QPointer after each await,
 * because the wizard may be gone when the await returns.
 */
#include "startup/company_setup_wizard.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "platform/file_selector.h"
#include "platform/platform_plugins.h"
#include "platform/platform_services.h"
#include "startup/cloud_login.h"
#include "startup/company_setup_request.h"
#include "startup/device_link.h"
#include "ui/breakpoint_row.h"
#include "ui/centered_card_page.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/public_information.h"
#include "ui/snack_bar.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Below this width of the card's content, paired fields and buttons stand one above the other.
constexpr int kSideBySideWidth = 500;

// Prefers an AppError's own message and otherwise decodes what() as UTF-8; only the logo picker
// uses this, while the connect flow uses setupMessage instead.
QString errorMessage(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

// Stacks the widgets with no margins and two grid units between them; the trailing stretch keeps
// the fields at the top when the step is given more height than its content needs.
QWidget* column(std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2 * theme::kGrid);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return box;
}

}  // namespace

CompanySetupWizard::CompanySetupWizard(LocalDatabase& database, Completed onCompleted, SessionAccepted onSession,
                                       Clock& clock, const PlatformPlugins& plugins, QString cloudAddress,
                                       QWidget* parent)
    : QWidget(parent),
      m_database(database),
      m_onCompleted(std::move(onCompleted)),
      m_onSession(std::move(onSession)),
      m_clock(clock),
      m_plugins(plugins),
      m_cloudAddress(std::move(cloudAddress))
{
    setObjectName(QStringLiteral("companySetupWizard"));
    m_page = new CenteredCardPage(720, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);
    QVBoxLayout* card = m_page->cardLayout();

    card->addWidget(shopAvatar(72), 0, Qt::AlignHCenter);
    auto* headline = new QLabel(QStringLiteral("Siapkan toko Anda"));
    headline->setAlignment(Qt::AlignHCenter);
    theme::setRole(headline, "headline");
    card->addWidget(headline);
    auto* intro = new QLabel(QStringLiteral("Mulai dengan toko baru atau hubungkan perangkat ke toko yang sudah ada."));
    intro->setAlignment(Qt::AlignHCenter);
    intro->setWordWrap(true);
    theme::setRole(intro, "muted");
    card->addWidget(intro);

    m_connectProgress = new QProgressBar;
    m_connectProgress->setObjectName(QStringLiteral("connectProgress"));
    // A range of 0 to 0 makes the bar move without showing a value; setBusy shows it only while a
    // progress text is set.
    m_connectProgress->setRange(0, 0);
    m_connectProgress->setTextVisible(false);
    m_connectProgress->setFixedHeight(4);
    card->addWidget(m_connectProgress);
    m_connectProgressText = new QLabel;
    m_connectProgressText->setObjectName(QStringLiteral("connectProgressText"));
    m_connectProgressText->setAlignment(Qt::AlignHCenter);
    theme::setRole(m_connectProgressText, "muted");
    card->addWidget(m_connectProgressText);

    m_connectButton = new QPushButton;
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setIcon(iconNamed(QStringLiteral("devices"), theme::kPrimary));
    theme::setRole(m_connectButton, "outlined");
    // Ignored while busy, so a second click cannot start a second link while the first is still
    // running.
    connect(m_connectButton, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            runAction(QStringLiteral("connect to an existing company"), connectExisting());
    });
    card->addWidget(m_connectButton);

    m_privacyButton = new QPushButton;
    m_privacyButton->setObjectName(QStringLiteral("privacyButton"));
    theme::setRole(m_privacyButton, "text");
    connect(m_privacyButton, &QPushButton::clicked, this, [this] { openLink(public_information::privacyPolicyUri()); });
    card->addWidget(m_privacyButton, 0, Qt::AlignHCenter);

    auto* whatsApp = new QPushButton(QStringLiteral("WhatsApp ") + public_information::kSupportWhatsAppNumber);
    whatsApp->setObjectName(QStringLiteral("whatsAppButton"));
    whatsApp->setIcon(iconNamed(QStringLiteral("chat"), theme::kPrimary));
    connect(whatsApp, &QPushButton::clicked, this, [this] { openLink(public_information::supportWhatsAppUri()); });
    auto* email = new QPushButton(QStringLiteral("Email: ") + public_information::kSupportEmail);
    email->setObjectName(QStringLiteral("emailButton"));
    email->setIcon(iconNamed(QStringLiteral("mail"), theme::kPrimary));
    connect(email, &QPushButton::clicked, this, [this] { openLink(public_information::supportEmailUri()); });
    card->addWidget(new BreakpointRow(kSideBySideWidth, {whatsApp, email}));
    card->addSpacing(theme::kGrid);

    auto* divider = new QFrame;
    theme::setRole(divider, "divider");
    card->addWidget(divider);
    card->addSpacing(theme::kGrid);

    m_stepTitle = new QLabel;
    m_stepTitle->setObjectName(QStringLiteral("stepTitle"));
    theme::setRole(m_stepTitle, "title");
    card->addWidget(m_stepTitle);
    m_stepLabel = new QLabel;
    m_stepLabel->setObjectName(QStringLiteral("stepLabel"));
    theme::setRole(m_stepLabel, "muted");
    card->addWidget(m_stepLabel);
    m_stepProgress = new QProgressBar;
    m_stepProgress->setObjectName(QStringLiteral("stepProgress"));
    // One value per step: showStep sets the value to m_step, so the bar is full on step 3.
    m_stepProgress->setRange(0, 3);
    m_stepProgress->setTextVisible(false);
    card->addWidget(m_stepProgress);
    card->addSpacing(theme::kGrid);

    // The page order must follow m_step, because showStep and focusFirstField use m_step - 1 as
    // the index.
    m_steps = new QStackedWidget;
    m_steps->addWidget(buildCompanyStep());
    m_steps->addWidget(buildBranchStep());
    m_steps->addWidget(buildAdministratorStep());
    card->addWidget(m_steps);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("wizardMessage"));
    m_message->setWordWrap(true);
    theme::setRole(m_message, "error");
    m_message->hide();
    card->addWidget(m_message);

    auto* navigation = new QHBoxLayout;
    m_backButton = new QPushButton;
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setIcon(iconNamed(QStringLiteral("arrow_back"), theme::kPrimary));
    connect(m_backButton, &QPushButton::clicked, this, &CompanySetupWizard::previousStep);
    m_nextButton = new QPushButton;
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_nextButton->setIcon(iconNamed(QStringLiteral("arrow_forward"), Qt::white));
    theme::setRole(m_nextButton, "primary");
    m_nextButton->setDefault(true);
    connect(m_nextButton, &QPushButton::clicked, this, &CompanySetupWizard::nextStep);
    m_finishButton = new QPushButton;
    m_finishButton->setObjectName(QStringLiteral("finishButton"));
    m_finishButton->setIcon(iconNamed(QStringLiteral("check"), Qt::white));
    theme::setRole(m_finishButton, "primary");
    // The same busy guard as the connect button, so a double click cannot save the store twice.
    connect(m_finishButton, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            runAction(QStringLiteral("save the new store"), finish());
    });
    navigation->addWidget(m_backButton);
    navigation->addStretch(1);
    navigation->addWidget(m_nextButton);
    navigation->addWidget(m_finishButton);
    m_finishBusy = new QProgressBar;
    m_finishBusy->setObjectName(QStringLiteral("finishBusy"));
    m_finishBusy->setRange(0, 0);
    m_finishBusy->setTextVisible(false);
    m_finishBusy->setFixedSize(4 * theme::kGrid, theme::kGrid / 2);
    navigation->addWidget(m_finishBusy, 0, Qt::AlignVCenter);
    m_page->footerLayout()->addLayout(navigation);

    // The field pointers are set only inside the build*Step calls above, so this list has to come
    // after them.
    const QList<QLineEdit*> fields{m_companyName,   m_legalName,      m_taxId,   m_phone,
                                   m_email,         m_companyAddress, m_logo,    m_branchName,
                                   m_branchAddress, m_adminName,      m_adminPin};
    for (QLineEdit* input : fields) {
        // Any edit hides the validation message that is currently shown.
        connect(input, &QLineEdit::textChanged, this, [this] { setMessage({}); });
        // Enter moves on, as the step's main button does.
        connect(input, &QLineEdit::returnPressed, this, [this] {
            // Before step 3 Enter acts like Continue, which still checks the current step; on step
            // 3 it saves, guarded by the busy flag like the finish button.
            if (m_step < 3)
                nextStep();
            else if (!m_busy)
                runAction(QStringLiteral("save the new store"), finish());
        });
    }

    // The first call of showStep happens here, through setBusy: it gives the buttons their texts,
    // shows the current step and sets the focus.
    setBusy(false);
}

QLineEdit* CompanySetupWizard::field(const QString& objectName, const QString& initialText)
{
    auto* input = new QLineEdit(initialText);
    input->setObjectName(objectName);
    return input;
}

QWidget* CompanySetupWizard::buildCompanyStep()
{
    m_companyName = field(QStringLiteral("companyNameField"));
    m_legalName = field(QStringLiteral("legalNameField"));
    m_taxId = field(QStringLiteral("taxIdField"));
    m_phone = field(QStringLiteral("phoneField"));
    m_email = field(QStringLiteral("emailField"));
    m_companyAddress = field(QStringLiteral("companyAddressField"));

    // Phone and email share one row, which stacks them one above the other below kSideBySideWidth.
    auto* contact = new BreakpointRow(kSideBySideWidth, {captionedField(QStringLiteral("Telepon"), m_phone),
                                                         captionedField(QStringLiteral("Email"), m_email)});
    contact->setObjectName(QStringLiteral("contactRow"));
    return column({captionedField(QStringLiteral("Nama perusahaan *"), m_companyName),
                   captionedField(QStringLiteral("Nama badan hukum"), m_legalName),
                   captionedField(QStringLiteral("NPWP / Nomor pajak"), m_taxId), contact,
                   captionedField(QStringLiteral("Alamat perusahaan"), m_companyAddress)});
}

QWidget* CompanySetupWizard::buildBranchStep()
{
    m_logo = field(QStringLiteral("logoField"));
    // Read-only, so the only way to fill it is pickLogo, which writes the chosen file's path.
    m_logo->setReadOnly(true);
    auto* pick = new QToolButton;
    pick->setObjectName(QStringLiteral("pickLogoButton"));
    pick->setIcon(iconNamed(QStringLiteral("image_search"), theme::kPrimary));
    pick->setIconSize(QSize(24, 24));
    pick->setToolTip(QStringLiteral("Pilih gambar"));
    pick->setMinimumSize(theme::kButtonHeight, theme::kButtonHeight);
    // No busy guard here, so the picker can also be opened while the store is being saved or a
    // device linked.
    connect(pick, &QToolButton::clicked, this,
            [this] { runAction(QStringLiteral("pick the company logo"), pickLogo()); });
    auto* logoRow = new QWidget;
    auto* logoLayout = new QHBoxLayout(logoRow);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->setSpacing(theme::kGrid);
    logoLayout->addWidget(m_logo, 1);
    logoLayout->addWidget(pick);

    m_branchName = field(QStringLiteral("branchNameField"), QStringLiteral("Cabang Utama"));
    m_branchAddress = field(QStringLiteral("branchAddressField"));
    return column({captionedField(QStringLiteral("Logo perusahaan"), logoRow),
                   captionedField(QStringLiteral("Nama cabang utama *"), m_branchName),
                   captionedField(QStringLiteral("Alamat cabang"), m_branchAddress)});
}

QWidget* CompanySetupWizard::buildAdministratorStep()
{
    m_adminName = field(QStringLiteral("adminNameField"), QStringLiteral("Administrator"));
    m_adminPin = field(QStringLiteral("adminPinField"));
    m_adminPin->setEchoMode(QLineEdit::Password);
    // The length limit and the validator both allow at most 12 digits; the six-digit minimum from
    // the caption is not enforced by this field.
    m_adminPin->setMaxLength(12);
    m_adminPin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), m_adminPin));
    m_adminPin->setInputMethodHints(Qt::ImhDigitsOnly);
    return column({captionedField(QStringLiteral("Nama administrator *"), m_adminName),
                   captionedField(QStringLiteral("PIN administrator (minimal 6 angka)"), m_adminPin,
                                  QStringLiteral("Hindari PIN berurutan atau angka yang sama."))});
}

void CompanySetupWizard::changeEvent(QEvent* event)
{
    // Relabels the buttons when the application's language changes; the other labels keep their
    // texts.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CompanySetupWizard::retranslate()
{
    m_connectButton->setText(tx(QStringLiteral("Hubungkan ke perusahaan"), QStringLiteral("Connect to company")));
    m_privacyButton->setText(tx(QStringLiteral("Kebijakan privasi"), QStringLiteral("Privacy Policy")));
    m_backButton->setText(tx(QStringLiteral("Kembali"), QStringLiteral("Back")));
    m_nextButton->setText(tx(QStringLiteral("Lanjut"), QStringLiteral("Continue")));
    m_finishButton->setText(tx(QStringLiteral("Mulai gunakan toko"), QStringLiteral("Start Using Store")));
}

void CompanySetupWizard::showStep()
{
    static const QStringList titles{QStringLiteral("1. Identitas toko"), QStringLiteral("2. Cabang dan logo"),
                                    QStringLiteral("3. Akun pengelola")};
    // titles.at needs m_step between 1 and 3, which nextStep and previousStep keep: one stops at
    // 3, the other at 1.
    m_stepTitle->setText(titles.at(m_step - 1));
    m_stepLabel->setText(QStringLiteral("Langkah %1 dari 3").arg(m_step));
    m_stepProgress->setValue(m_step);
    m_steps->setCurrentIndex(m_step - 1);
    // The card is as tall as the step shown, so the step's message sits right under its fields.
    for (int index = 0; index < m_steps->count(); ++index) {
        const auto policy = index == m_step - 1 ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_steps->widget(index)->setSizePolicy(policy, policy);
    }
    m_backButton->setVisible(m_step > 1);
    m_nextButton->setVisible(m_step < 3);
    // While the store is saved a small progress indicator stands in for the button.
    m_finishButton->setVisible(m_step == 3 && !m_busy);
    m_finishBusy->setVisible(m_step == 3 && m_busy);
    // Back stays enabled while busy; only Continue, finish and connect are disabled.
    m_nextButton->setEnabled(!m_busy);
    m_finishButton->setEnabled(!m_busy);
    m_connectButton->setEnabled(!m_busy);
    // Calling retranslate on every step change means the constructor's setBusy call is what first
    // sets the button texts.
    retranslate();
    focusFirstField();
}

void CompanySetupWizard::focusFirstField()
{
    // Pointers to members, indexed by m_step - 1, pick the first field of each step; for example
    // step 2 focuses the branch name.
    static const QList<QLineEdit * CompanySetupWizard::*> firstFields{
        &CompanySetupWizard::m_companyName, &CompanySetupWizard::m_branchName, &CompanySetupWizard::m_adminName};
    // setFocusProxy runs even while hidden, so a later focus on the wizard still lands on the
    // right field.
    QLineEdit* first = this->*firstFields.at(m_step - 1);
    // The router focuses the page it shows; the proxy hands that on to the step's first field.
    setFocusProxy(first);
    // Once the store is saved the router has moved on: a hidden wizard must not take the focus from the next page.
    if (isVisible())
        first->setFocus();
}

void CompanySetupWizard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focuses again once shown, because focusFirstField skips setFocus while the wizard is hidden.
    focusFirstField();
}

NewStoreEntries CompanySetupWizard::entries() const
{
    // The braces fill NewStoreEntries in order, so this list has to follow the order of its
    // fields.
    return {m_companyName->text(),   m_legalName->text(),      m_taxId->text(),   m_phone->text(),
            m_email->text(),         m_companyAddress->text(), m_logo->text(),    m_branchName->text(),
            m_branchAddress->text(), m_adminName->text(),      m_adminPin->text()};
}

void CompanySetupWizard::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // Only a non-empty message is revealed in the card; clearing the message just hides the label.
    if (!message.isEmpty())
        m_page->reveal(m_message);
}

void CompanySetupWizard::nextStep()
{
    // Checks only the current step: with an issue the step stays and its message is shown, and
    // without one the message is cleared. On step 3 nothing moves on, because saving only happens
    // in finish.
    const auto issue = newStoreStepIssue(m_step, entries());
    setMessage(issue.value_or(QString()));
    if (issue || m_step >= 3)
        return;
    ++m_step;
    showStep();
}

void CompanySetupWizard::previousStep()
{
    // Back on step 1 does nothing; otherwise it goes back without any check and clears the
    // message.
    if (m_step <= 1)
        return;
    --m_step;
    setMessage({});
    showStep();
}

QCoro::Task<> CompanySetupWizard::finish()
{
    // Checks step 3 again, because Enter in a field and the finish button reach this point without
    // going through nextStep.
    if (const auto issue = newStoreStepIssue(3, entries())) {
        setMessage(*issue);
        co_return;
    }
    // The QPointer turns null if the wizard is destroyed during an await, which may happen once
    // m_onCompleted lets the router move on.
    const QPointer<CompanySetupWizard> self(this);
    setBusy(true);
    bool failed = false;
    try {
        auto saving = saveNewStore(m_database, entries());
        co_await std::move(saving);
        // m_onCompleted is a member, so it is called only while the wizard still exists.
        if (self) {
            auto completing = m_onCompleted();
            co_await std::move(completing);
        }
    } catch (const std::exception&) {
        // A failure in saving and a failure in the completion callback both lead to the same
        // storage message.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        setMessage(
            QStringLiteral("Data toko belum dapat disimpan. Periksa ruang penyimpanan perangkat, lalu coba lagi."));
    // Also runs after a success, which brings the finish button back if the wizard is still there.
    setBusy(false);
}

QCoro::Task<> CompanySetupWizard::pickLogo()
{
    const QPointer<CompanySetupWizard> self(this);
    std::optional<QString> picked;
    QString failure;
    try {
        auto picking = m_plugins.fileSelector->openFile(QStringLiteral("Logo perusahaan"),
                                                        {QStringLiteral("Gambar (*.png *.jpg *.jpeg *.webp)")});
        // An empty result leaves the logo field as it was; only an actual path replaces its text.
        picked = co_await std::move(picking);
    } catch (const std::exception& error) {
        failure = errorMessage(error);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showSnackBar(this, QStringLiteral("Tidak dapat membuka pemilih logo: ") + failure);
    else if (picked)
        m_logo->setText(*picked);
}

void CompanySetupWizard::setBusy(bool busy, const QString& progressText)
{
    // An empty progress text hides the connect bar and its text; finish passes none, so only the
    // connect flow shows them.
    m_busy = busy;
    m_connectProgressText->setText(progressText);
    m_connectProgress->setVisible(!progressText.isEmpty());
    m_connectProgressText->setVisible(!progressText.isEmpty());
    showStep();
}

QCoro::Task<ConnectCompanyPreset> CompanySetupWizard::connectPreset()
{
    ConnectCompanyPreset preset;
    // The built-in cloud address, with trailing slashes chopped; the stored address below is
    // chopped the same way, so the two can be compared.
    preset.cloudAddress = setupServerAddress(m_cloudAddress);
    QString stored = m_cloudAddress;
    try {
        SettingsStore settings(m_database);
        auto reading = settings.serverUrl();
        stored = co_await std::move(reading);
    } catch (const std::exception&) {
        // An unreadable stored address counts as the cloud.
    }
    while (stored.endsWith(QLatin1Char('/')))
        stored.chop(1);
    // Any stored address other than the cloud address means an own server, and the dialog offers
    // it already filled in.
    preset.ownServer = stored != preset.cloudAddress;
    if (preset.ownServer)
        preset.serverAddress = stored;
    const QString hostName = m_plugins.services->hostName().trimmed();
    // A blank host name falls back to a fixed device name, so the device name in the preset is
    // never empty.
    preset.deviceName = hostName.isEmpty() ? QStringLiteral("Perangkat tambahan") : hostName;
    co_return preset;
}

QCoro::Task<> CompanySetupWizard::connectExisting()
{
    const QPointer<CompanySetupWizard> self(this);
    auto presetting = connectPreset();
    const ConnectCompanyPreset preset = co_await std::move(presetting);
    // Reading the preset awaits the database; if the wizard was destroyed or hidden in the
    // meantime, no dialog opens.
    if (!self || !isVisible())
        co_return;
    auto asking = runConnectCompanyDialog(window(), m_clock, preset);
    const std::optional<ConnectCompanyEntries> entries = co_await std::move(asking);
    // A dismissed dialog gives no entries and ends the flow before the busy state is set.
    if (!self || !isVisible() || !entries)
        co_return;

    setBusy(true, tx(QStringLiteral("Memeriksa perusahaan…"), QStringLiteral("Verifying company…")));
    bool linked = false;
    bool stopped = false;
    QString failure;
    try {
        DeviceLinkRequest request{entries->serverAddress, {}, entries->deviceName, entries->accountId, entries->pin};
        auto readingDevice = readDeviceRecord(m_database);
        // The request carries the id from this installation's stored device record, so the server
        // links this device.
        request.deviceId = (co_await std::move(readingDevice)).deviceId;
        // Only an own server gets a health check first; with the cloud the flow goes straight to
        // the preview.
        if (entries->ownServer) {
            auto verifying = verifyCompanyServer(m_clock, request.server);
            co_await std::move(verifying);
        }
        auto previewing = previewDeviceLink(m_clock, request);
        const DeviceLinkPreview preview = co_await std::move(previewing);
        // stopped records that the wizard was destroyed or hidden while it waited; in that case no
        // dialog opens and no failure is shown.
        stopped = !self || !isVisible();
        bool confirmed = false;
        if (!stopped) {
            auto confirming =
                runConfirmCompanyDialog(window(), preview.companyName, preview.branchName, request.deviceName);
            confirmed = co_await std::move(confirming);
            // After the confirm dialog only destruction counts as stopped, so a wizard hidden at
            // that point can still go on and link.
            stopped = !self;
        }
        // A declined confirmation ends the flow without linking and without any message.
        if (!stopped && confirmed) {
            setBusy(true, tx(QStringLiteral("Menghubungkan perangkat…"), QStringLiteral("Linking device…")));
            auto linking = linkDevice(m_clock, request, preview.branchId);
            const LinkedCompany company = co_await std::move(linking);
            auto saving = saveLinkedCompany(m_database, request.server, company, request.pin);
            co_await std::move(saving);
            // From here on the device is linked and its company is saved; any later failure in
            // sign-in, sync or hand-over gets the sign-in advice instead of the "could not
            // connect" message.
            linked = true;

            CloudLoginClient client(m_clock);
            auto signingIn = signInLinkedAccount(client, m_clock, request);
            const std::shared_ptr<CloudSession> session = co_await std::move(signingIn);
            if (self)
                setBusy(true, tx(QStringLiteral("Memuat data toko…"), QStringLiteral("Loading store data…")));
            // Sync problems come back as text: the device stays linked and a hint to use Sync is
            // shown instead of a failure.
            auto syncing = runInitialSync(m_database, *session, request.deviceId, m_clock, company.branchId);
            const QString syncFailure = co_await std::move(syncing);
            if (self && !syncFailure.isEmpty())
                showSnackBar(this, tx(QStringLiteral("Perangkat sudah terhubung. Data belum lengkap. Gunakan "
                                                     "Sinkronkan untuk melanjutkan."),
                                      QStringLiteral("Device linked. Use Sync to finish loading store data.")));
            if (self) {
                // The signed-in user is built from the linked account's id, name and role, the PIN
                // just entered and the new session.
                auto handing = m_onSession(AuthenticatedUser{
                    Cashier{company.userId, company.userName, request.pin, company.role, true}, session});
                co_await std::move(handing);
            }
        }
    } catch (const std::exception& error) {
        // Turns any failure into the connection advice or the cleaned error text; which of the two
        // messages is shown depends on linked.
        failure = setupMessage(error);
    }
    if (!self)
        co_return;
    // Nothing is shown when the flow was stopped or the wizard is hidden, for example after the
    // hand-over has already moved the router on.
    if (!stopped && !failure.isEmpty() && isVisible()) {
        if (!linked) {
            showSnackBar(
                this, tx(QStringLiteral("Perangkat belum terhubung: "), QStringLiteral("Device could not connect: ")) +
                          failure);
        } else {
            showSnackBar(this, tx(QStringLiteral("Perangkat sudah terhubung. Masuk kembali untuk memuat data toko."),
                                  QStringLiteral("Device linked. Sign in to load store data.")));
            // The device is already saved as linked, so the completion callback still runs and
            // lets the router leave the set-up.
            auto completing = m_onCompleted();
            co_await std::move(completing);
            if (!self)
                co_return;
        }
    }
    // Also reached after a declined confirmation or a successful hand-over, clearing the busy
    // state and the progress text if the wizard still exists.
    setBusy(false);
}

void CompanySetupWizard::openLink(const QUrl& uri)
{
    // Runs without the busy guard, so the support and privacy links work while a save or a link is
    // in progress.
    runAction(QStringLiteral("open a public information page"),
              openPublicInformation(this, *m_plugins.urlLauncher, uri));
}

}  // namespace tessaly

#include "moc_company_setup_wizard.cpp"
