#pragma once

#include "ui/backdrop_dialog.h"

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessaly {

// The dialog of a long master-data job: optionally a question with a cancel and a confirm button first, then the
// job's progress, "<k> dari <n>" or a moving bar with a status text. While the job runs, Escape and presses
// beside the card leave it open.
class MasterWorkDialog final : public BackdropDialog {
    Q_OBJECT

public:
    MasterWorkDialog(QWidget* window, const QString& title, const QString& text = {});

    // Shows the question's buttons; answered() tells the choice. Confirming switches to progress at once.
    void askConfirmation(const QString& confirmText);
    void showProgress(qsizetype done, qsizetype total);
    void showBusy(const QString& status);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    QString progressText() const;

Q_SIGNALS:
    void answered(bool confirmed);

public Q_SLOTS:
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_text;
    QLabel* m_status;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    bool m_working = false;
    qsizetype m_done = -1;
    qsizetype m_total = 0;

    void enterWork();
    void retranslate();
};

}  // namespace tessaly
