#pragma once

#include <QLabel>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class Workspace;

// A user's photo in a circle of the given radius, looked up through the workspace; a person icon while it is
// looked up and when there is none. Object name "userAvatar".
class UserAvatar final : public QLabel {
    Q_OBJECT

public:
    UserAvatar(Workspace& workspace, QString userId, int radius = 22, QWidget* parent = nullptr);

    QString userId() const { return m_userId; }
    // The file shown, empty while the person icon is shown.
    QString photoFile() const { return m_photoFile; }
    // Shows this picture instead (a photo just chosen); the lookup no longer replaces it.
    void showPicture(const QString& file);

protected:
    // A click on a photo shows it larger.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_userId;
    int m_radius;
    QString m_photoFile;

    bool m_pictureChosen = false;

    void showPersonIcon();
    // False when the file cannot be read.
    bool showPhoto(const QString& file);
    QCoro::Task<> lookUpPhoto(Workspace& workspace);
};

}  // namespace tessaly
