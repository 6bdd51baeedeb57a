/*
 * Checks HostWindow's scaling to the monitor and its following of the theme. It does this against
 * FakeHostPlatform, which reports a chosen DPI and dark-theme answer and records each query and
 * each title-bar theme applied. The two geometry helpers are tested as pure functions over data
 * rows. scaledWindowGeometry multiplies by dpi/96 and truncates, and deviceIndependentGeometry
 * divides by the pixel ratio and rounds. The window tests open a HostWindow on the fake and check
 * what it asked and applied. The last test also uses PortableHostPlatform, which reads darkness
 * from the application palette.
 */
#include "host/host_window.h"
#include "host/host_platform.h"
#include "host/portable_host_platform.h"
#include "host/window_geometry.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

using namespace tessaly;

namespace {

// Answers a fixed density and theme, and records what the window asks of it.
class FakeHostPlatform final : public HostPlatform {
public:
    void prepareProcess() override {}
    void finishProcess() override {}
    // monitorDpi is const, which is why askedPoints is mutable.
    int monitorDpi(QPoint point) const override
    {
        askedPoints.append(point);
        return dpi;
    }
    // dark starts unset, so by default the fake reports that the theme is unknown.
    std::optional<bool> systemUsesDarkTheme() const override { return dark; }
    void applyTitleBarTheme(QWidget&, bool isDark) override { appliedThemes.append(isDark); }
    bool isThemeChangeMessage(const QByteArray&, void*) const override { return false; }

    int dpi = 96;
    std::optional<bool> dark;
    mutable QList<QPoint> askedPoints;
    QList<bool> appliedThemes;
};

// Starts from the application palette, so only the Window role differs from what is current.
QPalette paletteWithWindow(const QColor& colour)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, colour);
    return palette;
}

}  // namespace

class HostWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scalesGeometryToTheMonitor_data()
    {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("96 dpi keeps the logical pixels")
            << QPoint(10, 10) << QSize(1280, 720) << 96 << QRect(10, 10, 1280, 720);
        QTest::newRow("120 dpi") << QPoint(10, 10) << QSize(1280, 720) << 120 << QRect(12, 12, 1600, 900);
        QTest::newRow("144 dpi") << QPoint(10, 10) << QSize(1280, 720) << 144 << QRect(15, 15, 1920, 1080);
        // 168/96 = 1.75. So 10 × 1.75 = 17.5 is truncated to 17, while 1280 × 1.75 = 2240 and 720
        // × 1.75 = 1260 are exact.
        QTest::newRow("168 dpi cuts 17.5 to 17")
            << QPoint(10, 10) << QSize(1280, 720) << 168 << QRect(17, 17, 2240, 1260);
        // 10 × 100/96 ≈ 10.4 gives 10, and 1280 × 100/96 ≈ 1333.3 gives 1333. 720 × 100/96 = 750
        // is exact.
        QTest::newRow("100 dpi cuts every fraction")
            << QPoint(10, 10) << QSize(1280, 720) << 100 << QRect(10, 10, 1333, 750);
        // -17.5 is truncated towards zero to -17, not floored to -18.
        QTest::newRow("a negative origin is cut towards zero")
            << QPoint(-10, -10) << QSize(1280, 720) << 168 << QRect(-17, -17, 2240, 1260);
    }
    void scalesGeometryToTheMonitor()
    {
        QFETCH(QPoint, origin);
        QFETCH(QSize, size);
        QFETCH(int, dpi);
        QFETCH(QRect, expected);
        QCOMPARE(scaledWindowGeometry(origin, size, dpi), expected);
    }

    void monitorPixelsBecomeDeviceIndependent_data()
    {
        QTest::addColumn<QRect>("pixels");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("ratio 1") << QRect(15, 15, 1920, 1080) << qreal(1.0) << QRect(15, 15, 1920, 1080);
        QTest::newRow("ratio 1.5") << QRect(15, 15, 1920, 1080) << qreal(1.5) << QRect(10, 10, 1280, 720);
        // 12/1.25 = 9.6 gives 10, so this direction rounds instead of truncating the way
        // scaledWindowGeometry does.
        QTest::newRow("ratio 1.25") << QRect(12, 12, 1600, 900) << qreal(1.25) << QRect(10, 10, 1280, 720);
    }
    void monitorPixelsBecomeDeviceIndependent()
    {
        QFETCH(QRect, pixels);
        QFETCH(qreal, ratio);
        QFETCH(QRect, expected);
        QCOMPARE(deviceIndependentGeometry(pixels, ratio), expected);
    }

    // Offscreen the pixel ratio is 1, so the window's geometry is the monitor's pixels themselves.
    void opensAtTheMonitorScaleWithTheSystemTheme()
    {
        FakeHostPlatform platform;
        platform.dpi = 144;
        platform.dark = true;
        HostWindow window(platform);
        window.open(QStringLiteral("Tessaly POS"), QPoint(10, 10), QSize(1280, 720));

        // The DPI is asked once, at the requested origin, before any scaling.
        QCOMPARE(platform.askedPoints, QList<QPoint>{QPoint(10, 10)});
        QCOMPARE(window.windowTitle(), QStringLiteral("Tessaly POS"));
        // 144 dpi is a ratio of 1.5, giving an origin of 15 and a size of 1920 × 1080.
        QCOMPARE(window.pos(), QPoint(15, 15));
        QCOMPARE(window.size(), QSize(1920, 1080));
        // open sets up the window without showing it.
        QVERIFY(!window.isVisible());
        // The known dark theme is applied to the title bar exactly once.
        QCOMPARE(platform.appliedThemes, QList<bool>{true});
    }

    void leavesTheTitleBarAloneWhenTheThemeIsUnknown()
    {
        FakeHostPlatform platform;
        HostWindow window(platform);
        window.open(QStringLiteral("Tessaly POS"), QPoint(10, 10), QSize(1280, 720));
        // When the platform cannot tell the theme, the title bar is never touched.
        QVERIFY(platform.appliedThemes.isEmpty());
    }

    void followsAPaletteChangeAndReadsDarknessFromIt()
    {
        // Saved so the application palette can be put back for later tests.
        const QPalette original = QApplication::palette();
        PortableHostPlatform portable;
        FakeHostPlatform platform;
        platform.dark = false;
        HostWindow window(platform);
        window.open(QStringLiteral("Tessaly POS"), QPoint(10, 10), QSize(1280, 720));

        // From now on the fake answers dark, so a reapplied theme shows the window reacting to the
        // palette change.
        platform.dark = true;
        QApplication::setPalette(paletteWithWindow(QColor(0x20, 0x20, 0x24)));
        // The first entry is still the one applied by open.
        QCOMPARE(platform.appliedThemes.first(), false);
        // Waits, because the window's reaction to the palette change need not happen inside
        // setPalette.
        EVENTUALLY_COMPARE(platform.appliedThemes.last(), true);
        // PortableHostPlatform judges darkness from the palette's Window colour, so a near-black
        // window reads as dark and a near-white one as light.
        QCOMPARE(portable.systemUsesDarkTheme(), std::optional<bool>(true));

        QApplication::setPalette(paletteWithWindow(QColor(0xf0, 0xf0, 0xf0)));
        QCOMPARE(portable.systemUsesDarkTheme(), std::optional<bool>(false));
        QApplication::setPalette(original);
    }
};

TESSALY_TEST(HostWindowTest)
#include "host_window_test.moc"
