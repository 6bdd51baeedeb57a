/*
 * Checks two parts of the application theme. The style sheet must give closed combo boxes a
 * down-arrow image with visible content, and an outlined button's size hint must leave padding
 * beside its text.
 */
#include "ui/theme/theme.h"

#include "support/test_registry.h"

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace tessaly;

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closedSelectorsShowADropDownCue()
    {
        // Captures the URL of the first down-arrow rule. QImage loads it as a path, so it must be
        // one QImage can open.
        const QRegularExpressionMatch arrow =
            QRegularExpression(QStringLiteral("QComboBox::down-arrow \\{ image: url\\(([^)]+)\\)"))
                .match(theme::styleSheet());
        QVERIFY(arrow.hasMatch());
        const QImage picture(arrow.captured(1));
        QVERIFY(!picture.isNull());
        // Counts pixels more than half opaque; needing over 20 rules out a blank or almost
        // transparent image.
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
        }
        QVERIFY(drawn > 20);
    }

    // An outlined button keeps room on both sides of its text, like the other buttons.
    void anOutlinedButtonPadsItsText()
    {
        // The theme is applied before the button is polished so that its style sheet rules reach
        // the size hint.
        theme::applyTheme();
        QPushButton button(QStringLiteral("Rekomendasi Pengadaan"));
        theme::setRole(&button, "outlined");
        button.ensurePolished();
        const int textWidth = button.fontMetrics().horizontalAdvance(button.text());
        // The size hint must be at least the text width plus 16 pixels on each side.
        QVERIFY2(button.sizeHint().width() >= textWidth + 2 * 16,
                 qPrintable(QString::number(button.sizeHint().width())));
    }
};

TESSALY_TEST(ThemeTest)

#include "theme_test.moc"
