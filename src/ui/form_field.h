#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tessaly {

struct FieldOptions {
    // With number: a comma or a full stop may be typed too.
    bool decimal = false;
    // False shows the field greyed and read-only.
    bool enabled = true;
    // Shown at the start of the field when set.
    QIcon icon;
    // Above 1 the field takes several lines.
    int maxLines = 1;
    // Digits only (see decimal).
    bool number = false;
    // The typed characters are hidden (PINs).
    bool secret = false;
    // Called with the new text after every edit by the user.
    std::function<void(const QString&)> onChanged;
};

// The text field of the forms: a label above a one-line or multi-line input. Typed and pasted characters that
// the field does not accept are dropped: number fields take digits (with decimal also "," and "."); otherwise a
// label that mentions "telepon" takes digits, "+", "-" and spaces, and one that mentions "npwp" digits, ".",
// "-" and spaces. The caller owns the field and reads text() after the form was saved.
class FormField final : public QWidget {
    Q_OBJECT

public:
    explicit FormField(const QString& label, FieldOptions options = {}, QWidget* parent = nullptr);

    QString text() const;
    // Sets the text as given, without filtering it and without calling onChanged.
    void setText(const QString& text);
    // The example shown while the field is empty.
    void setHint(const QString& hint);

private:
    // Whether a character may be entered; null when every character may.
    bool (*m_accepts)(QChar) = nullptr;
    std::function<void(const QString&)> m_onChanged;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    bool m_settingText = false;

    // Each builds the input and returns what goes below the label.
    QWidget* buildLine(const FieldOptions& options);
    QWidget* buildLines(const FieldOptions& options);
    void filterLines();
};

// A form field with its object name, showing the text.
std::unique_ptr<FormField> makeFormField(const QString& label, const QString& objectName, const QString& text,
                                         FieldOptions options = {});

}  // namespace tessaly
