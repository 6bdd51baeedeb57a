#pragma once

#include <QLabel>
#include <QString>

namespace tessaly {

// A label that wraps its text onto at most `maximumLines` lines (one by default) and cuts what does not fit with
// an ellipsis; the full text is kept.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }
    void setMaximumLines(int lines);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_fullText;
    int m_maximumLines = 1;

    void elide();
};

}  // namespace tessaly
