#pragma once

#include <QLineEdit>

class QAction;
class QToolButton;

namespace tessaly {

// The search field of a list page: a search icon at its start, the page's hint, and while it holds text a clear
// button ("Hapus pencarian") at its end. Esc empties it as the clear button does; on an empty field Esc goes on
// to the window. The list filters on every change of the text (textChanged).
class ListSearchField final : public QLineEdit {
    Q_OBJECT

public:
    explicit ListSearchField(const QString& hint, QWidget* parent = nullptr);

    QAction* clearAction() const { return m_clearAction; }
    // The clear button as drawn in the field.
    QToolButton* clearButton() const { return m_clearButton; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* m_clearAction;
    QToolButton* m_clearButton = nullptr;
};

}  // namespace tessaly
