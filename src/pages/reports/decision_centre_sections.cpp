/*
 * Builds the widgets of the decision page from JSON rows and workspace data: a welcome card, a
 * getting-started card, cards for recommended actions, and list rows for inventory risks,
 * best-selling products and branches. Every builder returns a new widget without a parent, so the
 * caller must place it in a layout or delete it. Labels and figures come from the
 * decision_centre_values helpers. Buttons and cards that change page call ShellActions::openPage,
 * and most of them first check Workspace::canAccessPage. The click handlers hold workspace and
 * actions by reference, so both must outlive the widgets.
 */
#include "pages/reports/decision_centre_sections.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "domain/json_reading.h"
#include "pages/reports/decision_centre_values.h"
#include "pages/selling/product_dialog.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Page numbers passed to canAccessPage and openPage. decisionActionTarget writes the same numbers
// as literals (0, 1 and 7), so a change here must also be made there.
constexpr int kInsightSalesPage = 0;
constexpr int kInsightProductsPage = 1;
constexpr int kInsightReportsPage = 7;

// The first present, non-null member of the keys; null when none is.
const Json& firstPresentMember(const Json& row, std::initializer_list<const char*> keys)
{
    // Keys are tried in the order given, so the first key has priority; a key whose member reads
    // as null counts as absent.
    for (const char* key : keys) {
        const Json& value = jsonMember(row, key);
        if (!value.is_null())
            return value;
    }
    // Static so that the returned reference stays valid after the call; a local would dangle.
    static const Json none;
    return none;
}

QString insightTextOr(const Json& value, const QString& fallback)
{
    // Only null takes the fallback; any other JSON type, including an empty string, goes through
    // jsonText.
    return value.is_null() ? fallback : jsonText(value);
}

// A null role leaves the theme role unset, so the caller can style the label itself, as the action
// target label does.
QLabel* decisionText(const QString& text, const char* role)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (role)
        theme::setRole(label, role);
    return label;
}

// A round picture of `diameter` pixels from the file, or nothing when it cannot be read.
std::optional<QPixmap> roundPicture(const QString& file, int diameter)
{
    // An empty path or a path that is not a regular file gives nothing before QPixmap tries to
    // load it; an unreadable image is caught just below.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    const QPixmap picture(file);
    if (picture.isNull())
        return std::nullopt;
    // Expanding scales the shorter side to the diameter and lets the longer side overflow. For
    // example, an 80×40 picture at diameter 40 stays 80×40, is drawn at x = (40 − 80) / 2 = −20,
    // and the circular clip crops both ends.
    const QPixmap scaled = picture.scaled(diameter, diameter, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap round(diameter, diameter);
    // The transparent fill keeps the corners outside the circle see-through.
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, diameter, diameter);
    painter.setClipPath(circle);
    painter.drawPixmap((diameter - scaled.width()) / 2, (diameter - scaled.height()) / 2, scaled);
    return round;
}

// A radius of half the diameter turns the square label into a circle; at 40 px the radius is 20
// px.
QLabel* insightAvatar(int diameter)
{
    auto* avatar = new QLabel;
    avatar->setFixedSize(diameter, diameter);
    avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(avatar, "avatar");
    avatar->setStyleSheet(QStringLiteral("border-radius: %1px; font-size: 18px;").arg(diameter / 2));
    return avatar;
}

// A row of a list section: leading widget, title over subtitle, and a large text at the right.
QWidget* decisionListRow(QWidget* leading, const QString& title, const QString& subtitle, const QString& trailing,
                         const char* objectName)
{
    auto* row = new QFrame;
    row->setObjectName(QString::fromLatin1(objectName));
    theme::setRole(row, "card");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    layout->addWidget(leading);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(decisionText(title, "title"));
    texts->addWidget(decisionText(subtitle, "muted"));
    // Stretch 1 gives the title and subtitle all the spare width, which keeps the trailing value
    // at the right edge.
    layout->addLayout(texts, 1);
    auto* value = new QLabel(trailing);
    value->setObjectName(QStringLiteral("decisionRowValue"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    theme::setRole(value, "headline");
    layout->addWidget(value);
    return row;
}

// A status chip of the welcome card: a pill with a faint white fill and border, an icon and bold text.
QWidget* welcomeSignal(const QString& icon, const QString& text)
{
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("decisionServerChip"));
    chip->setStyleSheet(
        QStringLiteral("#decisionServerChip { background: rgba(255,255,255,0.14); "
                       "border: 1px solid rgba(255,255,255,0.35); border-radius: 15px; }"));
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(10, 4, 12, 4);
    layout->setSpacing(6);
    // The icon is white because the chip sits on the welcome card's dark gradient.
    layout->addWidget(iconLabel(icon, QColor(Qt::white), 16));
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("decisionServerText"));
    label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt;"));
    layout->addWidget(label);
    return chip;
}

}  // namespace

// A card with an empty callback takes no focus and keeps the default cursor, so it looks and acts
// like a plain frame.
DecisionActionCard::DecisionActionCard(std::function<void()> activate, QWidget* parent)
    : QFrame(parent), m_activate(std::move(activate))
{
    if (m_activate) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
}

void DecisionActionCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler runs first. The callback then fires only for a left-button release inside
    // the card, so pressing and then dragging out of the card cancels the action.
    QFrame::mouseReleaseEvent(event);
    if (m_activate && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_activate();
}

void DecisionActionCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Returning without calling the base handler consumes the key; any other key, or any key when
    // there is no callback, goes to QFrame.
    if (m_activate && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        m_activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

QWidget* decisionWelcomeCard(Workspace& workspace, ShellActions& actions, const QString& branchLabel)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("decisionWelcome"));
    card->setStyleSheet(
        QStringLiteral("#decisionWelcome { border-radius: 20px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 #12305C, stop:1 #0E7C86); } #decisionWelcome QLabel { color: white; }"));
    // Two items go into this layout: the text column and, when any page is open to the user, the
    // row of quick buttons.
    auto* layout = new FlowLayout(16, card);
    layout->setContentsMargins(24, 20, 24, 20);

    auto* left = new QWidget;
    left->setMaximumWidth(590);
    auto* texts = new QVBoxLayout(left);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    auto* overline = new QLabel(QStringLiteral("RUANG KERJA TOKO"));
    overline->setStyleSheet(QStringLiteral("letter-spacing: 2px; font-size: 9pt;"));
    auto* greeting =
        new QLabel(QStringLiteral("Selamat bekerja, ") + workspace.cashierName(workspace.data().signedInUserId));
    greeting->setObjectName(QStringLiteral("decisionGreeting"));
    greeting->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold;"));
    greeting->setWordWrap(true);
    auto* branchLine =
        new QLabel(decisionBranchText(branchLabel) + QStringLiteral(" · Pilih pekerjaan untuk memulai."));
    branchLine->setObjectName(QStringLiteral("decisionBranchLine"));
    branchLine->setWordWrap(true);
    // The server state is read only here, so the chip shows the state at build time and does not
    // follow later changes.
    const bool online = workspace.data().serverReachable;
    auto* signalRow = new QHBoxLayout;
    signalRow->addWidget(welcomeSignal(online ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"),
                                       online ? QStringLiteral("Server terhubung") : QStringLiteral("Mode lokal")));
    signalRow->addStretch();
    texts->addWidget(overline);
    texts->addWidget(greeting);
    texts->addWidget(branchLine);
    texts->addLayout(signalRow);
    layout->addWidget(left);

    // Each quick way gives a page, a button label and an object name. A way is skipped when the
    // user may not open its page.
    const struct {
        int page;
        const char* label;
        const char* name;
    } quickWays[] = {{kInsightSalesPage, "Mulai penjualan", "decisionQuickSales"},
                     {kInsightProductsPage, "Lihat produk", "decisionQuickProducts"},
                     {kInsightReportsPage, "Buka laporan", "decisionQuickReports"}};
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    for (const auto& way : quickWays) {
        if (!workspace.canAccessPage(way.page))
            continue;
        auto* button = new QPushButton(QString::fromLatin1(way.label));
        button->setObjectName(QString::fromLatin1(way.name));
        button->setMinimumHeight(theme::kButtonHeight);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: white; color: #12305C; border-radius: 8px; "
                           "padding: 0 16px; font-weight: bold; }"));
        // The button is the context object, so the connection ends when the button is destroyed;
        // actions is captured by reference.
        QObject::connect(button, &QPushButton::clicked, button,
                         [&actions, page = way.page] { actions.openPage(page); });
        buttonRow->addWidget(button);
    }
    // The button container has no parent until it is added, so when every quick way was skipped it
    // is deleted here to avoid a leak.
    if (buttonRow->count() > 0)
        layout->addWidget(buttons);
    else
        delete buttons;
    return card;
}

QWidget* decisionGettingStartedCard(Workspace& workspace, ShellActions& actions)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("decisionGettingStarted"));
    theme::setRole(card, "card");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(decisionText(QStringLiteral("Mulai berjualan dalam beberapa langkah"), "title"));
    layout->addWidget(decisionText(
        QStringLiteral("Toko sudah siap. Tambahkan produk pertama, lalu coba transaksi di POS."), "muted"));
    // The button layout is created without a parent and becomes owned by the card's layout when it
    // is added below.
    auto* buttons = new FlowLayout(8);
    if (workspace.canCreateProducts()) {
        auto* add = new QPushButton(tx(QStringLiteral("Tambah produk pertama"), QStringLiteral("Add First Product")));
        add->setObjectName(QStringLiteral("decisionAddFirstProduct"));
        theme::setRole(add, "primary");
        // The click first switches to the products page and then opens the product dialog, with
        // std::nullopt in place of a product, through runAction. The coroutine lambda takes the
        // workspace and shell as parameters rather than captures. Parameters live in the coroutine
        // frame, while the captures of a temporary lambda would dangle once the coroutine
        // suspends.
        QObject::connect(add, &QPushButton::clicked, add, [&workspace, &actions] {
            actions.openPage(kInsightProductsPage);
            runAction(QStringLiteral("add a first product"), [](Workspace& ws, ShellActions& shell) -> QCoro::Task<> {
                auto adding = runProductDialog(ws, shell, std::nullopt);
                co_await std::move(adding);
            }(workspace, actions));
        });
        buttons->addWidget(add);
    }
    if (workspace.canAccessPage(kInsightSalesPage)) {
        auto* sales = new QPushButton(tx(QStringLiteral("Buka Penjualan"), QStringLiteral("Open Sales")));
        sales->setObjectName(QStringLiteral("decisionOpenSales"));
        theme::setRole(sales, "outlined");
        sales->setMinimumHeight(theme::kButtonHeight);
        sales->setStyleSheet(QStringLiteral("padding: 0 16px;"));
        QObject::connect(sales, &QPushButton::clicked, sales, [&actions] { actions.openPage(kInsightSalesPage); });
        buttons->addWidget(sales);
    }
    layout->addLayout(buttons);
    return card;
}

QWidget* decisionActionCard(const Json& action, Workspace& workspace, ShellActions& actions)
{
    // A missing severity reads as "INFO", which gets the "Info" chip and the blue flag.
    const Json& severityValue = jsonMember(action, "severity");
    const QString severity = insightTextOr(severityValue, QStringLiteral("INFO"));
    const Json& titleValue = jsonMember(action, "title");
    const QString title = insightTextOr(titleValue, QStringLiteral("-"));
    // A missing title is passed as an empty string rather than "-". No keyword then matches, so
    // the target falls to the default reports page (7, "Buka Laporan") when it may be opened.
    const std::optional<DecisionActionTarget> target = decisionActionTarget(
        titleValue.is_null() ? QString() : title, [&workspace](int page) { return workspace.canAccessPage(page); });

    // Without a target the callback stays empty, so the card neither takes focus nor reacts to
    // clicks or keys.
    std::function<void()> open;
    if (target)
        open = [&actions, page = target->page] { actions.openPage(page); };
    auto* card = new DecisionActionCard(std::move(open));
    card->setObjectName(QStringLiteral("decisionAction"));
    theme::setRole(card, "card");
    card->setAccessibleName(title);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    QLabel* flag = iconLabel(QStringLiteral("flag"), decisionSeverityColour(severity), 24);
    flag->setObjectName(QStringLiteral("decisionActionFlag"));
    // The colour is also kept as a property because the icon carries it only as pixels.
    flag->setProperty("flagColour", decisionSeverityColour(severity));
    layout->addWidget(flag, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(decisionText(title, "title"));
    texts->addWidget(decisionText(insightTextOr(jsonMember(action, "nextStep"), QStringLiteral("-")), "muted"));
    if (target) {
        auto* label = decisionText(target->label, nullptr);
        label->setObjectName(QStringLiteral("decisionActionTarget"));
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::kPrimary.name()));
        texts->addWidget(label);
    }
    layout->addLayout(texts, 1);
    auto* chip = new QLabel(decisionSeverityLabel(severity));
    chip->setObjectName(QStringLiteral("decisionActionChip"));
    theme::setRole(chip, "chip");
    layout->addWidget(chip, 0, Qt::AlignTop);
    return card;
}

// The branch starts as the raw branch_id, or "-" when it is null, and is replaced by the name of
// the first known branch with that id. decisionBranchText then prefixes the word Cabang, so a null
// id shows as "Cabang -".
QWidget* decisionRiskRow(const Json& risk, const Workspace& workspace)
{
    const Json& branchValue = jsonMember(risk, "branch_id");
    QString branch = branchValue.is_null() ? QStringLiteral("-") : jsonText(branchValue);
    for (const Branch& known : workspace.data().branchList) {
        if (!branchValue.is_null() && known.id == jsonText(branchValue)) {
            branch = known.name;
            break;
        }
    }
    // A missing quantity or a missing suggested replenishment shows as "0".
    const auto figure = [&risk](const char* key) {
        const Json& value = jsonMember(risk, key);
        return value.is_null() ? QStringLiteral("0") : jsonText(value);
    };
    return decisionListRow(
        iconLabel(QStringLiteral("inventory"), theme::kWaiting, 24),
        insightTextOr(jsonMember(risk, "product_name"), QStringLiteral("-")), decisionBranchText(branch),
        QStringLiteral("Stok %1 · tambah %2").arg(figure("quantity"), figure("suggested_minimum_replenishment")),
        "decisionRisk");
}

QWidget* decisionProductRow(const Json& product, int position, const Workspace& workspace)
{
    // The id and the name are read from either camelCase or snake_case keys.
    const QString id = jsonTextOrEmpty(firstPresentMember(product, {"productId", "product_id"}));
    const Json& nameValue = firstPresentMember(product, {"productName", "product_name"});
    const QString name = jsonTextOrEmpty(nameValue);
    QLabel* avatar = insightAvatar(40);
    // The avatar shows the position number until a picture replaces it; setPixmap clears the
    // label's text.
    avatar->setText(QString::number(position));
    // A known product matches on either id or name.
    for (const Product& known : workspace.data().productList) {
        if (known.id == id || known.name == name) {
            if (const std::optional<QPixmap> picture = roundPicture(known.imagePath, 40))
                avatar->setPixmap(*picture);
            // The search stops at the first match even when its picture cannot be read, so the
            // number stays on the avatar.
            break;
        }
    }
    // Sold and revenue each accept several key spellings, tried in the order listed.
    const Json& sold = firstPresentMember(product, {"totalSold", "total_sold", "quantity"});
    const Json& revenue = firstPresentMember(product, {"totalRevenue", "total_revenue", "revenue"});
    return decisionListRow(avatar, nameValue.is_null() ? QStringLiteral("-") : name,
                           (sold.is_null() ? QStringLiteral("0") : jsonText(sold)) + QStringLiteral(" item terjual"),
                           decisionValue(QStringLiteral("revenue"), revenue), "decisionProduct");
}

QWidget* decisionBranchRow(const Json& branchRow, const Workspace& workspace)
{
    const QString id = jsonTextOrEmpty(jsonMember(branchRow, "branch_id"));
    std::optional<Branch> branch;
    // The branch is copied out of the list so that its image path and name stay available after
    // the loop.
    for (const Branch& known : workspace.data().branchList) {
        if (known.id == id) {
            branch = known;
            break;
        }
    }
    QWidget* leading = nullptr;
    // A picture appears only when the id names a known branch and its imageUrl is a readable local
    // file; otherwise the row shows the storefront avatar.
    const std::optional<QPixmap> picture = branch ? roundPicture(branch->imageUrl, 46) : std::nullopt;
    if (picture) {
        auto* button = new QPushButton;
        button->setObjectName(QStringLiteral("decisionBranchPhoto"));
        button->setFixedSize(46, 46);
        button->setIcon(QIcon(*picture));
        button->setIconSize(QSize(46, 46));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The lambda copies the file and the title, so it does not depend on the optional branch
        // after this function returns.
        QObject::connect(button, &QPushButton::clicked, button,
                         [button, file = branch->imageUrl, title = QStringLiteral("Foto ") + branch->name] {
                             // The preview is opened over the window that holds the button.
                             showPhotoPreview(button->window(), file, title);
                         });
        leading = button;
    } else {
        QLabel* avatar = insightAvatar(46);
        // The storefront icon is drawn at 24 px inside the 46 px round avatar.
        avatar->setPixmap(iconNamed(QStringLiteral("storefront"), theme::kPrimary).pixmap(24, 24));
        leading = avatar;
    }
    // When the branch has no name the row's title falls back to its branch_id, and only when both
    // are missing does it show "-".
    const Json& nameValue = firstPresentMember(branchRow, {"branch_name", "branch_id"});
    const Json& transactions = jsonMember(branchRow, "transactions");
    return decisionListRow(
        leading, insightTextOr(nameValue, QStringLiteral("-")),
        (transactions.is_null() ? QStringLiteral("0") : jsonText(transactions)) + QStringLiteral(" transaksi"),
        decisionValue(QStringLiteral("revenue"), jsonMember(branchRow, "revenue")), "decisionBranch");
}

}  // namespace tessaly

#include "moc_decision_centre_sections.cpp"
