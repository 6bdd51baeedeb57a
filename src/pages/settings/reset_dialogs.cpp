/*
 * Builds the three modal dialogs of the reset flow on BackdropDialog and offers each one through a
 * coroutine that opens it, waits for its finished signal, reads what it needs and then schedules
 * its deletion. The PIN dialog hands back and clears its field. The phrase dialog enables its run
 * button only while the typed text matches the phrase. The checklist keeps its boxes consistent
 * through toggledCentralGroups and returns the names of the ticked groups. Every body is a column
 * from resetDialogColumn, sized with fitCardToBody from one shared width, and none of the dialogs
 * closes on a press outside it.
 */
#include "pages/settings/reset_dialogs.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

// The width passed to fitCardToBody for every body, so the three dialogs share one size.
const int kResetDialogWidth = 460;

// Returns a new widget with no parent, holding a zero-margin column spaced by theme::kGrid. The
// layout is handed back through the reference so the caller can fill it. The caller must give the
// widget an owner, either through setBody or through a scroll area.
QWidget* resetDialogColumn(QVBoxLayout*& column)
{
    auto* body = new QWidget;
    column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid);
    return body;
}

// The object name is set only when one is passed, so only the labels that need a name get one.
QLabel* wrappedText(const QString& text, const char* objectName = nullptr)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (objectName)
        label->setObjectName(QLatin1String(objectName));
    return label;
}

// The PIN prompt. Only the main button is connected here, to accept. The typed PIN is read with
// takePin after the dialog has finished.
class ResetPinDialog final : public BackdropDialog {
public:
    explicit ResetPinDialog(QWidget* window)
        : BackdropDialog(window, tx(QStringLiteral("Verifikasi PIN"), QStringLiteral("Verify PIN")))
    {
        setObjectName(QStringLiteral("resetPinDialog"));
        setClosesOnOutsidePress(false);
        QVBoxLayout* column = nullptr;
        QWidget* body = resetDialogColumn(column);
        body->setFixedWidth(fitCardToBody(kResetDialogWidth));
        auto* label = new QLabel(QStringLiteral("PIN Pemilik/Admin"));
        theme::setRole(label, "note");
        column->addWidget(label);
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("resetPinField"));
        // Password echo hides the digits. The hints only ask on-screen keyboards for digits
        // without prediction; they do not stop other characters, and nothing here checks the
        // length or format.
        m_field->setEchoMode(QLineEdit::Password);
        m_field->setMinimumHeight(theme::kButtonHeight);
        m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        label->setBuddy(m_field);
        column->addWidget(m_field);
        setBody(body);
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("resetPinCancel"), QStringLiteral("resetPinContinue"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        buttons.main->setText(tx(QStringLiteral("Lanjut"), QStringLiteral("Continue")));
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
        m_field->setFocus();
    }

    // Returns the text and empties the field, so a second call returns an empty string.
    QString takePin()
    {
        const QString pin = m_field->text();
        m_field->clear();
        return pin;
    }

private:
    QLineEdit* m_field;
};

// Shows the phrase to copy and keeps Run disabled until the field matches it. m_phrase is a copy
// kept for the check made on every text change.
class ResetPhraseDialog final : public BackdropDialog {
public:
    ResetPhraseDialog(QWidget* window, ResetScope scope, const QString& phrase)
        : BackdropDialog(window, resetLevel(scope).title), m_phrase(phrase)
    {
        setObjectName(QStringLiteral("resetPhraseDialog"));
        setClosesOnOutsidePress(false);
        QVBoxLayout* column = nullptr;
        QWidget* body = resetDialogColumn(column);
        body->setFixedWidth(fitCardToBody(kResetDialogWidth));
        // Only TerminalData gets the reload text. Every other scope, Factory included, gets the
        // text about releasing the device.
        column->addWidget(wrappedText(
            scope == ResetScope::TerminalData
                ? QStringLiteral("Data operasional lokal akan dihapus lalu dimuat ulang dari server. Perangkat tetap "
                                 "terhubung.")
                : QStringLiteral("Perangkat akan dilepas dan data lokal akan dihapus. Data usaha di server tetap "
                                 "tersedia."),
            "resetPhraseExplanation"));
        QLabel* shown = wrappedText(phrase, "resetPhraseText");
        // A bold fixed-width font, selectable by mouse and keyboard, so the phrase can be read and
        // copied character by character.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setBold(true);
        shown->setFont(mono);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(shown);
        auto* label = new QLabel(QStringLiteral("Ketik teks konfirmasi di atas"));
        theme::setRole(label, "note");
        column->addWidget(label);
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("resetPhraseField"));
        m_field->setMinimumHeight(theme::kButtonHeight);
        label->setBuddy(m_field);
        column->addWidget(m_field);
        setBody(body);
        // Running the reset is never what a stray Enter does.
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("resetPhraseCancel"), QStringLiteral("resetPhraseRun"), EnterPresses::Cancel);
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        m_run = buttons.main;
        m_run->setText(tx(QStringLiteral("Jalankan Reset"), QStringLiteral("Run Reset")));
        // The red style applies only to the enabled state, so the disabled button keeps the
        // theme's disabled look.
        m_run->setStyleSheet(QStringLiteral("QPushButton:enabled { background: %1; border-color: %1; color: white; }")
                                 .arg(theme::kError.name()));
        // Accepts only while Run is enabled, that is, while the field matches the phrase.
        connect(m_run, &QPushButton::clicked, this, [this] {
            if (m_run->isEnabled())
                accept();
        });
        // Re-checked on every edit. With the phrase "RESET TERMINALDATA d1", typing " RESET
        // TERMINALDATA d1 " enables Run because the text is trimmed. Typing "reset terminaldata
        // d1" does not, because the comparison is case-sensitive.
        connect(m_field, &QLineEdit::textChanged, this,
                [this](const QString& typed) { m_run->setEnabled(resetPhraseMatches(typed, m_phrase)); });
        // Starts disabled, because textChanged has not fired yet for the empty field.
        m_run->setEnabled(false);
        m_field->setFocus();
    }

private:
    QString m_phrase;
    QLineEdit* m_field;
    QPushButton* m_run;
};

// Lists each central data group as a box with its description inside a scroll area. Box index i
// matches index i of centralDataGroups, which both chosen and the tick rule rely on.
class CentralResetChecklist final : public BackdropDialog {
public:
    CentralResetChecklist(QWidget* window, const QString& companyName)
        : BackdropDialog(window, QStringLiteral("Rencana pengosongan data pusat"))
    {
        setObjectName(QStringLiteral("centralResetChecklist"));
        setClosesOnOutsidePress(false);
        const int width = fitCardToBody(kResetDialogWidth);
        QVBoxLayout* column = nullptr;
        QWidget* content = resetDialogColumn(column);
        column->addWidget(wrappedText(companyName + QStringLiteral(" · Seluruh cabang"), "centralResetCompany"));
        column->addWidget(
            wrappedText(QStringLiteral("Pilih data untuk ditinjau. Menyalin rencana ini tidak menghapus data.")));
        const QList<CentralDataGroup>& groups = centralDataGroups();
        for (qsizetype i = 0; i < groups.size(); ++i) {
            auto* box = new QCheckBox(escapeMnemonic(groups[i].name));
            // The object name carries the group's index, for example centralResetGroup_2 for
            // "Pelanggan".
            box->setObjectName(QStringLiteral("centralResetGroup_%1").arg(i));
            // clicked is emitted only for the user's action, not for setChecked, so showTicks
            // rewriting the boxes does not call toggle again.
            connect(box, &QCheckBox::clicked, this, [this, i](bool tick) { toggle(i, tick); });
            column->addWidget(box);
            QLabel* description = wrappedText(groups[i].description);
            theme::setRole(description, "muted");
            description->setContentsMargins(28, 0, 0, 0);
            column->addWidget(description);
            m_boxes << box;
        }
        auto* line = new QFrame;
        theme::setRole(line, "divider");
        column->addWidget(line);
        column->addWidget(wrappedText(
            QStringLiteral("Daftar barang, pelanggan, dan pemasok terkait dengan riwayat transaksi. Memilih salah "
                           "satunya turut memilih transaksi dan saldo.")));
        column->addWidget(wrappedText(QStringLiteral("Profil perusahaan, akun, dan cabang dipertahankan.")));
        auto* scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("centralResetScroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setFixedWidth(width);
        scroller->setWidget(content);
        // Keeps the list at least 260 tall; taller content scrolls inside the area.
        scroller->setMinimumHeight(260);
        setBody(scroller);
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("centralResetCancel"), QStringLiteral("centralResetCopy"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        m_copy = buttons.main;
        m_copy->setText(QStringLiteral("Salin rencana"));
        connect(m_copy, &QPushButton::clicked, this, [this] {
            if (m_copy->isEnabled())
                accept();
        });
        // Starts with nothing ticked, which also disables Copy.
        showTicks(QList<bool>(m_boxes.size(), false));
    }

    // Names come in the table's order, not the order in which they were clicked.
    QStringList chosen() const
    {
        QStringList names;
        for (qsizetype i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes[i]->isChecked())
                names << centralDataGroups()[i].name;
        }
        return names;
    }

private:
    QList<QCheckBox*> m_boxes;
    QPushButton* m_copy;

    // Example: from [F,F,F,F] the user ticks box 2. The box already reads true, so it is set back
    // to false before the rule runs, and the rule gives [T,F,T,F]. Unticking box 0 from [T,T,F,T]
    // gives all false.
    void toggle(qsizetype index, bool tick)
    {
        QList<bool> ticked;
        for (QCheckBox* box : std::as_const(m_boxes))
            ticked << box->isChecked();
        // The box has already changed itself: the rule starts from the state before.
        ticked[index] = !tick;
        showTicks(toggledCentralGroups(ticked, index, tick));
    }
    // Writes the ticks back to the boxes. Copy is enabled only while at least one box is ticked.
    void showTicks(const QList<bool>& ticked)
    {
        for (qsizetype i = 0; i < m_boxes.size(); ++i)
            m_boxes[i]->setChecked(ticked[i]);
        m_copy->setEnabled(ticked.contains(true));
    }
};

}  // namespace

// On accept, returns the PIN even when it is empty. takePin runs on both outcomes, so the field is
// emptied even on cancel.
QCoro::Task<std::optional<QString>> askResetPin(QWidget* window)
{
    auto* dialog = new ResetPinDialog(window);
    dialog->open();
    // open() shows the dialog window-modal and returns at once, so finished cannot have fired
    // before this awaiter exists.
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    const QString pin = dialog->takePin();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return pin;
}

QCoro::Task<bool> confirmResetPhrase(QWidget* window, ResetScope scope, QString phrase)
{
    auto* dialog = new ResetPhraseDialog(window, scope, phrase);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

// The ticked names are read before deleteLater, while the dialog is still alive, and are returned
// only on accept.
QCoro::Task<std::optional<QStringList>> showCentralResetChecklist(QWidget* window, QString companyName)
{
    auto* dialog = new CentralResetChecklist(window, companyName);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    const QStringList chosen = dialog->chosen();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}

}  // namespace tessaly
