/*
 * Builds the photo preview: a backdrop dialog whose body holds a header row with the title and a
 * close button, over a graphics view of the picture. showPhotoPreview checks the parent and the
 * file, loads the pixmap and opens a self-deleting dialog sized from the parent's window.
 * PhotoView fits the picture with a margin each time it is shown, zooms by 1.2 for each wheel
 * event around the pointer, and pans when dragged.
 */
#include "ui/photo_preview.h"

#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace tessaly {

namespace {

const int kMaxWidth = 900;
const int kMaxHeight = 720;
// The card's padding and the backdrop's margin around it, on each side.
const int kChrome = 2 * 3 * theme::kGrid;
const int kHeaderHeight = 48;
const int kPictureMargin = 16;
const double kZoomStep = 1.2;

// The picture, fitted inside with a margin when shown; the wheel zooms around the pointer, a drag pans.
class PhotoView final : public QGraphicsView {
public:
    explicit PhotoView(const QPixmap& picture)
    {
        setObjectName(QStringLiteral("photoPreviewView"));
        setScene(new QGraphicsScene(this));
        // The item is kept so fitPicture can read the picture's bounds.
        m_item = scene()->addPixmap(picture);
        m_item->setTransformationMode(Qt::SmoothTransformation);
        setDragMode(QGraphicsView::ScrollHandDrag);
        // Anchoring under the mouse keeps the point under the pointer still while the wheel
        // scales.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(theme::kPageBackground);
    }

    void fitPicture()
    {
        const QRectF picture = m_item->boundingRect();
        // A 16-unit margin in scene coordinates on each side keeps the fitted picture off the
        // view's edges while keeping its aspect ratio.
        fitInView(picture.adjusted(-kPictureMargin, -kPictureMargin, kPictureMargin, kPictureMargin),
                  Qt::KeepAspectRatio);
    }

    // Scaling is always uniform, so the horizontal factor is the zoom.
    double zoom() const { return transform().m11(); }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        // An upward wheel multiplies the scale by 1.2; any other vertical delta, including zero,
        // divides it by 1.2.
        const double factor = event->angleDelta().y() > 0 ? kZoomStep : 1 / kZoomStep;
        scale(factor, factor);
        event->accept();
    }

    void showEvent(QShowEvent* event) override
    {
        QGraphicsView::showEvent(event);
        // Fitting on every show resets any earlier zoom and pan.
        fitPicture();
    }

private:
    QGraphicsPixmapItem* m_item;
};

class PhotoPreviewDialog final : public BackdropDialog {
public:
    PhotoPreviewDialog(QWidget* window, const QPixmap& picture, const QString& title)
        : BackdropDialog(window, QString())
    {
        setObjectName(QStringLiteral("photoPreview"));
        // The header row below carries the title beside the close button.
        if (auto* heading = findChild<QLabel*>(QStringLiteral("dialogTitle")))
            heading->hide();

        auto* body = new QWidget;
        // The card, border included, stays within 900 × 720 and inside the backdrop's margins.
        const int width = std::min(kMaxWidth, window->width() - kChrome) - kChrome - 4;
        const int height = std::min(kMaxHeight, window->height() - kChrome) - kChrome - 4;
        // A very small window still leaves the body at least 160 pixels each way.
        body->setFixedSize(std::max(width, 160), std::max(height, 160));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);

        auto* header = new QHBoxLayout;
        auto* heading = new QLabel(title);
        heading->setObjectName(QStringLiteral("photoPreviewTitle"));
        theme::setRole(heading, "title");
        header->addWidget(heading, 1);
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("photoPreviewClose"));
        close->setIcon(iconNamed(QStringLiteral("close"), theme::kText));
        close->setIconSize(QSize(22, 22));
        // The close button is a 40-pixel square, slightly smaller than the 48-pixel header row.
        close->setFixedSize(kHeaderHeight - 8, kHeaderHeight - 8);
        close->setToolTip(QStringLiteral("Tutup"));
        close->setAutoRaise(true);
        // Rejecting closes the dialog, and WA_DeleteOnClose then deletes it.
        connect(close, &QToolButton::clicked, this, &QDialog::reject);
        header->addWidget(close);
        column->addLayout(header);

        auto* view = new PhotoView(picture);
        column->addWidget(view, 1);
        setBody(body);
    }
};

}  // namespace

void showPhotoPreview(QWidget* parent, const QString& file, const QString& title)
{
    // A null parent, an empty path or a path that is not a regular file returns without showing
    // anything.
    if (!parent || file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // A file Qt cannot read as an image gives a null pixmap, and the dialog still opens.
    const QPixmap picture(file);
    auto* dialog = new PhotoPreviewDialog(parent->window(), picture, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog window-modal and returns at once.
    dialog->open();
}

}  // namespace tessaly
