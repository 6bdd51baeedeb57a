#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPushButton;

namespace tessaly {

class FileSelector;

// The image picker of user, party and branch photos: the file selector's image dialog, then a JPEG copy at most
// maximumWidth pixels wide at the JPEG quality, made off the UI thread in the temporary folder. Nothing when the
// user chose nothing; a FormatError when the picture cannot be read.
QCoro::Task<std::optional<QString>> pickPhoto(FileSelector& files, QString temporaryFolder, QString title,
                                              int maximumWidth = 1200, int quality = 85);

// The photo field of a party dialog: a read-only field with the chosen picture's file name and the button that
// opens the picker. The dialog's save hands chosenPhoto() to Workspace::savePartyPhoto; choosing nothing keeps the
// earlier choice, choosing again replaces it.
class PhotoChoiceField final : public QWidget {
    Q_OBJECT

public:
    PhotoChoiceField(FileSelector* files, QString temporaryFolder, const QString& buttonText,
                     QWidget* parent = nullptr);

    std::optional<QString> chosenPhoto() const { return m_chosen; }
    QCoro::Task<> choose();

Q_SIGNALS:
    // A picture could not be read; the text is for a notice.
    void refused(const QString& text);

private:
    FileSelector* m_files;
    QString m_temporaryFolder;
    QString m_buttonText;
    QLineEdit* m_name;
    QPushButton* m_button;
    std::optional<QString> m_chosen;
};

}  // namespace tessaly
