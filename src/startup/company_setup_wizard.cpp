#include "startup/company_setup_wizard.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "platform/file_selector.h"
#include "platform/platform_plugins.h"
#include "startup/public_information.h"
#include "ui/breakpoint_row.h"
#include "ui/centered_card_page.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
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

QString errorMessage(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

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

CompanySetupWizard::CompanySetupWizard(LocalDatabase& database, Completed onCompleted, const PlatformPlugins& plugins,
                                       QWidget* parent)
    : QWidget(parent), m_database(database), m_onCompleted(std::move(onCompleted)), m_plugins(plugins)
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
    m_stepProgress->setRange(0, 3);
    m_stepProgress->setTextVisible(false);
    card->addWidget(m_stepProgress);
    card->addSpacing(theme::kGrid);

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
    connect(m_backButton, &QPushButton::clicked, this, &CompanySetupWizard::previousStep);
    m_nextButton = new QPushButton;
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    theme::setRole(m_nextButton, "primary");
    m_nextButton->setDefault(true);
    connect(m_nextButton, &QPushButton::clicked, this, &CompanySetupWizard::nextStep);
    m_finishButton = new QPushButton;
    m_finishButton->setObjectName(QStringLiteral("finishButton"));
    m_finishButton->setIcon(iconNamed(QStringLiteral("check"), Qt::white));
    theme::setRole(m_finishButton, "primary");
    connect(m_finishButton, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            runAction(QStringLiteral("save the new store"), finish());
    });
    navigation->addWidget(m_backButton);
    navigation->addStretch(1);
    navigation->addWidget(m_nextButton);
    navigation->addWidget(m_finishButton);
    m_page->footerLayout()->addLayout(navigation);

    const QList<QLineEdit*> fields{m_companyName,   m_legalName,      m_taxId,   m_phone,
                                   m_email,         m_companyAddress, m_logo,    m_branchName,
                                   m_branchAddress, m_adminName,      m_adminPin};
    for (QLineEdit* input : fields) {
        connect(input, &QLineEdit::textChanged, this, [this] { setMessage({}); });
        // Enter moves on, as the step's main button does.
        connect(input, &QLineEdit::returnPressed, this, [this] {
            if (m_step < 3)
                nextStep();
            else if (!m_busy)
                runAction(QStringLiteral("save the new store"), finish());
        });
    }

    retranslate();
    showStep();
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
    m_logo->setReadOnly(true);
    auto* pick = new QToolButton;
    pick->setObjectName(QStringLiteral("pickLogoButton"));
    pick->setIcon(iconNamed(QStringLiteral("image_search"), theme::kPrimary));
    pick->setIconSize(QSize(24, 24));
    pick->setToolTip(QStringLiteral("Pilih gambar"));
    pick->setMinimumSize(theme::kButtonHeight, theme::kButtonHeight);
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
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CompanySetupWizard::retranslate()
{
    m_privacyButton->setText(tx(QStringLiteral("Kebijakan privasi"), QStringLiteral("Privacy Policy")));
    m_backButton->setText(tx(QStringLiteral("Kembali"), QStringLiteral("Back")));
    m_nextButton->setText(tx(QStringLiteral("Lanjut"), QStringLiteral("Continue")));
    m_finishButton->setText(m_busy ? QStringLiteral("…")
                                   : tx(QStringLiteral("Mulai gunakan toko"), QStringLiteral("Start Using Store")));
}

void CompanySetupWizard::showStep()
{
    static const QStringList titles{QStringLiteral("1. Identitas toko"), QStringLiteral("2. Cabang dan logo"),
                                    QStringLiteral("3. Akun pengelola")};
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
    m_finishButton->setVisible(m_step == 3);
    m_nextButton->setEnabled(!m_busy);
    m_finishButton->setEnabled(!m_busy);
    retranslate();
    focusFirstField();
}

void CompanySetupWizard::focusFirstField()
{
    static const QList<QLineEdit * CompanySetupWizard::*> firstFields{
        &CompanySetupWizard::m_companyName, &CompanySetupWizard::m_branchName, &CompanySetupWizard::m_adminName};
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
    focusFirstField();
}

NewStoreEntries CompanySetupWizard::entries() const
{
    return {m_companyName->text(),   m_legalName->text(),      m_taxId->text(),   m_phone->text(),
            m_email->text(),         m_companyAddress->text(), m_logo->text(),    m_branchName->text(),
            m_branchAddress->text(), m_adminName->text(),      m_adminPin->text()};
}

void CompanySetupWizard::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    if (!message.isEmpty())
        m_page->reveal(m_message);
}

void CompanySetupWizard::nextStep()
{
    const auto issue = newStoreStepIssue(m_step, entries());
    setMessage(issue.value_or(QString()));
    if (issue || m_step >= 3)
        return;
    ++m_step;
    showStep();
}

void CompanySetupWizard::previousStep()
{
    if (m_step <= 1)
        return;
    --m_step;
    setMessage({});
    showStep();
}

QCoro::Task<> CompanySetupWizard::finish()
{
    if (const auto issue = newStoreStepIssue(3, entries())) {
        setMessage(*issue);
        co_return;
    }
    const QPointer<CompanySetupWizard> self(this);
    m_busy = true;
    showStep();
    bool failed = false;
    try {
        auto saving = saveNewStore(m_database, entries());
        co_await std::move(saving);
        if (self) {
            auto completing = m_onCompleted();
            co_await std::move(completing);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        setMessage(
            QStringLiteral("Data toko belum dapat disimpan. Periksa ruang penyimpanan perangkat, lalu coba lagi."));
    m_busy = false;
    showStep();
}

QCoro::Task<> CompanySetupWizard::pickLogo()
{
    const QPointer<CompanySetupWizard> self(this);
    std::optional<QString> picked;
    QString failure;
    try {
        auto picking = m_plugins.fileSelector->openFile(QStringLiteral("Logo perusahaan"),
                                                        {QStringLiteral("Gambar (*.png *.jpg *.jpeg *.webp)")});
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

void CompanySetupWizard::openLink(const QUrl& uri)
{
    runAction(QStringLiteral("open a public information page"),
              openPublicInformation(this, *m_plugins.urlLauncher, uri));
}

}  // namespace tessaly

#include "moc_company_setup_wizard.cpp"
