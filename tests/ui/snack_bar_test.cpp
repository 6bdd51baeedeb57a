#include "ui/snack_bar.h"

#include "dialog_test_support.h"
#include "ui/backdrop_dialog.h"

#include "support/test_registry.h"

#include <QLabel>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

class SnackBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aNoticeShowsAboveAnOpenDialog()
    {
        DialogWindow window(QSize(1366, 768));
        BackdropDialog dialog(&window.widget(), QStringLiteral("Kirim Permintaan Dukungan"));
        dialog.setObjectName(QStringLiteral("supportDialog"));
        dialog.open();
        showSnackBar(&window.widget(), QStringLiteral("Permintaan dukungan terkirim"));

        auto* notice = window.widget().findChild<QLabel*>(QStringLiteral("snackBar"));
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        // On a window of its own that stays above the application's other windows, the dialog's backdrop among
        // them, at the bottom of the window it speaks for.
        QWidget* layer = notice->window();
        QVERIFY(layer != &window.widget());
        QCOMPARE(layer->windowType(), Qt::ToolTip);
        const QRect area(window.widget().mapToGlobal(QPoint(0, 0)), window.widget().size());
        QVERIFY(area.contains(layer->frameGeometry()));
        QVERIFY(layer->frameGeometry().top() > area.center().y());
        window.saveScreenshot(&dialog, QStringLiteral("notice_over_dialog"), layer);
    }
};

TESSALY_TEST(SnackBarTest)

#include "snack_bar_test.moc"
