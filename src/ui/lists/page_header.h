#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace tessaly {

class FlowLayout;

// The header of a list page: its title and subtitle, then its extra actions and the add button ("Tambah").
// From 600 pixels (900 with extra actions) the titles stand at the left and the actions at their right, 16 pixels
// apart; below that the actions stand under the titles, aligned right, 12 pixels apart. Actions wrap, 8 apart.
class PageHeader final : public QWidget {
    Q_OBJECT

public:
    // The header takes the extra actions as its children.
    PageHeader(const QString& title, const QString& subtitle, QList<QWidget*> extraActions = {},
               QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // The add button's text in both languages, "Tambah" / "Add" unless set.
    void setAddLabel(const QString& indonesian, const QString& english);
    // The width from which the actions stand beside the titles, instead of 600 (900 with extra actions).
    void setBreakpoint(int width);
    QPushButton* addButton() const { return m_addButton; }
    // True while the actions stand beside the titles.
    bool actionsBesideTitles() const { return m_beside; }

Q_SIGNALS:
    void addRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QBoxLayout* m_layout;
    QLabel* m_title;
    QLabel* m_subtitle;
    FlowLayout* m_actions;
    QPushButton* m_addButton;
    int m_breakpoint;
    QString m_addIndonesian = QStringLiteral("Tambah");
    QString m_addEnglish = QStringLiteral("Add");
    bool m_beside = true;

    void arrangeFor(int width);
    void retranslate();
};

}  // namespace tessaly
