#pragma once

#include <QString>
#include <QWidget>

class QActionGroup;
class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace tessaly {

// The count line of a list page: the count text, the sort menu ("Urutkan: " and the current order) and the
// switch between cards and list. From 760 pixels all stand on one line, the count at the left; below that the
// count stands above the controls, 8 pixels apart. The owner keeps the state: choices are only reported.
class ListCountLine final : public QWidget {
    Q_OBJECT

public:
    explicit ListCountLine(QWidget* parent = nullptr);

    void setCountText(const QString& text);
    void setSortCode(const QString& code);
    void setListMode(bool listMode);

    QString countText() const;
    QPushButton* sortButton() const { return m_sortButton; }
    QMenu* sortMenu() const { return m_sortMenu; }
    QPushButton* cardButton() const { return m_cardButton; }
    QPushButton* listButton() const { return m_listButton; }
    bool controlsBesideCount() const { return m_beside; }

Q_SIGNALS:
    void sortChosen(const QString& code);
    void listModeChosen(bool listMode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QBoxLayout* m_layout;
    QLabel* m_count;
    QPushButton* m_sortButton;
    QMenu* m_sortMenu;
    QActionGroup* m_sortChoices;
    QPushButton* m_cardButton;
    QPushButton* m_listButton;
    QString m_sortCode;
    bool m_beside = true;

    void arrangeFor(int width);
    void retranslate();
};

}  // namespace tessaly
