/*
 * Checks that clicking the side menu logo opens a photo preview only once the company has a logo
 * file. With no logo path the click opens nothing. After a real PNG is written and its path is set
 * in the workspace, a dialog named photoPreview appears, titled for the company logo.
 */
#include "shell_fixture.h"

#include "support/eventually.h"
#include "support/test_registry.h"
#include "workspace/workspace.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

class ShellPhotoPreviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLogoOpensItsPreview()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Pemilik"));
        QLabel* logo = child<QLabel>(&shell, QStringLiteral("sideMenuLogo"));
        QTest::mouseClick(logo, Qt::LeftButton);
        QVERIFY(!shell.findChild<QDialog*>(QStringLiteral("photoPreview")));

        // The temporary folder lives until the test returns, so the file stays on disk through the
        // second click.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("logo.png"));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        picture.save(file);
        f.set([&file](WorkspaceData& data) { data.company.logoPath = file; });
        QTest::mouseClick(logo, Qt::LeftButton);
        QDialog* preview = nullptr;
        // The assignment inside the macro keeps the found dialog so its title can be checked next.
        EVENTUALLY_VERIFY((preview = shell.findChild<QDialog*>(QStringLiteral("photoPreview"))));
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("photoPreviewTitle"))->text(),
                 QStringLiteral("Logo perusahaan"));
    }
};

TESSALY_TEST(ShellPhotoPreviewTest)
#include "shell_photo_preview_test.moc"
