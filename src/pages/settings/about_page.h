#pragma once

#include <QList>
#include <QScrollArea>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace tessaly {

class ShellActions;
class Workspace;

// Page 10, for every role: one card centred in a scrolling column (at most 620 wide) naming the product and its
// maker, the running version, whether the central service answers, and the support chat and mail links. Below
// 600 px the margins narrow to 12 around and 16 inside the card (else 24 and 28). Object name "aboutPage".
class AboutPage final : public QScrollArea {
    Q_OBJECT

public:
    AboutPage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);

    // The margin around the card and inside it, as the width has set them.
    int listMargin() const;
    int cardMargin() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Workspace& m_workspace;
    QVBoxLayout* m_column;
    QFrame* m_card;
    QVBoxLayout* m_cardLayout;
    QLabel* m_tagline;
    QList<QLabel*> m_chips;
    QLabel* m_versionTitle;
    QLabel* m_version;
    QLabel* m_developerTitle;
    QLabel* m_statusTitle;
    QLabel* m_status;
    QLabel* m_whatsAppTitle;
    QLabel* m_emailTitle;

    void refresh();
    void fitMargins();
    void openLink(const QUrl& link);
};

}  // namespace tessaly
