#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class Workspace;

// The photos of one kind of party ("customer" or "supplier") for a whole list, read in one go from the settings
// kind + "_photo_" + id, so that drawing a row asks the database nothing.
class PartyPhotoIndex final : public QObject {
    Q_OBJECT

public:
    PartyPhotoIndex(Workspace& workspace, QString kind, QObject* parent = nullptr);

    // Reads the photo settings again.
    void reload();
    // The party's photo file while it exists; empty otherwise.
    QString photoOf(const QString& id) const;

Q_SIGNALS:
    void arrived();

private:
    Workspace& m_workspace;
    QString m_kind;
    QHash<QString, QString> m_files;
    int m_generation = 0;

    QCoro::Task<> read(int generation);
};

}  // namespace tessaly
