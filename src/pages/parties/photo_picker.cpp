/*
 * Turns a user's image choice into a resized JPEG copy and shows that copy in a field. pickPhoto
 * asks the file selector for an image and then runs writePickedCopy off the UI thread.
 * PhotoChoiceField calls pickPhoto from its button, keeps the returned path as chosenPhoto, and
 * reports an unreadable picture through refused.
 */
#include "pages/parties/photo_picker.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "platform/file_selector.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>

namespace tessaly {

namespace {

QString writePickedCopy(const QString& source, const QString& temporaryFolder, int maximumWidth, int quality)
{
    QImageReader reader(source);
    // Applies the image's own orientation metadata, so a rotated camera photo is stored upright.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull())
        throw FormatError(QStringLiteral("Foto tidak dapat dibaca. Pilih JPEG, PNG, atau WebP."));
    // Only wider images are scaled, keeping their ratio: a 3000×2000 photo with the default 1200
    // becomes 1200×800, while a narrower one keeps its size.
    if (picture.width() > maximumWidth)
        picture = picture.scaledToWidth(maximumWidth, Qt::SmoothTransformation);
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    if (!QDir().mkpath(temporaryFolder))
        throw StateError(QStringLiteral("Gagal membuat folder ") + QDir::toNativeSeparators(temporaryFolder));
    // A fresh UUID for each copy means repeated picks never overwrite each other.
    const QString target = QDir::toNativeSeparators(QDir(temporaryFolder)
                                                        .filePath(QStringLiteral("photo-") +
                                                                  QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                                  QStringLiteral(".jpg")));
    QImageWriter writer(target, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(picture))
        throw StateError(QStringLiteral("Gagal menyimpan foto: ") + writer.errorString());
    return target;
}

}  // namespace

QCoro::Task<std::optional<QString>> pickPhoto(FileSelector& files, QString temporaryFolder, QString title,
                                              int maximumWidth, int quality)
{
    auto choosing = files.openFile(title, {QStringLiteral("Gambar (*.jpg *.jpeg *.png *.webp)")});
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen)
        co_return std::nullopt;
    const QString source = *chosen;
    // The source and the settings are captured by value because the lambda runs on another thread
    // while this coroutine is suspended.
    auto copying = runOffThread([source, temporaryFolder, maximumWidth, quality] {
        return writePickedCopy(source, temporaryFolder, maximumWidth, quality);
    });
    co_return co_await std::move(copying);
}

PhotoChoiceField::PhotoChoiceField(FileSelector* files, QString temporaryFolder, const QString& buttonText,
                                   QWidget* parent)
    : QWidget(parent), m_files(files), m_temporaryFolder(std::move(temporaryFolder)), m_buttonText(buttonText)
{
    setObjectName(QStringLiteral("photoChoiceField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::kGrid);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("photoChoiceName"));
    m_name->setReadOnly(true);
    m_button = new QPushButton(buttonText);
    m_button->setObjectName(QStringLiteral("photoChoiceButton"));
    theme::setRole(m_button, "outlined");
    row->addWidget(m_name, 1);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { runAction(QStringLiteral("choose a photo"), choose()); });
}

QCoro::Task<> PhotoChoiceField::choose()
{
    // Without a file selector the button does nothing.
    if (!m_files)
        co_return;
    const QPointer<PhotoChoiceField> self(this);
    std::optional<QString> picked;
    QString refusal;
    try {
        auto picking = pickPhoto(*m_files, m_temporaryFolder, m_buttonText);
        picked = co_await std::move(picking);
    } catch (const AppError& error) {
        refusal = error.message();
    }
    // The field may have been deleted while the dialog or the copy was pending.
    if (!self)
        co_return;
    if (!refusal.isEmpty()) {
        Q_EMIT refused(refusal);
        co_return;
    }
    // Cancelling keeps the earlier choice and the file name already shown.
    if (!picked)
        co_return;
    m_chosen = picked;
    // Shows only the file name, such as photo-<uuid>.jpg, without the temporary folder.
    m_name->setText(QFileInfo(*picked).fileName());
}

}  // namespace tessaly

#include "moc_photo_picker.cpp"
