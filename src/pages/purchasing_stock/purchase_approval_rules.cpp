/*
 * Shows the purchase-order approval rules from a locally cached setting in a dialog, and lets the
 * user reload them from the server or add one rule. showPurchaseApprovalRules first reads the
 * cache, then builds the dialog around an ApprovalMatrixPanel and attaches two buttons that keep
 * the dialog open. Each button runs a coroutine inside busy, which disables the buttons, runs the
 * work, then enables them and redraws. The work itself only changes the panel's rules and status
 * text; redraw turns them into widgets. The panel is held by QPointer and checked after each
 * await, because the dialog can close while the server or the database answers.
 */
#include "pages/purchasing_stock/purchase_approval_rules.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/text_format.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/purchase_order_amount.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

#include <exception>
#include <memory>
#include <vector>

namespace tessaly {

namespace {

constexpr int kMatrixWidth = 650;
constexpr int kMatrixHeight = 360;
constexpr int kBadgeSize = 32;
// Codes of the buttons that keep the dialog open.
constexpr int kStaysOpen = -1;

// A missing or unreadable amount counts as 0; otherwise the amount is rounded half away from zero
// to whole rupiah.
qint64 ruleAmount(const Json& rule, std::string_view key)
{
    return roundHalfAwayFromZero(rupiahNumber(jsonMember(rule, key)).value_or(0.0));
}

// Builds one card per rule: a round badge holding the sequence number, then the approver title and
// role joined by " · ", and the amount range under them.
QWidget* ruleRow(const Json& rule)
{
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("approvalRuleRow"));
    theme::setRole(row, "card");
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(12);
    auto* badge = new QLabel(jsonMemberText(rule, "sequence_no"));
    badge->setObjectName(QStringLiteral("approvalRuleBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(kBadgeSize, kBadgeSize);
    // A corner radius of half the 32-pixel badge size (16 px) turns the square label into a
    // circle.
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: %2px; font-weight: 600;")
                             .arg(theme::kPrimary.name())
                             .arg(kBadgeSize / 2));
    layout->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = purchasingBoldLabel(jsonMemberText(rule, "approver_title") + QStringLiteral(" · ") +
                                        jsonMemberText(rule, "approver_role"));
    title->setObjectName(QStringLiteral("approvalRuleTitle"));
    texts->addWidget(title);
    QLabel* range = purchasingLabel(approvalRuleRange(rule), "muted");
    range->setObjectName(QStringLiteral("approvalRuleRange"));
    texts->addWidget(range);
    layout->addLayout(texts, 1);
    return row;
}

// The matrix's rules and status line, drawn again after every change; lives inside the dialog.
class ApprovalMatrixPanel final : public QWidget {
public:
    // A corrupt cache arrives as an empty rule list. The status line then tells the user that the
    // local cache was unreadable, instead of showing the empty list as if there were no rules.
    ApprovalMatrixPanel(SellingContext context, CachedApprovalRules cached) : m_context(std::move(context))
    {
        setObjectName(QStringLiteral("approvalMatrixPanel"));
        m_rules = std::move(cached.rules);
        if (cached.corrupt)
            m_status = QStringLiteral("Cache aturan lokal rusak; menampilkan daftar kosong.");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(theme::kGrid);
        layout->addWidget(purchasingLabel(QStringLiteral(
            "Aturan ini menentukan siapa yang menyetujui Purchase Order (PO) berdasarkan nilai belanja. Urutan 1 "
            "diperiksa lebih dulu; setiap tahap yang cocok harus disetujui sebelum PO dapat dikirim.")));
        m_statusRow = new QWidget;
        auto* status = new QHBoxLayout(m_statusRow);
        status->setContentsMargins(0, 0, 0, 0);
        status->addWidget(iconLabel(QStringLiteral("warning"), theme::kWaiting, 20), 0, Qt::AlignTop);
        m_statusText = purchasingLabel(QString());
        m_statusText->setObjectName(QStringLiteral("approvalRulesStatus"));
        status->addWidget(m_statusText, 1);
        layout->addWidget(m_statusRow);
        auto* list = new QWidget;
        m_list = new QVBoxLayout(list);
        m_list->setContentsMargins(0, 0, theme::kGrid, 0);
        m_list->setSpacing(theme::kGrid);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        // The scroll area paints its widget in the page colour; the rules sit on the card.
        list->setAutoFillBackground(false);
        layout->addWidget(scroll, 1);
        setMinimumHeight(kMatrixHeight);
        // Drawing once here shows the cached rules, or the note for no rules, before any button is
        // pressed.
        redraw();
    }

    // Runs the button's work with both buttons disabled, then draws the rules again.
    void attach(QPushButton* reloadButton, QPushButton* addButton)
    {
        // The buttons are kept as QPointers so that setButtonsEnabled skips any that have already
        // been deleted.
        m_buttons = {reloadButton, addButton};
        connect(reloadButton, &QPushButton::clicked, this, [this] {
            runAction(QStringLiteral("reload the approval rules"), busy(QPointer(this), reloadOnline(QPointer(this))));
        });
        connect(addButton, &QPushButton::clicked, this, [this] {
            runAction(QStringLiteral("add an approval rule"), busy(QPointer(this), addRule(QPointer(this))));
        });
    }

private:
    SellingContext m_context;
    QList<Json> m_rules;
    QString m_status;
    QWidget* m_statusRow;
    QLabel* m_statusText;
    QVBoxLayout* m_list;
    QList<QPointer<QPushButton>> m_buttons;

    // Rebuilds the whole list from m_rules and m_status. The status row is hidden when the status
    // is empty.
    void redraw()
    {
        m_statusText->setText(m_status);
        m_statusRow->setVisible(!m_status.isEmpty());
        // takeAt(0) runs until the layout is empty, including the stretch added by the last
        // redraw, so stretches do not pile up. Widgets are hidden at once and deleted from the
        // event loop rather than on the spot.
        while (QLayoutItem* item = m_list->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        if (m_rules.isEmpty()) {
            QLabel* none = purchasingLabel(
                QStringLiteral(
                    "Belum ada aturan khusus. PO tetap memerlukan satu persetujuan Admin sebelum dikirim. Atur matriks "
                    "hanya jika toko memerlukan batas nilai atau beberapa tahap persetujuan."),
                "muted");
            none->setObjectName(QStringLiteral("approvalRulesNone"));
            m_list->addWidget(none);
        }
        for (const Json& rule : std::as_const(m_rules))
            m_list->addWidget(ruleRow(rule));
        // The final stretch keeps the rows packed at the top of the scroll area when they are few.
        m_list->addStretch(1);
    }

    void setButtonsEnabled(bool enabled)
    {
        for (const QPointer<QPushButton>& button : std::as_const(m_buttons)) {
            if (button)
                button->setEnabled(enabled);
        }
    }

    // The panel must exist when busy starts. A failure in the work is caught so that the buttons
    // come back and the panel redraws anyway. The failure is then rethrown to the caller only
    // after that, and the cleanup is skipped if the panel is gone.
    static QCoro::Task<> busy(QPointer<ApprovalMatrixPanel> panel, QCoro::Task<> work)
    {
        panel->setButtonsEnabled(false);
        std::exception_ptr failure;
        try {
            co_await std::move(work);
        } catch (...) {
            failure = std::current_exception();
        }
        if (panel) {
            panel->setButtonsEnabled(true);
            panel->redraw();
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    // Stores the rules as one JSON array text under the cache key. The list is taken by value, so
    // callers change m_rules only after the save has finished.
    QCoro::Task<> saveCache(QList<Json> rules)
    {
        Json list = Json::array();
        for (const Json& rule : rules)
            list.push_back(rule);
        SettingsStore settings(m_context.workspace->database());
        auto saving = settings.saveSetting(QLatin1String(kApprovalRulesCacheKey), toJsonText(list));
        co_await std::move(saving);
    }

    // On a failed read, only the status changes and the cached rules stay on screen. On success,
    // the new list is cached first and then shown, and any earlier status is cleared.
    static QCoro::Task<> reloadOnline(QPointer<ApprovalMatrixPanel> panel)
    {
        QList<Json> rules;
        QString failure;
        try {
            auto reading = panel->m_context.workspace->sync().purchaseApprovalRules();
            rules = co_await std::move(reading);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        // Nothing is touched when the panel or the window is gone by the time the server answers.
        if (!panel || !panel->m_context.windowOpen())
            co_return;
        if (!failure.isEmpty()) {
            panel->m_status =
                QStringLiteral("Server tidak tersedia; aturan lokal tetap digunakan. ") + friendlySyncError(failure);
            co_return;
        }
        // The cache is written before m_rules changes. If the panel is destroyed during the write,
        // the cache still holds the newly read rules.
        auto caching = panel->saveCache(rules);
        co_await std::move(caching);
        if (!panel)
            co_return;
        panel->m_rules = std::move(rules);
        panel->m_status.clear();
    }

    // Asks for a rule in a form, checks it, gets a sensitive-action token, saves the rule on the
    // server, and then appends it to the cache and the list. Each step stops quietly when the user
    // cancels, the panel goes, or the window closes.
    static QCoro::Task<> addRule(QPointer<ApprovalMatrixPanel> panel)
    {
        // The context is copied so that it stays usable after awaits, even if the panel has been
        // destroyed.
        const SellingContext context = panel->m_context;
        const auto field = [](const QString& label, const QString& name, const QString& text) {
            return makeFormField(label, name, text).release();
        };
        FormField* sequence =
            field(QStringLiteral("Urutan"), QStringLiteral("ruleSequence"), QString::number(panel->m_rules.size() + 1));
        FormField* minimum =
            field(QStringLiteral("Nilai minimum PO (Rp)"), QStringLiteral("ruleMinimum"), QStringLiteral("0"));
        FormField* maximum =
            field(QStringLiteral("Nilai maksimum PO (kosong = tanpa batas)"), QStringLiteral("ruleMaximum"), QString());
        FormField* role =
            field(QStringLiteral("Peran penyetuju (mis. ADMIN)"), QStringLiteral("ruleRole"), QStringLiteral("ADMIN"));
        FormField* title =
            field(QStringLiteral("Jabatan penyetuju"), QStringLiteral("ruleTitle"), QStringLiteral("Penyetuju"));
        const QList<QWidget*> fields{sequence, minimum, maximum, role, title};
        // The form hands its fields back; they go with this call.
        std::vector<std::unique_ptr<QWidget>> owned;
        for (QWidget* widget : fields)
            owned.emplace_back(widget);
        // The lambda reads the fields' current text at each call, so the validator and the final
        // request both see what is typed. The fields stay alive until this coroutine ends, through
        // owned.
        const auto entries = [sequence, minimum, maximum, role, title] {
            return ApprovalRuleEntries{sequence->text(), minimum->text(), maximum->text(), role->text(), title->text()};
        };
        // The form's validator runs checkRuleEntries on the typed entries, and saved reports
        // whether the form was accepted.
        auto asking = context.actions->formDialog(
            QStringLiteral("Aturan Persetujuan PO"), fields,
            [entries]() -> QCoro::Task<std::optional<QString>> { return checkRuleEntries(entries()); });
        const bool saved = co_await std::move(asking);
        if (!saved || !panel || !context.windowOpen())
            co_return;
        // The request is built again from the accepted entries, and nothing is saved if it no
        // longer parses.
        const std::optional<Json> rule = approvalRuleRequest(entries());
        if (!rule)
            co_return;
        // The server save needs the token returned by this check; a refused or cancelled check
        // ends the call.
        auto authorizing = context.actions->authorizeSensitiveAction(QStringLiteral("PURCHASE_APPROVAL_RULE"),
                                                                     QStringLiteral("Ubah matriks persetujuan PO"));
        const std::optional<QString> token = co_await std::move(authorizing);
        if (!token || !panel || !context.windowOpen())
            co_return;
        QString failure;
        try {
            auto saving = context.workspace->sync().savePurchaseApprovalRule(*rule, *token);
            co_await std::move(saving);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        if (!panel || !context.windowOpen())
            co_return;
        if (!failure.isEmpty()) {
            panel->m_status = QStringLiteral("Aturan belum disimpan di server: ") + friendlySyncError(failure);
            co_return;
        }
        // The listed (snake_case) shape is appended, so the cache and ruleRow read the new rule
        // the same way as rules from the server. The copy leaves m_rules untouched until the cache
        // is written.
        QList<Json> rules = panel->m_rules;
        rules.append(approvalRuleListed(*rule));
        auto caching = panel->saveCache(rules);
        co_await std::move(caching);
        if (!panel)
            co_return;
        panel->m_rules = std::move(rules);
        panel->m_status = QStringLiteral("Aturan persetujuan PO tersimpan di server.");
    }

    // Returning nullopt accepts the form; the message is returned when approvalRuleRequest gives
    // nothing. The sequence never causes a rejection, because an unusable sequence becomes null.
    static QCoro::Task<std::optional<QString>> checkRuleEntries(ApprovalRuleEntries entries)
    {
        if (approvalRuleRequest(entries))
            co_return std::nullopt;
        co_return QStringLiteral("Nilai minimum dan maksimum PO harus nominal rupiah utuh, misalnya 5.000.000.");
    }
};

// Each button is added with the stay-open code and a callback that returns false, and gets an icon
// in the primary colour.
QPushButton* stayingButton(SellingDialog& dialog, const QString& objectName, const QString& text, const QString& icon)
{
    QPushButton* button = dialog.addAction(objectName, text, kStaysOpen, false, [] { return false; });
    button->setIcon(iconNamed(icon, theme::kPrimary));
    return button;
}

}  // namespace

// Missing or empty text gives an empty list that is not corrupt. Text that does not parse, or
// parses to something other than an array, gives an empty corrupt result. Array items that are not
// objects are dropped silently, so [{"a":1}, 5] yields one rule.
CachedApprovalRules cachedApprovalRules(const std::optional<QString>& stored)
{
    CachedApprovalRules cached;
    if (!stored || stored->isEmpty())
        return cached;
    try {
        const Json list = parseJson(*stored);
        if (!list.is_array())
            throw FormatError(QStringLiteral("Cache aturan bukan daftar"));
        for (const Json& rule : list) {
            if (rule.is_object())
                cached.rules.append(rule);
        }
    } catch (const std::exception&) {
        // A failure partway through discards any rules already collected, so a corrupt cache never
        // shows part of a list.
        cached = {{}, true};
    }
    return cached;
}

// For example, a minimum of 5000000 with a null maximum gives the formatted minimum followed by "
// s.d. tanpa batas".
QString approvalRuleRange(const Json& rule)
{
    const Json& maximum = jsonMember(rule, "maximum_amount");
    return formatRupiah(ruleAmount(rule, "minimum_amount")) + QStringLiteral(" s.d. ") +
           (maximum.is_null() ? QStringLiteral("tanpa batas") : formatRupiah(ruleAmount(rule, "maximum_amount")));
}

std::optional<Json> approvalRuleRequest(const ApprovalRuleEntries& entries)
{
    // Only optional minus and digits pass, so "+3", "3.0" or "1.000" give a null sequence.
    // toLongLong also leaves whole false on overflow, so a 20-digit sequence becomes null as well.
    static const QRegularExpression plainInteger(QStringLiteral("^-?[0-9]+$"));
    const QString sequenceText = entries.sequence.trimmed();
    bool whole = false;
    const qint64 sequence = plainInteger.match(sequenceText).hasMatch() ? sequenceText.toLongLong(&whole) : 0;
    const std::optional<qint64> minimum = parsePurchaseOrderAmount(entries.minimum);
    // A maximum that is blank or only spaces means no limit. A typed maximum that does not parse
    // rejects the whole rule, and the minimum is always required.
    const bool unlimited = entries.maximum.trimmed().isEmpty();
    const std::optional<qint64> maximum = unlimited ? std::nullopt : parsePurchaseOrderAmount(entries.maximum);
    if (!minimum || (!unlimited && !maximum))
        return std::nullopt;
    // The sequence is null unless it was read as a whole number, and the maximum is null for no
    // limit.
    return Json{
        {"sequenceNo", whole ? Json(sequence) : Json()},
        {"minimumAmount", *minimum},
        {"maximumAmount", maximum ? Json(*maximum) : Json()},
        {"approverRole", toStdString(entries.role.trimmed().toUpper())},
        {"approverTitle", toStdString(entries.title.trimmed())},
        {"active", true},
    };
}

// Copies the same values under the snake_case keys that ruleRow and approvalRuleRange read, and
// marks the rule active.
Json approvalRuleListed(const Json& request)
{
    return Json{
        {"sequence_no", jsonMember(request, "sequenceNo")},
        {"minimum_amount", jsonMember(request, "minimumAmount")},
        {"maximum_amount", jsonMember(request, "maximumAmount")},
        {"approver_role", jsonMember(request, "approverRole")},
        {"approver_title", jsonMember(request, "approverTitle")},
        {"active", true},
    };
}

// The cache is read before the dialog is built. If the window closed during the read, no dialog is
// opened.
QCoro::Task<> showPurchaseApprovalRules(SellingContext context)
{
    SettingsStore settings(context.workspace->database());
    auto reading = settings.setting(QLatin1String(kApprovalRulesCacheKey));
    const std::optional<QString> stored = co_await std::move(reading);
    if (!context.windowOpen())
        co_return;
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Matriks Persetujuan PO"), QStringLiteral("PO Approval Matrix")),
        QStringLiteral("purchaseApprovalMatrix"), kMatrixWidth));
    auto* panel = new ApprovalMatrixPanel(context, cachedApprovalRules(stored));
    dialog->content()->addWidget(panel, 1);
    QPushButton* reloadButton =
        stayingButton(*dialog, QStringLiteral("approvalRulesReload"),
                      tx(QStringLiteral("Muat ulang online"), QStringLiteral("Reload Online")), QStringLiteral("sync"));
    QPushButton* addButton =
        stayingButton(*dialog, QStringLiteral("approvalRulesAdd"),
                      tx(QStringLiteral("Tambah Aturan"), QStringLiteral("Add Rule")), QStringLiteral("add"));
    // The close button is added after the two stay-open buttons.
    purchase_buttons::addClose(*dialog);
    // The buttons are attached only once both exist, because attach wires them together for
    // disabling.
    panel->attach(reloadButton, addButton);
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
