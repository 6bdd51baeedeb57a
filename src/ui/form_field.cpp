/*
 * Builds the labelled text input of the forms and keeps its characters within the field's rules.
 * The constructor picks a character test from the options and the label. It then builds either a
 * QLineEdit, filtered by DroppingValidator, or a QPlainTextEdit, filtered after each change by
 * filterLines. Only one of m_line and m_lines is set, and text, setText and setHint branch on
 * which one it is. User edits reach onChanged with the filtered text. setText writes a value as
 * given and keeps onChanged silent: on the line through textEdited, and on the lines through the
 * m_settingText guard.
 */
#include "ui/form_field.h"

#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QValidator>

#include <QtMath>

namespace tessaly {

namespace {

using CharacterTest = bool (*)(QChar);

// Only the ASCII digits 0 to 9 count; other Unicode digits are dropped like letters.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isDecimalCharacter(QChar c)
{
    return isDigit(c) || c == QLatin1Char(',') || c == QLatin1Char('.');
}

bool isPhoneCharacter(QChar c)
{
    return isDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char(' ');
}

bool isTaxNumberCharacter(QChar c)
{
    return isDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(' ');
}

// The number rule comes first, so a numeric field whose label mentions a telephone still takes digits only.
CharacterTest characterTestFor(const QString& label, const FieldOptions& options)
{
    // A null test, returned below when no rule matches, leaves the field unfiltered: no validator
    // is set and filterLines passes the text through.
    if (options.number)
        return options.decimal ? isDecimalCharacter : isDigit;
    // The label is matched case-insensitively anywhere in it, so "No. Telepon" and "NPWP" both
    // select a test; a label holding both words gets the telephone test, which is checked first.
    const QString lower = label.toLower();
    if (lower.contains(QLatin1String("telepon")))
        return isPhoneCharacter;
    if (lower.contains(QLatin1String("npwp")))
        return isTaxNumberCharacter;
    return nullptr;
}

// Keeps the accepted characters in their order; callers only call it with a non-null test.
QString kept(const QString& text, CharacterTest accepts)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (accepts(c))
            result.append(c);
    }
    return result;
}

// Drops the characters the field does not accept instead of refusing the whole edit, so a pasted
// "+62 812-abc" keeps its digits.
class DroppingValidator final : public QValidator {
public:
    DroppingValidator(CharacterTest accepts, QObject* parent) : QValidator(parent), m_accepts(accepts) {}

    // The cursor moves to the number of kept characters before it, so it stays after the same
    // typed character. Pasting "+62 812-abc" into an empty telephone field puts the cursor at 11;
    // the kept prefix "+62 812-" gives 8. Returning Acceptable every time lets QLineEdit take the
    // rewritten input as it is.
    State validate(QString& input, int& position) const override
    {
        position = int(kept(input.left(position), m_accepts).size());
        input = kept(input, m_accepts);
        return Acceptable;
    }

private:
    CharacterTest m_accepts;
};

const int kLabelGap = theme::kGrid / 2;

}  // namespace

// m_accepts is set in the initializer list because buildLine reads it to decide on a validator
// before the body ends.
FormField::FormField(const QString& label, FieldOptions options, QWidget* parent)
    : QWidget(parent), m_accepts(characterTestFor(label, options)), m_onChanged(std::move(options.onChanged))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kLabelGap);
    auto* caption = new QLabel(label);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    theme::setRole(caption, "note");
    layout->addWidget(caption);

    // Each builder sets m_line or m_lines as it runs, and the next line reads them to find the
    // input.
    layout->addWidget(options.maxLines > 1 ? buildLines(options) : buildLine(options));
    QWidget* input = m_line ? static_cast<QWidget*>(m_line) : m_lines;
    // The buddy lets a mnemonic in the label move focus to the input, and the focus proxy passes
    // focus given to the whole field on to the input.
    caption->setBuddy(input);
    setFocusProxy(input);
    setEnabled(options.enabled);
}

QWidget* FormField::buildLine(const FieldOptions& options)
{
    m_line = new QLineEdit;
    m_line->setObjectName(QStringLiteral("fieldInput"));
    m_line->setMinimumHeight(theme::kButtonHeight);
    if (options.number)
        m_line->setInputMethodHints(options.decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    if (!options.icon.isNull())
        m_line->addAction(options.icon, QLineEdit::LeadingPosition);
    if (options.secret)
        m_line->setEchoMode(QLineEdit::Password);
    if (m_accepts)
        m_line->setValidator(new DroppingValidator(m_accepts, m_line));
    m_line->setReadOnly(!options.enabled);
    // textEdited fires for the user's edits only, not for setText, so a stored value shown by
    // setText does not reach onChanged.
    connect(m_line, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_onChanged)
            m_onChanged(text);
    });
    return m_line;
}

QWidget* FormField::buildLines(const FieldOptions& options)
{
    m_lines = new QPlainTextEdit;
    m_lines->setObjectName(QStringLiteral("fieldInput"));
    m_lines->setTabChangesFocus(true);
    m_lines->setInputMethodHints(Qt::ImhMultiLine);
    m_lines->setReadOnly(!options.enabled);
    // The theme styles one-line inputs only; give the multi-line one the same outline.
    m_lines->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: "
                       "8px; padding: 4px 6px; color: %3; }"
                       "QPlainTextEdit:focus { border: 2px solid %4; padding: 3px 5px; }")
            .arg(theme::kSurface.name(), theme::kBorder.name(), theme::kText.name(), theme::kPrimary.name()));
    // The border (2 px when focused) and the padding (4 px), above and below the text.
    const int frame = 2 * (2 + 4);
    // qCeil rounds a fractional line spacing up. For example, a line spacing of 18 px, three lines
    // and a document margin of 4 give ceil(54 + 8) + 12 = 74 px.
    m_lines->setFixedHeight(
        qCeil(m_lines->fontMetrics().lineSpacing() * options.maxLines + 2 * m_lines->document()->documentMargin()) +
        frame);
    // textChanged also fires for setPlainText and for filterLines' own rewrite; m_settingText
    // makes filterLines skip both.
    connect(m_lines, &QPlainTextEdit::textChanged, this, &FormField::filterLines);
    if (options.icon.isNull())
        return m_lines;

    // With an icon, the input sits in a row after it and takes the spare width (stretch 1), while
    // the icon is held at the top of the row.
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(theme::kGrid);
    auto* icon = new QLabel;
    const int iconSize = 20;
    icon->setPixmap(options.icon.pixmap(iconSize, iconSize));
    rowLayout->addWidget(icon, 0, Qt::AlignTop);
    rowLayout->addWidget(m_lines, 1);
    return row;
}

void FormField::filterLines()
{
    // Skips the change events caused by setText and by the rewrite below, so neither of them
    // filters twice or reaches onChanged.
    if (m_settingText)
        return;
    const QString text = m_lines->toPlainText();
    if (m_accepts) {
        const QString filtered = kept(text, m_accepts);
        if (filtered != text) {
            QTextCursor cursor = m_lines->textCursor();
            // The cursor moves back by the characters dropped before it. Typing "a" after "12"
            // gives text "12a" with the cursor at 3, and the kept prefix "12" sets it to 2.
            const int position = int(kept(text.left(cursor.position()), m_accepts).size());
            m_settingText = true;
            // position counts kept characters of a prefix, so it never exceeds the length of
            // filtered when it is set after the insert.
            cursor.select(QTextCursor::Document);
            cursor.insertText(filtered);
            cursor.setPosition(position);
            m_lines->setTextCursor(cursor);
            m_settingText = false;
            // onChanged receives the filtered text, the same text the field now shows.
            if (m_onChanged)
                m_onChanged(filtered);
            return;
        }
    }
    if (m_onChanged)
        m_onChanged(text);
}

QString FormField::text() const
{
    return m_line ? m_line->text() : m_lines->toPlainText();
}

void FormField::setText(const QString& text)
{
    if (m_line) {
        // The validator would filter a programmatic text too; a stored value is shown as it is.
        const QValidator* validator = m_line->validator();
        // The validator stays alive as a child of m_line, so it can be detached for this one
        // setText and put back.
        m_line->setValidator(nullptr);
        m_line->setText(text);
        m_line->setValidator(validator);
        return;
    }
    // The flag keeps filterLines from filtering the stored text or calling onChanged for it.
    m_settingText = true;
    m_lines->setPlainText(text);
    m_settingText = false;
}

void FormField::setHint(const QString& hint)
{
    if (m_line)
        m_line->setPlaceholderText(hint);
    else
        m_lines->setPlaceholderText(hint);
}

std::unique_ptr<FormField> makeFormField(const QString& label, const QString& objectName, const QString& text,
                                         FieldOptions options)
{
    // The text is set after construction through setText, so it is shown unfiltered and onChanged
    // is not called for it.
    auto field = std::make_unique<FormField>(label, std::move(options));
    field->setObjectName(objectName);
    field->setText(text);
    return field;
}

}  // namespace tessaly

#include "moc_form_field.cpp"
