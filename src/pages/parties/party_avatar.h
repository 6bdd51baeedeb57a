#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tessaly {

class Workspace;

// The round avatar (radius 23) of a customer or supplier: the given icon while its photo is looked up and when it
// has none; its photo once found, and then a click opens the photo in the preview titled "Foto " + kind.
class PartyAvatar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRadius = 23;

    PartyAvatar(Workspace& workspace, const QString& kind, const QString& id, const QString& iconName,
                QWidget* parent = nullptr);

    bool hasPhoto() const { return !m_photoFile.isEmpty(); }
    QString photoFile() const { return m_photoFile; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_kind;
    QString m_iconName;
    QString m_photoFile;
    QPixmap m_photo;

    QCoro::Task<> lookUpPhoto(Workspace& workspace, QString id);
};

}  // namespace tessaly
