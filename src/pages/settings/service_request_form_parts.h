#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tessaly {

// The pieces the support forms share (the ticket and the account deletion request).

// A box tinted in the primary colour with a leading icon and a wrapped text.
QFrame* tintedNote(const char* objectName, const QString& icon, const QString& text);

// Enter in the one-line field moves on to the next field instead of pressing the dialog's default button.
void moveOnWithEnter(QLineEdit* field);

// A multi-line text field that holds at most maxCharacters (longer typing or pasting is cut), between minLines
// and maxLines tall, with a counter "<n>/<max>" under it at the right.
class CountedTextArea final : public QWidget {
public:
    CountedTextArea(const char* objectName, int maxCharacters, int minLines, int maxLines, QWidget* parent = nullptr);

    QPlainTextEdit* edit() const { return m_edit; }
    QString text() const;
    void setHint(const QString& hint);

private:
    QPlainTextEdit* m_edit;
    QLabel* m_counter;
    int m_maxCharacters;

    void keepWithinLimit();
};

// Takes every widget out of the layout at once (so that nothing finds it any more) and deletes it once its own
// signals are over: a list redrawn from a click of one of its buttons.
void removeListedWidgets(QLayout* layout);

// "<n>/<max>" for a counter label.
QString characterCount(int count, int maximum);

}  // namespace tessaly
