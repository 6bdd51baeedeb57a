/*
 * Opens the photo preview dialog over a DialogWindow host on generated PNG pictures. It checks the
 * size limits, title, close button, fitting, wheel zoom, Esc and the missing-file case.
 * pictureFile writes pictures into a temporary folder the test object owns, so they last through
 * every test and are removed with the object. Each test finds the dialog through the host by
 * object name and, after closing it, waits until the host no longer finds one.
 */
#include "ui/photo_preview.h"

#include "dialog_test_support.h"

#include "support/eventually.h"
#include "support/test_registry.h"

#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace tessaly;
using namespace tessaly::testing;

class PhotoPreviewTest : public QObject {
    Q_OBJECT

private:
    // QTemporaryDir deletes the folder and its files when the test object is destroyed.
    QTemporaryDir m_folder;

    QString pictureFile(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0x35, 0x58, 0x9A));
        // A white vertical line every 40 pixels gives the picture visible structure for the
        // screenshot.
        for (int x = 0; x < size.width(); x += 40)
            for (int y = 0; y < size.height(); ++y)
                image.setPixelColor(x, y, Qt::white);
        // Named by width, so the 2400-pixel picture becomes logo-2400.png and the two sizes never
        // overwrite each other.
        const QString file = m_folder.filePath(QStringLiteral("logo-%1.png").arg(size.width()));
        image.save(file);
        return file;
    }

private Q_SLOTS:
    void showsTheTitleAndAFittedPictureWithinTheLimits_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("picture");
        // One picture is larger than the card limits, and the other is smaller than a small
        // window.
        QTest::newRow("wide window, large picture") << QSize(1366, 900) << QSize(2400, 1600);
        QTest::newRow("small window, small picture") << QSize(640, 480) << QSize(120, 80);
    }

    void showsTheTitleAndAFittedPictureWithinTheLimits()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, picture);
        DialogWindow host(window);
        showPhotoPreview(&host.widget(), pictureFile(picture), QStringLiteral("Logo perusahaan"));
        QDialog* dialog = host.dialog(QStringLiteral("photoPreview"));
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* card = dialog->findChild<QWidget*>(QStringLiteral("dialogCard"));
        // The card stays within 900 by 720 and never grows wider than the window.
        QVERIFY(card->width() <= 900);
        QVERIFY(card->height() <= 720);
        QVERIFY(card->width() <= window.width());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("photoPreviewTitle"))->text(),
                 QStringLiteral("Logo perusahaan"));
        auto* close = dialog->findChild<QToolButton*>(QStringLiteral("photoPreviewClose"));
        QCOMPARE(close->toolTip(), QStringLiteral("Tutup"));
        auto* view = dialog->findChild<QGraphicsView*>(QStringLiteral("photoPreviewView"));
        // Fitted: the whole picture lies inside the view.
        const QRect shown = view->mapFromScene(view->sceneRect()).boundingRect();
        // The one-pixel margin allows for rounding when scene coordinates map to the viewport.
        QVERIFY(view->viewport()->rect().adjusted(-1, -1, 1, 1).contains(shown));
        host.saveScreenshot(dialog, QStringLiteral("photo-preview-%1").arg(window.width()));
        QTest::mouseClick(close, Qt::LeftButton);
        EVENTUALLY_VERIFY(!host.dialog(QStringLiteral("photoPreview")));
    }

    void theWheelZoomsAndEscapeCloses()
    {
        DialogWindow host;
        showPhotoPreview(&host.widget(), pictureFile(QSize(800, 600)), QStringLiteral("Foto pengguna"));
        QDialog* dialog = host.dialog(QStringLiteral("photoPreview"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* view = dialog->findChild<QGraphicsView*>(QStringLiteral("photoPreviewView"));
        // m11 is the horizontal scale, so it holds the zoom factor the view chose to fit the
        // picture.
        const double fitted = view->transform().m11();
        const QPointF centre = view->viewport()->rect().center();
        // An angle delta of 120 is one wheel notch forward, sent straight to the viewport at its
        // centre.
        QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        // One notch forward must zoom in past the fitted scale.
        QVERIFY(view->transform().m11() > fitted);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EVENTUALLY_VERIFY(!host.dialog(QStringLiteral("photoPreview")));
    }

    void aMissingFileShowsNothing()
    {
        DialogWindow host;
        // A path to a file that does not exist, and then an empty path, must both open nothing.
        showPhotoPreview(&host.widget(), m_folder.filePath(QStringLiteral("gone.png")), QStringLiteral("Foto"));
        showPhotoPreview(&host.widget(), QString(), QStringLiteral("Foto"));
        QVERIFY(!host.dialog(QStringLiteral("photoPreview")));
    }
};

TESSALY_TEST(PhotoPreviewTest)
#include "photo_preview_test.moc"
