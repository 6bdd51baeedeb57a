/*
 * Shows a scrollable page with one centred card. The card holds a badge, the product name, a
 * tagline and three chips, then rows for the version, the developer and the service status, and
 * two support link rows. All translatable and changing texts are set in refresh(). refresh() runs
 * at construction, on Workspace::changed and on a language change, so the language, the version
 * and the reachability stay current. fitMargins adjusts the margins and the card's minimum width
 * to the page size on every resize.
 */
#include "pages/settings/about_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "platform/url_launcher.h"
#include "ui/icons/icon.h"
#include "ui/public_information.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

// The card's maximum width; fitMargins also caps the card's minimum width at this value.
constexpr int kAboutCardWidth = 620;
// A page narrower than this gets the smaller outer and inner margins.
constexpr int kAboutNarrowWidth = 600;
// Every row, plain or a link, is this tall, so the card keeps one rhythm.
constexpr int kAboutRowHeight = 56;

// Every label wraps. A null role leaves the theme's default style.
QLabel* aboutLabel(const char* objectName, const char* role = nullptr)
{
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    if (role)
        theme::setRole(label, role);
    return label;
}

QFrame* aboutDivider()
{
    auto* line = new QFrame;
    theme::setRole(line, "divider");
    return line;
}

// A row with a leading icon, a title and, below it or at its end, the value.
QWidget* aboutRow(const char* objectName, const QString& icon, QLabel* title, QLabel* value, bool valueAtEnd)
{
    auto* row = new QWidget;
    row->setObjectName(QLatin1String(objectName));
    // A minimum rather than a fixed height, so a wrapped value can make the row taller.
    row->setMinimumHeight(kAboutRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, theme::kGrid / 2, 0, theme::kGrid / 2);
    line->setSpacing(2 * theme::kGrid);
    line->addWidget(iconLabel(icon, theme::kPrimary, 24), 0, Qt::AlignVCenter);
    // With the value at the end, the title takes the spare width and the value sits right-aligned.
    // Otherwise the title and value are stacked between two stretches.
    if (valueAtEnd) {
        line->addWidget(title, 1);
        line->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A taller row keeps its title and value together, centred.
        texts->addStretch(1);
        texts->addWidget(title);
        texts->addWidget(value);
        texts->addStretch(1);
        line->addLayout(texts, 1);
    }
    return row;
}

// A row that opens a link: a flat button holding the row.
QPushButton* aboutLinkRow(const char* objectName, const QString& icon, QLabel* title, const QString& value)
{
    auto* button = new QPushButton;
    button->setObjectName(QLatin1String(objectName));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The min-height keeps a link row as tall as a plain one. The hover background is the only
    // sign that the row can be clicked.
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; min-height: %1px; }"
                                         "QPushButton:hover { background: #EEF2FA; border-radius: 8px; }")
                              .arg(kAboutRowHeight));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* valueLabel = aboutLabel("aboutLinkValue", "muted");
    valueLabel->setText(value);
    QWidget* row = aboutRow("aboutLinkRow", icon, title, valueLabel, false);
    // Lets clicks and hovering pass through the inner row to the button that holds it.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(row);
    return button;
}

}  // namespace

AboutPage::AboutPage(Workspace& workspace, ShellActions&, QWidget* parent)
    : QScrollArea(parent),
      m_workspace(workspace),
      m_card(new QFrame),
      m_tagline(aboutLabel("aboutTagline", "muted")),
      m_versionTitle(aboutLabel("aboutVersionTitle")),
      m_version(aboutLabel("aboutVersion")),
      m_developerTitle(aboutLabel("aboutDeveloperTitle")),
      m_statusTitle(aboutLabel("aboutStatusTitle")),
      m_status(aboutLabel("aboutStatus", "muted")),
      m_whatsAppTitle(aboutLabel("aboutWhatsAppTitle")),
      m_emailTitle(aboutLabel("aboutEmailTitle"))
{
    setObjectName(QStringLiteral("aboutPage"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aboutColumn"));
    theme::setRole(content, "page");
    m_column = new QVBoxLayout(content);

    m_card->setObjectName(QStringLiteral("aboutCard"));
    theme::setRole(m_card, "card");
    m_card->setMaximumWidth(kAboutCardWidth);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setSpacing(theme::kGrid * 3 / 2);

    auto* badge = new QLabel;
    badge->setObjectName(QStringLiteral("aboutBadge"));
    badge->setFixedSize(72, 72);
    theme::setRole(badge, "avatar");
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(iconNamed(QStringLiteral("point_of_sale"), theme::kPrimary).pixmap(40, 40));
    m_cardLayout->addWidget(badge, 0, Qt::AlignHCenter);
    QLabel* product = aboutLabel("aboutProduct", "headline");
    product->setText(QStringLiteral("Tessaly POS"));
    product->setAlignment(Qt::AlignCenter);
    m_cardLayout->addWidget(product);
    m_tagline->setAlignment(Qt::AlignCenter);
    m_cardLayout->addWidget(m_tagline);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(theme::kGrid);
    chips->addStretch(1);
    // Creates three empty chips. refresh fills them by index from a list of exactly three texts,
    // so the two counts go together.
    for (int index = 0; index < 3; ++index) {
        QLabel* chip = aboutLabel("aboutChip", "chip");
        chip->setWordWrap(false);
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    m_cardLayout->addLayout(chips);
    m_cardLayout->addWidget(aboutDivider());

    m_version->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    m_cardLayout->addWidget(aboutRow("aboutVersionRow", QStringLiteral("info"), m_versionTitle, m_version, true));
    QLabel* developer = aboutLabel("aboutDeveloper", "muted");
    developer->setText(QStringLiteral("Orvanet"));
    m_cardLayout->addWidget(
        aboutRow("aboutDeveloperRow", QStringLiteral("apartment"), m_developerTitle, developer, false));
    m_cardLayout->addWidget(aboutRow("aboutStatusRow", QStringLiteral("cloud"), m_statusTitle, m_status, false));
    QPushButton* whatsApp = aboutLinkRow("aboutWhatsApp", QStringLiteral("chat"), m_whatsAppTitle,
                                         public_information::kSupportWhatsAppNumber);
    connect(whatsApp, &QPushButton::clicked, this, [this] { openLink(public_information::supportWhatsAppUri()); });
    m_cardLayout->addWidget(whatsApp);
    QPushButton* email =
        aboutLinkRow("aboutEmail", QStringLiteral("mail"), m_emailTitle, public_information::kSupportEmail);
    connect(email, &QPushButton::clicked, this, [this] { openLink(public_information::supportEmailUri()); });
    m_cardLayout->addWidget(email);

    m_column->addWidget(m_card, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_column->addStretch(1);
    setWidget(content);

    // Refreshes the texts whenever the workspace changes, such as when the version label arrives
    // or the reachability changes.
    connect(&m_workspace, &Workspace::changed, this, &AboutPage::refresh);
    // Sets the margins before the first resize event, so the card starts at the right width.
    fitMargins();
    refresh();
}

// Reports the outer margin currently applied: 12 on a narrow page, 24 otherwise. cardMargin
// reports the inner one, 16 or 28.
int AboutPage::listMargin() const
{
    return m_column->contentsMargins().left();
}

int AboutPage::cardMargin() const
{
    return m_cardLayout->contentsMargins().left();
}

void AboutPage::resizeEvent(QResizeEvent* event)
{
    // The base resize runs first, so the viewport width that fitMargins reads is already the new
    // one.
    QScrollArea::resizeEvent(event);
    fitMargins();
}

void AboutPage::changeEvent(QEvent* event)
{
    // A language change reruns refresh so that every tx text is taken again in the new language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QScrollArea::changeEvent(event);
}

void AboutPage::fitMargins()
{
    const bool narrow = width() < kAboutNarrowWidth;
    const int outer = narrow ? 12 : 24;
    const int inner = narrow ? 16 : 28;
    m_column->setContentsMargins(outer, outer, outer, outer);
    m_cardLayout->setContentsMargins(inner, inner, inner, inner);
    // On a 500-pixel page the outer margin is 12, so a 480-pixel viewport gives the card a minimum
    // of min(620, 456) = 456. A wide viewport reaches the 620 cap.
    m_card->setMinimumWidth(std::min(kAboutCardWidth, std::max(0, viewport()->width() - 2 * outer)));
}

void AboutPage::refresh()
{
    const WorkspaceData& data = m_workspace.data();
    m_tagline->setText(tx(QStringLiteral("Satu ruang kerja untuk penjualan, stok, pelanggan, dan laporan toko."),
                          QStringLiteral("One workspace for sales, stock, customers, and store reports.")));
    const QStringList chips{tx(QStringLiteral("Tetap bekerja saat offline"), QStringLiteral("Works offline")),
                            tx(QStringLiteral("Banyak cabang"), QStringLiteral("Multiple branches")),
                            tx(QStringLiteral("Laporan terpusat"), QStringLiteral("Centralized reports"))};
    for (int index = 0; index < m_chips.size(); ++index)
        m_chips[index]->setText(chips[index]);
    m_versionTitle->setText(tx(QStringLiteral("Versi aplikasi"), QStringLiteral("App version")));
    // An empty version label shows "Loading…" until the workspace supplies the label.
    m_version->setText(data.versionLabel.isEmpty() ? tx(QStringLiteral("Memuat…"), QStringLiteral("Loading…"))
                                                   : data.versionLabel);
    m_developerTitle->setText(tx(QStringLiteral("Pengembang"), QStringLiteral("Developer")));
    m_statusTitle->setText(tx(QStringLiteral("Status layanan"), QStringLiteral("Service status")));
    m_status->setText(data.serverReachable ? tx(QStringLiteral("Terhubung"), QStringLiteral("Connected"))
                                           : tx(QStringLiteral("Perlu koneksi"), QStringLiteral("Connection needed")));
    m_whatsAppTitle->setText(tx(QStringLiteral("WhatsApp bantuan"), QStringLiteral("Support on WhatsApp")));
    m_emailTitle->setText(tx(QStringLiteral("Email layanan"), QStringLiteral("Support email")));
}

// The link is opened through the workspace's url launcher plugin, and runAction carries the
// action's description.
void AboutPage::openLink(const QUrl& link)
{
    runAction(QStringLiteral("open a support link"),
              openPublicInformation(this, *m_workspace.plugins().urlLauncher, link));
}

}  // namespace tessaly

#include "moc_about_page.cpp"
