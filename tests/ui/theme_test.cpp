#include "ui/theme/theme.h"

#include "support/test_registry.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace tessaly;

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closedSelectorsShowADropDownCue()
    {
        const QRegularExpressionMatch arrow =
            QRegularExpression(QStringLiteral("QComboBox::down-arrow \\{ image: url\\(([^)]+)\\)"))
                .match(theme::styleSheet());
        QVERIFY(arrow.hasMatch());
        const QImage picture(arrow.captured(1));
        QVERIFY(!picture.isNull());
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
        }
        QVERIFY(drawn > 20);
    }
};

TESSALY_TEST(ThemeTest)

#include "theme_test.moc"
