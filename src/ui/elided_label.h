#pragma once

#include <QLabel>
#include <QString>

namespace tessaly {

// A one-line label that cuts its text with an ellipsis when it is too wide; the full text is kept.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_fullText;

    void elide();
};

}  // namespace tessaly
