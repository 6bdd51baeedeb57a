/*
 * The sign-in page widget. The constructor builds a centred card with the logo, the company name,
 * an editable account chooser, an account-id field, a PIN field, a message line and the sign-in
 * button, then starts load(), which reads the active accounts and the last used id and preselects
 * one. refreshControls() decides which controls show and whether signing in is allowed; it reads
 * m_selected, m_accountIdEntry, m_busy and the device's linked flag, and is called after each of
 * them changes. Enter in either field, or the button, runs login(), which passes a SignInAttempt
 * to signIn() and hands any user it returns to the onAuthenticated callback.
 */
#include "startup/login_page.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/account_store.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "platform/platform_services.h"
#include "startup/cloud_login.h"
#include "startup/sign_in.h"
#include "ui/centered_card_page.h"
#include "ui/elided_label.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Turns a caught exception into the text shown under the PIN: an AppError gives its own message,
// and any other exception gives its what() string read as UTF-8.
QString userMessage(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

// Builds the chooser's item text; a name N and a role R give "N · R". Because the completer
// matches anywhere in the text, typing part of either the name or the role finds the account.
QString accountLabel(const Cashier& account)
{
    return account.name + QStringLiteral(" · ") + account.role;
}

}  // namespace

LoginPage::LoginPage(CompanyProfile company, LocalDatabase& database, DeviceRecord device,
                     Authenticated onAuthenticated, Clock& clock, const PlatformServices& platform, QWidget* parent)
    : QWidget(parent),
      m_company(std::move(company)),
      m_database(database),
      m_device(std::move(device)),
      m_onAuthenticated(std::move(onAuthenticated)),
      m_clock(clock),
      m_client(std::make_unique<CloudLoginClient>(clock))
{
    setObjectName(QStringLiteral("loginPage"));
    auto* page = new CenteredCardPage(420, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    QVBoxLayout* card = page->cardLayout();

    QWidget* logo = nullptr;
    // The rounded picture is only tried when the path is set and the file exists. A missing file,
    // or a picture that comes back null, falls back to the shop avatar of the same 72-pixel size.
    const QPixmap picture = m_company.logoPath.isEmpty() || !QFileInfo::exists(m_company.logoPath)
                                ? QPixmap()
                                : roundedPicture(m_company.logoPath, 72);
    if (!picture.isNull()) {
        auto* label = new QLabel;
        label->setPixmap(picture);
        label->setFixedSize(72, 72);
        logo = label;
    } else {
        logo = shopAvatar(72);
    }
    logo->setObjectName(QStringLiteral("companyLogo"));
    card->addWidget(logo, 0, Qt::AlignHCenter);
    card->addSpacing(theme::kGrid);

    auto* name = new ElidedLabel;
    name->setObjectName(QStringLiteral("companyName"));
    name->setAlignment(Qt::AlignHCenter);
    name->setMaximumLines(2);
    name->setFullText(m_company.name);
    theme::setRole(name, "headline");
    card->addWidget(name);
    m_subtitle = new QLabel;
    m_subtitle->setAlignment(Qt::AlignHCenter);
    theme::setRole(m_subtitle, "title");
    card->addWidget(m_subtitle);
    auto* instruction = new QLabel(QStringLiteral("Pilih pengguna dan masukkan PIN untuk mulai bekerja."));
    instruction->setAlignment(Qt::AlignHCenter);
    instruction->setWordWrap(true);
    theme::setRole(instruction, "muted");
    card->addWidget(instruction);
    card->addSpacing(2 * theme::kGrid);

    m_chooser = new QComboBox;
    m_chooser->setObjectName(QStringLiteral("accountChooser"));
    // The chooser is editable so the user can type to search. NoInsert keeps typed text from
    // becoming a new item, so item indices stay aligned with m_accounts, which chooseAccount
    // relies on.
    m_chooser->setEditable(true);
    m_chooser->setInsertPolicy(QComboBox::NoInsert);
    m_chooser->lineEdit()->setPlaceholderText(QStringLiteral("Cari nama atau peran pengguna"));
    m_chooser->completer()->setFilterMode(Qt::MatchContains);
    m_chooser->completer()->setCompletionMode(QCompleter::PopupCompletion);
    connect(m_chooser, &QComboBox::activated, this, &LoginPage::chooseAccount);
    card->addWidget(m_chooser);

    m_accountIdField = new QLineEdit;
    m_accountIdField->setObjectName(QStringLiteral("accountIdField"));
    m_accountIdField->setInputMethodHints(Qt::ImhPreferUppercase);
    // On a linked installation the sign-in button's enabled state depends on this text, so every
    // edit re-evaluates the controls.
    connect(m_accountIdField, &QLineEdit::textChanged, this, &LoginPage::refreshControls);
    connect(m_accountIdField, &QLineEdit::returnPressed, this, &LoginPage::startLogin);
    m_accountIdBox = captionedField(QStringLiteral("ID pengguna"), m_accountIdField,
                                    QStringLiteral("Gunakan ID akun yang diberikan pengelola toko."));
    card->addWidget(m_accountIdBox);

    m_otherAccountButton = new QPushButton;
    m_otherAccountButton->setObjectName(QStringLiteral("otherAccountButton"));
    m_otherAccountButton->setIcon(iconNamed(QStringLiteral("switch_account"), theme::kPrimary));
    theme::setRole(m_otherAccountButton, "text");
    // Switches to typing another account id: the id box shows and this button hides until
    // chooseAccount clears the flag again.
    connect(m_otherAccountButton, &QPushButton::clicked, this, [this] {
        m_accountIdEntry = true;
        refreshControls();
        m_accountIdField->setFocus();
    });
    card->addWidget(m_otherAccountButton, 0, Qt::AlignLeft);

    m_pinField = new QLineEdit;
    m_pinField->setObjectName(QStringLiteral("pinField"));
    m_pinField->setEchoMode(QLineEdit::Password);
    m_pinField->setMaxLength(12);
    m_pinField->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), m_pinField));
    m_pinField->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_pinField, &QLineEdit::returnPressed, this, &LoginPage::startLogin);
    card->addWidget(captionedField(QStringLiteral("PIN"), m_pinField));

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("loginMessage"));
    m_message->setWordWrap(true);
    theme::setRole(m_message, "error");
    m_message->hide();
    card->addWidget(m_message);
    card->addSpacing(theme::kGrid);

    m_signInButton = new QPushButton;
    m_signInButton->setObjectName(QStringLiteral("signInButton"));
    m_signInButton->setIcon(iconNamed(QStringLiteral("login"), Qt::white));
    theme::setRole(m_signInButton, "primary");
    connect(m_signInButton, &QPushButton::clicked, this, &LoginPage::startLogin);
    card->addWidget(m_signInButton);
    card->addSpacing(theme::kGrid);

    auto* offline = new QLabel(QStringLiteral("Data toko tetap tersedia saat koneksi terputus."));
    theme::setRole(offline, "note");
    auto* offlineLine = new QHBoxLayout;
    offlineLine->setSpacing(theme::kGrid / 2);
    offlineLine->addStretch(1);
    offlineLine->addWidget(iconLabel(QStringLiteral("lock"), theme::kMutedText, 16));
    offlineLine->addWidget(offline);
    offlineLine->addStretch(1);
    card->addLayout(offlineLine);
    m_footer = new QLabel(QStringLiteral("Tessaly POS"));
    m_footer->setObjectName(QStringLiteral("versionLabel"));
    m_footer->setAlignment(Qt::AlignHCenter);
    theme::setRole(m_footer, "note");
    card->addWidget(m_footer);

    setTabOrder(m_chooser, m_accountIdField);
    setTabOrder(m_accountIdField, m_otherAccountButton);
    setTabOrder(m_otherAccountButton, m_pinField);
    setTabOrder(m_pinField, m_signInButton);
    // Focusing the page itself moves the focus on to the PIN field.
    setFocusProxy(m_pinField);

    // The program's version, when the platform knows it.
    const QString version = platform.programVersion().trimmed();
    if (!version.isEmpty())
        m_footer->setText(QStringLiteral("Tessaly POS · Versi ") + version);

    // This runs before any account is known, so at first the id box shows and the chooser hides;
    // load() then changes both.
    retranslate();
    refreshControls();
    m_pinField->setFocus();
    runAction(QStringLiteral("load the accounts of the sign-in page"), load());
}

LoginPage::~LoginPage() = default;

void LoginPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LoginPage::retranslate()
{
    m_subtitle->setText(
        tx(QStringLiteral("Ruang kerja toko Anda siap digunakan"), QStringLiteral("Your store workspace is ready")));
    m_otherAccountButton->setText(
        tx(QStringLiteral("Masuk dengan akun lain"), QStringLiteral("Sign in with another account")));
}

QCoro::Task<> LoginPage::load()
{
    // Each co_await can outlive the page. The QPointer is therefore checked after every wait, and
    // the coroutine ends without touching members once the page is gone.
    const QPointer<LoginPage> self(this);
    AccountStore accounts(m_database);
    auto reading = accounts.cashiers();
    const QList<Cashier> all = co_await std::move(reading);
    if (!self)
        co_return;
    SettingsStore settings(m_database);
    auto lastReading = settings.setting(QStringLiteral("last_cashier_id"));
    const std::optional<QString> lastId = co_await std::move(lastReading);
    if (!self)
        co_return;

    // Only active accounts are offered, in the order the store returned them. For example, A
    // (active), B (inactive) and C (active) give the list A, C.
    m_accounts.clear();
    for (const Cashier& account : all) {
        if (account.active)
            m_accounts.append(account);
    }
    m_selected.reset();
    // The remembered account is preselected only if it is still active; otherwise the first active
    // account is. Example: last id B with the list A, C selects A. With no active accounts nothing
    // is selected.
    for (const Cashier& account : std::as_const(m_accounts)) {
        if (lastId && account.id == *lastId)
            m_selected = account;
    }
    if (!m_selected && !m_accounts.isEmpty())
        m_selected = m_accounts.first();
    // An id the user typed while loading is kept; only an empty field receives the selected
    // account's id.
    if (m_selected && m_accountIdField->text().trimmed().isEmpty())
        m_accountIdField->setText(m_selected->id);
    rebuildChooser();
    refreshControls();
}

void LoginPage::rebuildChooser()
{
    // The combo's signals are blocked while it is cleared and refilled, so the intermediate index
    // changes reach no slot.
    const QSignalBlocker blocker(m_chooser);
    m_chooser->clear();
    for (const Cashier& account : std::as_const(m_accounts))
        m_chooser->addItem(accountLabel(account), account.id);
    // findData gives -1 when the selected id is missing, which leaves the chooser without a
    // current item, as it does when nothing is selected.
    m_chooser->setCurrentIndex(m_selected ? m_chooser->findData(m_selected->id) : -1);
}

void LoginPage::chooseAccount(int index)
{
    // Rejects -1 and out-of-range indices. Items were added in m_accounts order, so a valid index
    // names the same account.
    if (index < 0 || index >= m_accounts.size())
        return;
    m_selected = m_accounts.at(index);
    m_accountIdField->setText(m_selected->id);
    m_accountIdEntry = false;
    setMessage({});
    refreshControls();
    m_pinField->setFocus();
}

void LoginPage::refreshControls()
{
    // The id box shows when no account is selected or the user asked for another account. The
    // other-account button shows only while the box is hidden and the device is linked, because
    // signIn refuses a typed id on an unlinked device unless it is the selected one.
    const bool showAccountId = !m_selected || m_accountIdEntry;
    m_accountIdBox->setVisible(showAccountId);
    m_otherAccountButton->setVisible(!showAccountId && m_device.linked);
    m_chooser->setVisible(!m_accounts.isEmpty());
    // Signing in is allowed when idle and either an account is selected or, on a linked device, an
    // id is typed. For example, an unlinked device without local accounts keeps the button
    // disabled.
    m_signInButton->setEnabled(!m_busy &&
                               (m_selected || (m_device.linked && !m_accountIdField->text().trimmed().isEmpty())));
    m_signInButton->setText(m_busy ? QStringLiteral("Memeriksa akses...") : QStringLiteral("Masuk"));
}

void LoginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_pinField->setFocus();
}

void LoginPage::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // The "invalid" dynamic property feeds style-sheet selectors. Changing the property alone does
    // not restyle the widget, so unpolish and polish make the style read it again.
    m_pinField->setProperty("invalid", !message.isEmpty());
    m_pinField->style()->unpolish(m_pinField);
    m_pinField->style()->polish(m_pinField);
}

void LoginPage::startLogin()
{
    // Enter in both fields and the button all lead here; while an attempt runs, further presses
    // are dropped.
    if (m_busy)
        return;
    runAction(QStringLiteral("sign in"), login());
}

QCoro::Task<> LoginPage::login()
{
    const QPointer<LoginPage> self(this);
    // Busy is set before the first wait, so the button is disabled and startLogin ignores repeated
    // presses.
    m_busy = true;
    setMessage({});
    refreshControls();

    // A typed id takes precedence; an empty field falls back to the selected account's id.
    QString accountId = m_accountIdField->text().trimmed();
    if (accountId.isEmpty() && m_selected)
        accountId = m_selected->id;
    SignInAttempt attempt{accountId, m_selected, m_pinField->text(), m_device};

    std::optional<SignInResult> result;
    QString failure;
    // Exceptions from signIn, such as database failures it passes through, become the shown
    // message instead of leaving the coroutine.
    try {
        auto signingIn = signIn(std::move(attempt), m_database, *m_client, m_clock);
        result = co_await std::move(signingIn);
    } catch (const std::exception& error) {
        failure = userMessage(error);
    }
    if (!self)
        co_return;
    // The result's message is shown even on success, for example an offline notice; when signIn
    // threw, the failure text is shown instead.
    setMessage(result ? result->message : failure);
    // The page stays busy while the callback runs, so no second sign-in can start meanwhile. If
    // the page is deleted during the wait, nothing more is touched.
    if (result && result->user) {
        // A failure here (the router could not take the user) only ends the busy state.
        try {
            auto accepting = m_onAuthenticated(*result->user);
            co_await std::move(accepting);
        } catch (const std::exception&) {
        }
        if (!self)
            co_return;
    }
    m_busy = false;
    refreshControls();
}

}  // namespace tessaly

#include "moc_login_page.cpp"
