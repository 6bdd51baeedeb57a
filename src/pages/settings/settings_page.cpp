/*
 * Builds the settings page as one scrolling column of cards (company, language, printer, QRIS,
 * sync status and server), followed by list rows that each open a flow. The constructor builds
 * every widget once with empty texts, then refresh() fills them from the workspace data and the
 * current language. It runs again on each Workspace::changed signal and on each language change.
 * List rows keep both languages of their texts in ListCard, so retranslate can rewrite them. The
 * count of waiting local service requests is read asynchronously when the page is shown, after
 * flows that can change it, and after each new full load while the page is visible.
 */
#include "pages/settings/settings_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/service_request_store.h"
#include "domain/sync_advice.h"
#include "pages/selling/cash_shifts.h"
#include "pages/selling/qris_merchant_dialog.h"
#include "pages/settings/account_deletion.h"
#include "pages/settings/adaptive_settings_row.h"
#include "pages/settings/backup_actions.h"
#include "pages/settings/busy_icon.h"
#include "pages/settings/company_dialog.h"
#include "pages/settings/connection_diagnostics.h"
#include "pages/settings/diagnostics_dialog.h"
#include "pages/settings/external_backup.h"
#include "pages/settings/guide_dialog.h"
#include "pages/settings/language_switch.h"
#include "pages/settings/printer_dialog.h"
#include "pages/settings/recovery_reset.h"
#include "pages/settings/server_address.h"
#include "pages/settings/service_requests.h"
#include "pages/settings/services_portal.h"
#include "pages/settings/settings_texts.h"
#include "pages/settings/support_ticket.h"
#include "ui/elided_label.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"
#include "workspace/last_sync_label.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace tessaly {

namespace {

// Tints for the avatars of the cards. roundGlyph fills the circle with the tint at 0.16 alpha and
// usually draws the glyph in the same colour at full strength.
const QColor kBlue{0x1E, 0x63, 0xC4};
const QColor kGreen{0x2E, 0x7D, 0x32};
const QColor kAmber{0xB2, 0x6A, 0x00};
const QColor kTeal{0x00, 0x79, 0x6B};
const QColor kPurple{0x6A, 0x1B, 0x9A};
const QColor kRed{0xC6, 0x28, 0x28};
const QColor kBlueGrey{0x54, 0x6E, 0x7A};

// A text in both languages, kept so that a later language change can set it again without
// rebuilding the widget.
struct Bilingual {
    QString indonesian;
    QString english;

    // An empty English text means the Indonesian one is shown in both languages. Otherwise tx is
    // given both texts. Several subtitles below pass {} for English and rely on this.
    QString shown() const { return english.isEmpty() ? indonesian : tx(indonesian, english); }
};

// A word-wrapped label with no text yet, because refresh sets it. Passing a null role leaves the
// theme role unset, so the label keeps the default style.
QLabel* textLabel(const char* objectName, const char* role = nullptr)
{
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    if (role)
        theme::setRole(label, role);
    return label;
}

// The button starts without text. Its caption comes from refresh or ListCard::retranslate, so each
// language change sets it again.
QPushButton* button(const char* objectName, const char* role)
{
    auto* pushButton = new QPushButton;
    pushButton->setObjectName(QLatin1String(objectName));
    theme::setRole(pushButton, role);
    return pushButton;
}

// A round avatar of the diameter with the glyph in the colour on a light tint of the tint colour.
QPixmap roundGlyph(const QString& glyph, const QColor& colour, const QColor& tint, int diameter)
{
    // The pixmap is allocated in device pixels but keeps the logical size, so the circle stays
    // sharp on high-density screens. For example, a diameter of 56 at ratio 2 gives a 112×112
    // pixmap that still lays out as 56×56.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(diameter, diameter) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor background = tint;
    background.setAlphaF(0.16f);
    painter.setBrush(background);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    // The glyph takes half the diameter and is centred. For diameter 56 it is 28 wide, drawn at
    // offset 14 on both axes.
    const int size = diameter / 2;
    iconNamed(glyph, colour).paint(&painter, QRect((diameter - size) / 2, (diameter - size) / 2, size, size));
    painter.end();
    return pixmap;
}

// The glyph colour also serves as the tint, so the circle is a pale version of the glyph's colour.
QLabel* avatarLabel(const char* objectName, const QString& glyph, const QColor& colour, int diameter)
{
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(objectName));
    label->setFixedSize(diameter, diameter);
    label->setPixmap(roundGlyph(glyph, colour, colour, diameter));
    return label;
}

// The tooltip doubles as the title of the photo preview that the click handlers open. The style
// sheet removes the button frame so that only the picture shows.
QToolButton* pictureButton(const char* objectName, int size, const QString& title)
{
    auto* picture = new QToolButton;
    picture->setObjectName(QLatin1String(objectName));
    picture->setToolTip(title);
    picture->setAutoRaise(true);
    picture->setFixedSize(size, size);
    picture->setIconSize(QSize(size, size));
    picture->setCursor(Qt::PointingHandCursor);
    picture->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    return picture;
}

QFrame* cardFrame(const char* objectName)
{
    auto* card = new QFrame;
    card->setObjectName(QLatin1String(objectName));
    theme::setRole(card, "card");
    return card;
}

QFrame* divider()
{
    auto* line = new QFrame;
    theme::setRole(line, "divider");
    return line;
}

// A vertical stack with no margins and half a grid of spacing. The returned holder takes ownership
// of the widgets through its layout.
QWidget* column(const QList<QWidget*>& widgets)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid / 2);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return holder;
}

// Whether the path names an existing file; an empty path names none.
bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Shows the picture of the file on the button, or the avatar when there is none; reads the file only when the
// path changed.
void showPicture(QToolButton* picture, QLabel* avatar, QString& shownPath, const QString& path,
                 const std::function<QPixmap(const QString&)>& render)
{
    // A missing file is treated like an empty path. The file is rendered again only when this
    // value differs from the one last shown.
    const QString existing = fileExists(path) ? path : QString();
    if (existing != shownPath) {
        shownPath = existing;
        const QPixmap pixmap = existing.isEmpty() ? QPixmap() : render(existing);
        picture->setIcon(QIcon(pixmap));
        // A file that cannot be rendered counts as no picture. Because shownPath goes back to
        // empty, the next call with the same path tries to render it again.
        if (pixmap.isNull())
            shownPath.clear();
    }
    // Exactly one of the two is visible: the picture when a rendered file is shown, the avatar
    // otherwise.
    picture->setVisible(!shownPath.isEmpty());
    avatar->setVisible(shownPath.isEmpty());
}

// Runs the action of a button; a failure is logged and shown as a notice.
void startAction(ShellActions* actions, const QString& context, QCoro::Task<> task)
{
    // The failure handler captures the ShellActions pointer, so that object must outlive the task.
    runAction(context, std::move(task), [actions](const QString& failure) { actions->notify(failure); });
}

}  // namespace

// One of the list rows of cards 7 to 22: leading icon, title, subtitle and trailing actions.
struct SettingsPage::ListCard {
    // The row's frame. Its layout is the QHBoxLayout set by addListCard, which addButton appends
    // to.
    QFrame* frame = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    // Kept so that retranslate can set the title and subtitle again after a language change. A
    // subtitle with an empty Indonesian text is never touched by retranslate, which leaves it to
    // refreshListCards.
    Bilingual titleText;
    Bilingual subtitleText;
    // Parallel lists: buttonTexts[i] is the caption of buttons[i]. addButton appends to both
    // together to keep the indices matched.
    QList<QPushButton*> buttons;
    QList<Bilingual> buttonTexts;

    // Appends a button after the title column, so buttons line up on the right in the order they
    // are added. The static_cast relies on addListCard having given the frame a QHBoxLayout. The
    // button itself is the connection's context, so the handler is dropped when the button is
    // destroyed. The return value lets callers adjust the button further, as the reset card does
    // with its icon.
    QPushButton* addButton(const char* objectName, const char* role, Bilingual text, std::function<void()> onClicked)
    {
        QPushButton* action = button(objectName, role);
        action->setMinimumWidth(128);
        QObject::connect(action, &QPushButton::clicked, action, std::move(onClicked));
        static_cast<QHBoxLayout*>(frame->layout())->addWidget(action, 0, Qt::AlignVCenter);
        buttons << action;
        buttonTexts << std::move(text);
        return action;
    }
    void retranslate()
    {
        // Sets all captions from the stored bilingual texts. A computed subtitle keeps its current
        // text until refreshListCards overwrites it.
        title->setText(titleText.shown());
        if (!subtitleText.indonesian.isEmpty())
            subtitle->setText(subtitleText.shown());
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setText(escapeMnemonic(buttonTexts[i].shown()));
    }
};

// The order of the build calls fixes the order of the cards on the page. It also fixes the order
// of m_headings, which refresh fills by index: five headings, because the server card adds none.
SettingsPage::SettingsPage(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QScrollArea(parent), m_workspace(workspace), m_actions(actions)
{
    setObjectName(QStringLiteral("settingsPage"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsColumn"));
    theme::setRole(content, "page");
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(2 * theme::kGrid);

    buildCompanyCard();
    buildLanguageCard();
    buildPrinterCard();
    buildQrisCard();
    buildSyncCard();
    buildServerCard();
    buildListCards();
    m_footer = textLabel("settingsFooter", "muted");
    m_footer->setAlignment(Qt::AlignCenter);
    m_column->addSpacing(theme::kGrid);
    m_column->addWidget(m_footer);
    m_column->addStretch(1);
    setWidget(content);

    // Connected before the first refresh, so every later change of the workspace data rewrites the
    // texts and enabled states.
    connect(&m_workspace, &Workspace::changed, this, &SettingsPage::refresh);
    // Fills all texts for the first time, since the builders leave them empty.
    refresh();
}

// ListCard is a plain struct created with new, so the page deletes it here. Its frame and widgets
// belong to the widget tree and are freed with it.
SettingsPage::~SettingsPage()
{
    qDeleteAll(m_listCards);
}

void SettingsPage::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Counts each time the page appears, because requests may have been stored or sent while it
    // was hidden.
    countWaitingRequests();
}

void SettingsPage::changeEvent(QEvent* event)
{
    // Only a language change triggers a refresh. The base handler still runs for every event type.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QScrollArea::changeEvent(event);
}

QLabel* SettingsPage::addHeading()
{
    // The heading's text is set later by refresh, which matches headings to this list by position.
    QLabel* heading = textLabel("settingsHeading", "title");
    m_headings << heading;
    m_column->addWidget(heading);
    return heading;
}

void SettingsPage::buildCompanyCard()
{
    addHeading();
    m_logo = pictureButton("companyLogo", 80, QStringLiteral("Logo perusahaan"));
    // Previews the file currently shown, not the path in the data. The button is visible only
    // while a picture is shown, so m_logoShown is never empty when it is clicked.
    connect(m_logo, &QToolButton::clicked, this, [this] { showPhotoPreview(this, m_logoShown, m_logo->toolTip()); });
    m_companyAvatar = avatarLabel("companyAvatar", QStringLiteral("business"), kBlue, 80);
    auto* leading = column({m_logo, m_companyAvatar});
    m_companyName = textLabel("companyName", "title");
    m_legalName = textLabel("companyLegalName", "muted");
    m_companyAddress = textLabel("companyAddress");
    m_contactLine = textLabel("companyContact", "muted");
    m_editCompany = button("editCompanyButton", "tonal");
    m_editCompany->setIcon(iconNamed(QStringLiteral("edit"), theme::kPrimary));
    connect(m_editCompany, &QPushButton::clicked, this, [this] {
        // The button is enabled only for users who can manage users; refresh sets this on each
        // run.
        startAction(&m_actions, QStringLiteral("edit the company profile"), companyDialog(m_workspace, m_actions));
    });
    QFrame* card = cardFrame("companyCard");
    auto* layout = new QVBoxLayout(card);
    auto* row = new AdaptiveSettingsRow(leading, column({m_companyName, m_legalName, m_companyAddress, m_contactLine}),
                                        m_editCompany);
    layout->addWidget(row);
    m_adaptiveRows << row;
    m_column->addWidget(card);
}

void SettingsPage::buildLanguageCard()
{
    addHeading();
    m_languageName = textLabel("languageName", "title");
    m_languageNote = textLabel("languageNote", "muted");
    m_languageChoice = new QComboBox;
    m_languageChoice->setObjectName(QStringLiteral("languageChoice"));
    m_languageChoice->addItem(QStringLiteral("Indonesia"), QStringLiteral("id"));
    m_languageChoice->addItem(QStringLiteral("English"), QStringLiteral("en"));
    m_languageChoice->setMinimumWidth(180);
    // activated fires only on the user's choice. refresh sets the index with signals blocked, so
    // it never restarts a switch.
    connect(m_languageChoice, &QComboBox::activated, this, [this](int index) {
        const QString code = m_languageChoice->itemData(index).toString();
        startAction(&m_actions, QStringLiteral("switch the language"),
                    setAppLanguage(m_workspace, m_actions, code, this));
        // The choice shows the language in force until the switch has happened.
        refresh();
    });
    QFrame* card = cardFrame("languageCard");
    auto* layout = new QVBoxLayout(card);
    auto* row = new AdaptiveSettingsRow(avatarLabel("languageIcon", QStringLiteral("language"), kTeal, 56),
                                        column({m_languageName, m_languageNote}), m_languageChoice);
    layout->addWidget(row);
    m_adaptiveRows << row;
    m_column->addWidget(card);
}

void SettingsPage::buildPrinterCard()
{
    addHeading();
    m_printerName = textLabel("printerName", "title");
    m_printerSummary = textLabel("printerSummary", "muted");
    m_configurePrinter = button("configurePrinterButton", "tonal");
    m_configurePrinter->setIcon(iconNamed(QStringLiteral("settings"), theme::kPrimary));
    connect(m_configurePrinter, &QPushButton::clicked, this, [this] {
        startAction(&m_actions, QStringLiteral("set up the printer"), printerDialog(m_workspace, m_actions, this));
    });
    QFrame* card = cardFrame("printerCard");
    auto* layout = new QVBoxLayout(card);
    auto* row = new AdaptiveSettingsRow(avatarLabel("printerIcon", QStringLiteral("print"), kBlue, 56),
                                        column({m_printerName, m_printerSummary}), m_configurePrinter);
    layout->addWidget(row);
    m_adaptiveRows << row;
    m_column->addWidget(card);
}

void SettingsPage::buildQrisCard()
{
    addHeading();
    // The QRIS picture is 90 wide while its fallback avatar is 80. Both share one column, and only
    // one of them is visible at a time.
    m_qrisImage = pictureButton("qrisImage", 90, QStringLiteral("QRIS perusahaan"));
    connect(m_qrisImage, &QToolButton::clicked, this,
            [this] { showPhotoPreview(this, m_qrisShown, m_qrisImage->toolTip()); });
    m_qrisAvatar = avatarLabel("qrisAvatar", QStringLiteral("qr_code_2"), kPurple, 80);
    m_merchantName = textLabel("qrisMerchantName", "title");
    m_nmid = textLabel("qrisNmid", "muted");
    m_qrisNote = textLabel("qrisNote", "muted");
    m_configureQris = button("configureQrisButton", "tonal");
    m_configureQris->setIcon(iconNamed(QStringLiteral("qr_code"), theme::kPrimary));
    connect(m_configureQris, &QPushButton::clicked, this, [this] {
        startAction(&m_actions, QStringLiteral("set up QRIS"), configureQrisMerchant(m_workspace, m_actions));
    });
    QFrame* card = cardFrame("qrisCard");
    auto* layout = new QVBoxLayout(card);
    auto* row = new AdaptiveSettingsRow(column({m_qrisImage, m_qrisAvatar}),
                                        column({m_merchantName, m_nmid, m_qrisNote}), m_configureQris);
    layout->addWidget(row);
    m_adaptiveRows << row;
    m_column->addWidget(card);
}

void SettingsPage::buildSyncCard()
{
    addHeading();
    // A plain label rather than avatarLabel, because refreshSync draws its pixmap from the sync
    // state.
    m_syncAvatar = new QLabel;
    m_syncAvatar->setObjectName(QStringLiteral("syncAvatar"));
    m_syncAvatar->setFixedSize(56, 56);
    m_serverState = textLabel("serverState", "title");
    m_attention = textLabel("attentionLine");
    m_lastSync = textLabel("lastSyncLine", "note");
    m_retry = button("retrySyncButton", "tonal");
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Disabled while the workspace is busy, so a second send cannot start until the first one
        // ends.
        startAction(&m_actions, QStringLiteral("send the queue again"), m_workspace.retryAllSync(m_actions));
    });
    m_errorDivider = divider();
    // Shows at most three lines of the last sync error. refreshSync sets the full text and hides
    // the label, together with its divider, when there is no error.
    m_lastError = new ElidedLabel;
    m_lastError->setObjectName(QStringLiteral("lastSyncError"));
    m_lastError->setMaximumLines(3);
    theme::setRole(m_lastError, "error");
    m_conflictNote = textLabel("conflictNote", "note");
    m_queueDetails = button("queueDetailsButton", "text");
    m_queueDetails->setIcon(iconNamed(QStringLiteral("list"), theme::kPrimary));
    connect(m_queueDetails, &QPushButton::clicked, this,
            [this] { startAction(&m_actions, QStringLiteral("show the sync queue"), m_actions.showSyncDetails()); });

    QFrame* card = cardFrame("syncCard");
    auto* layout = new QVBoxLayout(card);
    layout->setSpacing(theme::kGrid * 3 / 2);
    auto* row = new AdaptiveSettingsRow(m_syncAvatar, column({m_serverState, m_attention, m_lastSync}), m_retry);
    layout->addWidget(row);
    m_adaptiveRows << row;
    layout->addWidget(m_errorDivider);
    layout->addWidget(m_lastError);
    layout->addWidget(divider());
    layout->addWidget(m_conflictNote);
    layout->addWidget(m_queueDetails, 0, Qt::AlignRight);
    m_column->addWidget(card);
}

// The server card has no heading. refresh shows it only to users who can manage users.
void SettingsPage::buildServerCard()
{
    m_serverCard = cardFrame("serverCard");
    auto* layout = new QHBoxLayout(m_serverCard);
    layout->setSpacing(2 * theme::kGrid);
    layout->addWidget(avatarLabel("serverIcon", QStringLiteral("dns"), kBlueGrey, 44));
    m_serverTitle = textLabel("serverTitle");
    layout->addWidget(m_serverTitle, 1);
    m_configureServer = button("configureServerButton", "outlined");
    m_configureServer->setIcon(iconNamed(QStringLiteral("dns"), theme::kText));
    m_configureServer->setMinimumWidth(160);
    connect(m_configureServer, &QPushButton::clicked, this, [this] {
        startAction(&m_actions, QStringLiteral("change the server address"),
                    changeServerAddress(m_workspace, m_actions, this));
    });
    layout->addWidget(m_configureServer);
    m_column->addWidget(m_serverCard);
}

// Builds an empty row and returns it for buttons to be added. The title column has stretch 1, so
// it takes the free width and pushes the buttons to the right. The page owns the returned ListCard
// and frees it in the destructor.
SettingsPage::ListCard* SettingsPage::addListCard(const char* name, const QString& icon, const QColor& colour)
{
    auto* card = new ListCard;
    card->frame = cardFrame(name);
    auto* layout = new QHBoxLayout(card->frame);
    layout->setSpacing(2 * theme::kGrid);
    layout->addWidget(avatarLabel("listCardIcon", icon, colour, 44), 0, Qt::AlignVCenter);
    card->title = textLabel("listCardTitle");
    // A style sheet rather than a theme role, so that the title stays bold whatever role the theme
    // assigns.
    card->title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    card->subtitle = textLabel("listCardSubtitle", "muted");
    layout->addWidget(column({card->title, card->subtitle}), 1);
    m_listCards << card;
    m_column->addWidget(card->frame);
    return card;
}

void SettingsPage::buildListCards()
{
    ShellActions* actions = &m_actions;
    const auto add = [this](const char* name, const QString& icon, const QColor& colour, Bilingual title,
                            Bilingual subtitle) {
        ListCard* card = addListCard(name, icon, colour);
        card->titleText = std::move(title);
        card->subtitleText = std::move(subtitle);
        return card;
    };
    using B = Bilingual;
    // A guarded pointer to the page. anchor.data() becomes null once the page is gone, and the
    // handlers below read it only at click time.
    const QPointer<SettingsPage> anchor(this);
    Workspace* workspace = &m_workspace;
    // A button's handler that runs the flow over this page's window.
    const auto flowOf = [workspace, actions, anchor](const char* what, QCoro::Task<> (*flow)(SellingContext)) {
        return [workspace, actions, anchor, what, flow] {
            startAction(actions, QLatin1String(what), flow(SellingContext{workspace, actions, anchor.data()}));
        };
    };
    // The same for a flow that may store or send local service requests: the card counts them again after it.
    const auto countingFlowOf = [workspace, actions, anchor](const char* what, QCoro::Task<> (*flow)(SellingContext)) {
        // countAfter holds its own guarded pointer, so the recount after the flow is skipped when
        // the page has been destroyed or is hidden.
        return [workspace, actions, anchor, what, flow] {
            startAction(actions, QLatin1String(what),
                        countAfter(anchor, flow(SellingContext{workspace, actions, anchor.data()})));
        };
    };

    // The order of the add calls below is the order of the rows on the page. refreshListCards
    // finds rows by these object names and uses the result without a null check. Every name it
    // looks up must therefore be created here.
    add("diagnosticsCard", QStringLiteral("support_agent"), kBlue,
        B{QStringLiteral("Dukungan & Diagnostik"), QStringLiteral("Support & Diagnostics")},
        B{QStringLiteral("Periksa server, sesi cloud, dan antrean tanpa menampilkan PIN."),
          QStringLiteral("Check the server, cloud session, and queue without revealing PINs.")})
        ->addButton("diagnosticsButton", "tonal", B{QStringLiteral("Periksa"), QStringLiteral("Check")},
                    flowOf("show the diagnostics", showDiagnostics));
    add("notificationsCard", QStringLiteral("notifications_active"), kAmber,
        B{QStringLiteral("Pusat Notifikasi"), QStringLiteral("Notification Center")},
        B{QStringLiteral("Tangani peringatan, tetapkan penanggung jawab, dan pantau eskalasi."),
          QStringLiteral("Acknowledge alerts, assign owners, and monitor escalation.")})
        ->addButton("notificationsButton", "tonal", B{QStringLiteral("Buka"), QStringLiteral("Open")}, [actions] {
            startAction(actions, QStringLiteral("open the notification centre"), actions->showNotificationCenter());
        });
    add("totpCard", QStringLiteral("security"), kGreen,
        B{QStringLiteral("Keamanan TOTP Pemilik"), QStringLiteral("Owner TOTP Security")},
        B{QStringLiteral("Lindungi tutup buku, refund, perubahan harga, perangkat, dan tindakan sensitif lainnya."),
          QStringLiteral("Protect book closing, refunds, price changes, devices, and other sensitive actions.")})
        ->addButton("totpButton", "tonal", B{QStringLiteral("Atur TOTP"), QStringLiteral("Configure TOTP")}, [actions] {
            startAction(actions, QStringLiteral("set up the authenticator"), actions->showTotpSecurity());
        });
    add("verifyBackupCard", QStringLiteral("verified_user"), kTeal,
        B{QStringLiteral("Uji File Backup"), QStringLiteral("Test Backup File")},
        B{QStringLiteral("Periksa kata sandi, integritas, dan struktur backup tanpa mengganti data aktif"),
          QStringLiteral("Verify the password, integrity, and backup structure without replacing active data.")})
        ->addButton("verifyBackupButton", "tonal", B{QStringLiteral("Uji Backup"), QStringLiteral("Test Backup")},
                    flowOf("test a backup file", verifyBackupFile));
    // The English subtitle is empty, so the Indonesian sentence is shown in both languages.
    add("guideCard", QStringLiteral("menu_book"), kPurple,
        B{QStringLiteral("Panduan, Privasi & Syarat Layanan"), QStringLiteral("Guide, Privacy & Terms of Service")},
        B{QStringLiteral("Panduan awal, penggunaan data, ketentuan layanan, dan cara pembaruan tanpa kehilangan "
                         "data."),
          {}})
        ->addButton("guideButton", "tonal", B{QStringLiteral("Baca"), QStringLiteral("Read")},
                    flowOf("show the guide", showGuideAndLegal));
    add("servicesCard", QStringLiteral("miscellaneous_services"), kBlue,
        B{QStringLiteral("Layanan"), QStringLiteral("Services")},
        B{QStringLiteral("Lihat perangkat, tiket dukungan, dan pembaruan aplikasi."),
          QStringLiteral("View devices, support tickets, and application updates.")})
        ->addButton("servicesButton", "tonal", B{QStringLiteral("Lihat"), QStringLiteral("View")},
                    flowOf("show the services portal", showCustomerPortal));
    add("ticketCard", QStringLiteral("confirmation_number"), kTeal,
        B{QStringLiteral("Kirim Tiket Dukungan"), QStringLiteral("Send Support Ticket")},
        B{QStringLiteral("Laporkan kendala beserta diagnostik aman agar penanganan lebih cepat."), {}})
        ->addButton("ticketButton", "tonal", B{QStringLiteral("Buat Tiket"), QStringLiteral("Create Ticket")},
                    countingFlowOf("create a support ticket", createSupportTicket));
    add("accountDeletionCard", QStringLiteral("privacy_tip"), kRed,
        B{QStringLiteral("Privasi & Penghapusan Akun"), QStringLiteral("Privacy & Account Deletion")},
        B{QStringLiteral("Ajukan penghapusan akun dengan verifikasi dan informasi retensi data."), {}})
        ->addButton("accountDeletionButton", "outlined", B{QStringLiteral("Ajukan"), QStringLiteral("Submit")},
                    countingFlowOf("request the account deletion", requestAccountDeletion));
    // No subtitle is given, because refreshListCards writes it from the counted number of waiting
    // requests.
    add("localRequestsCard", QStringLiteral("outbox"), kAmber,
        B{QStringLiteral("Permintaan tersimpan lokal"), QStringLiteral("Request saved locally")}, {})
        ->addButton("localRequestsButton", "tonal", B{QStringLiteral("Lihat"), QStringLiteral("View")},
                    countingFlowOf("show the local service requests", showLocalServiceRequests));

    ListCard* shifts = add("shiftCard", QStringLiteral("point_of_sale"), kGreen,
                           B{QStringLiteral("Shift Kasir & Kas"), QStringLiteral("Cashier Shifts & Cash")},
                           B{QStringLiteral("Buka/tutup kas · ketuk untuk melihat status pusat"), {}});
    // The button opens the shift dialog. A click on the rest of the row is handled in eventFilter
    // and shows the shift history instead.
    shifts->addButton("shiftButton", "tonal", B{QStringLiteral("Kelola Shift"), QStringLiteral("Manage Shifts")},
                      [workspace, actions, anchor] {
                          startAction(actions, QStringLiteral("open or close the shift"),
                                      shiftDialog(SellingContext{workspace, actions, anchor.data()}));
                      });
    // Kept so that eventFilter can recognise the row's frame.
    m_shiftRow = shifts->frame;
    m_shiftRow->setCursor(Qt::PointingHandCursor);
    m_shiftRow->installEventFilter(this);

    ListCard* external =
        add("externalBackupCard", QStringLiteral("cloud_upload"), kBlue,
            B{QStringLiteral("Backup Otomatis Eksternal"), QStringLiteral("Automatic External Backup")}, {});
    // The three buttons appear left to right in this order, after the title column.
    external->addButton("automaticPasswordButton", "text",
                        B{QStringLiteral("Kata sandi otomatis"), QStringLiteral("Automatic password")},
                        flowOf("set the automatic backup password", configureAutomaticBackupPassword));
    external->addButton("chooseProviderButton", "outlined",
                        B{QStringLiteral("Pilih Penyedia"), QStringLiteral("Choose Provider")},
                        flowOf("choose the external backup provider",
                               [](SellingContext context) { return configureCloudBackup(context); }));
    external->addButton("testExternalBackupButton", "tonal",
                        B{QStringLiteral("Uji Sekarang"), QStringLiteral("Test Now")},
                        flowOf("test the external backup", testExternalBackup));
    add("backupCard", QStringLiteral("backup"), kTeal,
        B{QStringLiteral("Backup Data Lokal"), QStringLiteral("Local Data Backup")},
        B{QStringLiteral("Simpan salinan database ke folder pilihan"),
          QStringLiteral("Save a database copy to a selected folder")})
        ->addButton("backupButton", "tonal", B{QStringLiteral("Buat Backup"), QStringLiteral("Create Backup")},
                    flowOf("back up the database", backupDatabase));
    add("restoreCard", QStringLiteral("restore"), kPurple,
        B{QStringLiteral("Pulihkan Backup"), QStringLiteral("Restore Backup")},
        B{QStringLiteral("Ganti data lokal dari file backup yang telah diverifikasi"), {}})
        ->addButton("restoreButton", "tonal", B{QStringLiteral("Pulihkan"), QStringLiteral("Restore")},
                    flowOf("restore the database", restoreDatabase));
    // addButton returns the new button, which lets this row give its only button a red warning
    // icon.
    add("resetCard", QStringLiteral("restart_alt"), kRed,
        B{QStringLiteral("Pemulihan & Reset"), QStringLiteral("Recovery & Reset")},
        B{QStringLiteral("Reset pengaturan, muat ulang data terminal, lepas perangkat, atau kembali ke kondisi "
                         "awal."),
          QStringLiteral("Reset preferences, reload terminal data, release this device, or restore factory state.")})
        ->addButton("resetButton", "outlined", B{QStringLiteral("Kelola"), QStringLiteral("Manage")},
                    flowOf("recover or reset the installation", showRecoveryAndReset))
        ->setIcon(iconNamed(QStringLiteral("warning"), kRed));
    add("systemInfoCard", QStringLiteral("info"), kBlueGrey,
        B{QStringLiteral("Informasi Sistem"), QStringLiteral("System Information")}, {})
        ->addButton("diagnosticsDialogButton", "text", B{QStringLiteral("Diagnostik"), QStringLiteral("Diagnostics")},
                    [this] {
                        startAction(&m_actions, QStringLiteral("show the connection diagnostics"),
                                    showConnectionDiagnostics(window(), m_workspace.data().serverAddress));
                    });
    add("updatesCard", QStringLiteral("system_update"), kGreen,
        B{QStringLiteral("Pembaruan Windows"), QStringLiteral("Windows Updates")},
        B{QStringLiteral("Periksa paket resmi, verifikasi checksum, lalu pasang langsung dari aplikasi."), {}})
        ->addButton("updatesButton", "outlined",
                    B{QStringLiteral("Periksa pembaruan"), QStringLiteral("Check for Updates")}, [workspace] {
                        runAction(QStringLiteral("check for a program update"), workspace->checkWindowsUpdate(false));
                    });
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only mouse releases on the shift row's frame count. Returning true consumes the event once
    // the history flow has started. Every other event goes to the base filter.
    if (watched == m_shiftRow && event->type() == QEvent::MouseButtonRelease) {
        startAction(&m_actions, QStringLiteral("show the shift history"),
                    showShiftHistory(SellingContext{&m_workspace, &m_actions, this}));
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void SettingsPage::refresh()
{
    // Read once at the start; every text and enabled state below comes from this snapshot and the
    // current language.
    const WorkspaceData& data = m_workspace.data();
    const bool owner = m_workspace.canManageUsers();
    // One text per element of m_headings, in build order: company, language, printer, QRIS and
    // sync. Adding a heading to the page needs a matching entry here.
    const QStringList headings{tx(QStringLiteral("Profil Perusahaan"), QStringLiteral("Company Profile")),
                               tx(QStringLiteral("Bahasa Aplikasi"), QStringLiteral("Application Language")),
                               tx(QStringLiteral("Printer & Struk"), QStringLiteral("Printer & Receipts")),
                               tx(QStringLiteral("Pembayaran QRIS"), QStringLiteral("QRIS Payments")),
                               tx(QStringLiteral("Status Sinkronisasi"), QStringLiteral("Sync Status"))};
    for (int i = 0; i < m_headings.size(); ++i)
        m_headings[i]->setText(headings[i]);

    refreshCompany();
    m_editCompany->setEnabled(owner);

    m_languageName->setText(AppLocale::instance().isEnglish() ? QStringLiteral("English")
                                                              : QStringLiteral("Bahasa Indonesia"));
    m_languageNote->setText(tx(QStringLiteral("Berlaku langsung untuk menu, portal, struk, dan laporan."),
                               QStringLiteral("Applies immediately to menus, portal, receipts, and reports.")));
    {
        // The blocker stops setCurrentIndex from emitting the combo box's signals while the index
        // is set from code. If the code is not among the item data, findData gives -1 and the
        // combo box shows no selection.
        const QSignalBlocker quiet(m_languageChoice);
        m_languageChoice->setCurrentIndex(
            m_languageChoice->findData(shownLanguageCode(AppLocale::instance().languageCode())));
    }

    m_printerName->setText(data.printerSetup.printerName.isEmpty()
                               ? tx(QStringLiteral("Printer belum dipilih"), QStringLiteral("No printer selected"))
                               : data.printerSetup.printerName);
    m_printerSummary->setText(printerSummary(data.printerSetup));
    m_configurePrinter->setText(tx(QStringLiteral("Atur Printer"), QStringLiteral("Configure Printer")));

    // Scales the QRIS image to fit 90×90 while keeping its proportions, so a 600×300 image becomes
    // 90×45. A file that fails to load is returned as a null pixmap, and showPicture then shows
    // the avatar.
    showPicture(m_qrisImage, m_qrisAvatar, m_qrisShown, data.company.qrisImagePath, [](const QString& file) {
        const QPixmap source(file);
        return source.isNull() ? source : source.scaled(90, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
    m_merchantName->setText(data.company.qrisMerchantName.isEmpty() ? tx(QStringLiteral("QRIS belum dikonfigurasi"),
                                                                         QStringLiteral("QRIS is not configured"))
                                                                    : data.company.qrisMerchantName);
    m_nmid->setText(QStringLiteral("NMID ") + data.company.qrisNmid);
    // Hidden when there is no NMID, so a bare "NMID " prefix never shows.
    m_nmid->setVisible(!data.company.qrisNmid.isEmpty());
    m_qrisNote->setText(tx(QStringLiteral("Gunakan QRIS resmi merchant untuk menerima pembayaran."),
                           QStringLiteral("Use the merchant’s official QRIS to accept payments.")));
    m_configureQris->setText(tx(QStringLiteral("Atur QRIS"), QStringLiteral("Configure QRIS")));
    // Owner-only, like the company profile button.
    m_configureQris->setEnabled(owner);

    refreshSync();

    m_serverCard->setVisible(owner);
    m_serverTitle->setText(tx(QStringLiteral("Konfigurasi server"), QStringLiteral("Server configuration")));
    m_configureServer->setText(tx(QStringLiteral("Atur Server"), QStringLiteral("Configure Server")));

    refreshListCards();
    // Until the version is known, the footer shows the Indonesian "loading" word in both
    // languages.
    m_footer->setText(QStringLiteral("Orvanet · Versi ") +
                      (data.versionLabel.isEmpty() ? QStringLiteral("memuat…") : data.versionLabel));

    // Counts again only when the page is visible and a full load has finished since the last
    // count. A hidden page catches up in showEvent instead.
    if (isVisible() && data.fullLoads != m_countedAfterLoad)
        countWaitingRequests();
}

void SettingsPage::refreshCompany()
{
    const CompanyProfile& company = m_workspace.data().company;
    showPicture(m_logo, m_companyAvatar, m_logoShown, company.logoPath,
                [](const QString& file) { return roundedPicture(file, 80); });
    m_companyName->setText(company.name);
    m_legalName->setText(company.legalName);
    m_legalName->setVisible(!company.legalName.isEmpty());
    m_companyAddress->setText(company.address);
    m_contactLine->setText(companyContactLine(company));
    m_editCompany->setText(tx(QStringLiteral("Ubah Profil"), QStringLiteral("Edit Profile")));
}

void SettingsPage::refreshSync()
{
    const WorkspaceData& data = m_workspace.data();
    const bool online = data.serverReachable;
    // Online uses green. Offline with pending items in the queue uses amber, and offline with an
    // empty queue uses blue-grey. The glyph itself is green online and amber offline, whatever the
    // queue holds.
    const QColor tint = online ? kGreen : data.queueHealth.pending > 0 ? kAmber : kBlueGrey;
    // Drawn again only when it changes: drawing waits for a free thread of the pool, which a load may hold.
    const QString avatar = (online ? QStringLiteral("online ") : QStringLiteral("offline ")) + tint.name() +
                           QLatin1Char(' ') + QString::number(qApp->devicePixelRatio());
    if (avatar != m_syncAvatarShown) {
        m_syncAvatarShown = avatar;
        m_syncAvatar->setPixmap(roundGlyph(online ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"),
                                           online ? kGreen : kAmber, tint, 56));
    }
    m_serverState->setText(online ? QStringLiteral("Server online") : QStringLiteral("Status server belum diperiksa"));
    m_attention->setText(attentionLine(data));
    m_lastSync->setText(lastSyncLabel(data.lastSuccessfulSync));
    m_retry->setText(tx(QStringLiteral("Kirim Ulang"), QStringLiteral("Retry")));
    // While busy, the button shows busyIcon and stays disabled until a refresh sees the workspace
    // idle.
    m_retry->setIcon(data.busy ? busyIcon() : iconNamed(QStringLiteral("sync"), theme::kPrimary));
    m_retry->setEnabled(!data.busy);
    // An error that is present but empty counts as no error, so an empty "last reason" line is
    // never shown.
    const bool hasError = data.queueHealth.lastError.has_value() && !data.queueHealth.lastError->isEmpty();
    m_errorDivider->setVisible(hasError);
    m_lastError->setVisible(hasError);
    if (hasError)
        m_lastError->setFullText(QStringLiteral("Alasan terakhir: ") + friendlySyncError(*data.queueHealth.lastError));
    m_conflictNote->setText(QStringLiteral(
        "Aturan konflik stok: transaksi offline tetap direkam. Saat tersambung, server menerima penjualan lebih "
        "dahulu, stok pusat tidak pernah negatif, lalu stok cabang diperbarui. Selisih ditandai untuk opname dan "
        "audit."));
    m_queueDetails->setText(tx(QStringLiteral("Lihat detail antrean"), QStringLiteral("View Queue Details")));
}

void SettingsPage::refreshListCards()
{
    const WorkspaceData& data = m_workspace.data();
    const bool owner = m_workspace.canManageUsers();
    // Retranslation runs first. The computed subtitles below then overwrite the rows whose
    // Indonesian subtitle is empty.
    for (ListCard* card : std::as_const(m_listCards))
        card->retranslate();
    const auto cardNamed = [this](const QString& name) -> ListCard* {
        for (ListCard* card : std::as_const(m_listCards)) {
            if (card->frame->objectName() == name)
                return card;
        }
        return nullptr;
    };
    // Every button of these rows is enabled only for users who can manage users.
    for (const char* name : {"totpCard", "verifyBackupCard", "externalBackupCard", "backupCard", "restoreCard"}) {
        for (QPushButton* action : std::as_const(cardNamed(QLatin1String(name))->buttons))
            action->setEnabled(owner);
    }
    // Reset also waits until the workspace is no longer busy.
    cardNamed(QStringLiteral("resetCard"))->buttons.first()->setEnabled(owner && !data.busy);
    cardNamed(QStringLiteral("updatesCard"))->buttons.first()->setEnabled(!data.checkingForUpdate);
    ListCard* systemInfo = cardNamed(QStringLiteral("systemInfoCard"));
    // The diagnostics button is hidden, not disabled, for users who cannot manage users.
    systemInfo->buttons.first()->setVisible(owner);
    // Two lines: the server state, then the active branch id.
    systemInfo->subtitle->setText(
        (data.serverReachable ? tx(QStringLiteral("Server terhubung"), QStringLiteral("Server connected"))
                              : tx(QStringLiteral("Server belum terhubung"), QStringLiteral("Server disconnected"))) +
        QLatin1Char('\n') + tx(QStringLiteral("Cabang aktif"), QStringLiteral("Active branch")) + QStringLiteral(": ") +
        data.activeBranchId);
    cardNamed(QStringLiteral("externalBackupCard"))
        ->subtitle->setText(QStringLiteral("OneDrive, Google Drive, Dropbox, NAS, atau media eksternal. ") +
                            data.backupStatusText + QLatin1Char('.'));
    cardNamed(QStringLiteral("localRequestsCard"))
        ->subtitle->setText(waitingRequestsLine(m_waitingRequests.value_or(0)));
}

// Runs the flow to its end, then recounts if the page still exists and is visible. If the flow
// throws, co_await rethrows before the recount, and the caller's runAction handles the failure.
QCoro::Task<> SettingsPage::countAfter(QPointer<SettingsPage> page, QCoro::Task<> flow)
{
    co_await std::move(flow);
    if (page && page->isVisible())
        page->countWaitingRequests();
}

void SettingsPage::countWaitingRequests()
{
    // The load is stamped before the read starts, so a refresh during the read does not start a
    // second count for the same load. When counts overlap, whichever finishes last sets the
    // number.
    m_countedAfterLoad = m_workspace.data().fullLoads;
    const QPointer<SettingsPage> self(this);
    // The coroutine takes the page and the database as parameters rather than captures. Parameters
    // are copied into the coroutine frame, while captures would live in the lambda object, which
    // is destroyed when this function returns.
    const auto reading = [](QPointer<SettingsPage> page, LocalDatabase* database) -> QCoro::Task<> {
        ServiceRequestStore store(*database);
        auto listing = store.localServiceRequests(true);
        const QList<Row> waiting = co_await std::move(listing);
        // The page may have been destroyed while the read was waiting. The guarded pointer is then
        // null and the result is dropped.
        if (!page)
            co_return;
        // Stored before refreshListCards runs, so the localRequestsCard subtitle shows the new
        // number.
        page->m_waitingRequests = waiting.size();
        page->refreshListCards();
        // Emitted after the subtitle has been updated, so anything listening sees the page already
        // showing the new count.
        Q_EMIT page->waitingRequestsCounted();
    };
    runAction(QStringLiteral("count the waiting service requests"), reading(self, &m_workspace.database()));
}

}  // namespace tessaly

#include "moc_settings_page.cpp"
