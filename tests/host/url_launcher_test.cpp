/*
 * Checks DesktopUrlLauncher::openUrl through QDesktopServices. A LinkReceiver is installed as the
 * handler for a test-only scheme, so the launched link is captured instead of reaching the system.
 * An empty QUrl must yield false.
 */
#include "host/desktop_url_launcher.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QDesktopServices>
#include <QTest>

using namespace tessaly;

class LinkReceiver : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void receive(const QUrl& url) { received.append(url); }

public:
    QList<QUrl> received;
};

class UrlLauncherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handsTheLinkToTheSchemesHandler()
    {
        LinkReceiver receiver;
        // The handler method is named by string, so receive must stay a slot.
        QDesktopServices::setUrlHandler(QStringLiteral("tessaly-test"), &receiver, "receive");
        const QUrl link(QStringLiteral("tessaly-test://send?phone=6281234567890&text=Struk%20TRX-1"));

        DesktopUrlLauncher launcher;
        const bool opened = testing::awaitTask(launcher.openUrl(link));
        // Removed before the checks, so a failing check leaves no handler installed for later
        // tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("tessaly-test"));

        QVERIFY(opened);
        QCOMPARE(receiver.received, QList<QUrl>{link});
    }

    void refusesAnInvalidLink()
    {
        DesktopUrlLauncher launcher;
        QVERIFY(!testing::awaitTask(launcher.openUrl(QUrl())));
    }
};

TESSALY_TEST(UrlLauncherTest)
#include "url_launcher_test.moc"
