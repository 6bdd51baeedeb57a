#include "ui/qt_dialog_translator.h"

#include "support/test_registry.h"

#include <QCoreApplication>
#include <QTest>

using namespace tessaly;

class QtDialogTranslatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { installQtTranslations(QStringLiteral("en")); }

    void qtsOwnDialogsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("button, Indonesian") << "id"
                                            << "QPlatformTheme"
                                            << "Cancel"
                                            << "Batal";
        QTest::newRow("file dialog, Indonesian") << "id"
                                                 << "QFileDialog"
                                                 << "Look in:"
                                                 << "Lihat di:";
        QTest::newRow("print dialog, Indonesian") << "id"
                                                  << "QPrintDialog"
                                                  << "Print"
                                                  << "Cetak";
        QTest::newRow("unknown text stays") << "id"
                                            << "QFileDialog"
                                            << "Sidebar"
                                            << "Sidebar";
        QTest::newRow("English") << "en"
                                 << "QPlatformTheme"
                                 << "Cancel"
                                 << "Cancel";
    }

    void qtsOwnDialogsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        installQtTranslations(QStringLiteral("id"));
        installQtTranslations(language);  // a switch replaces what the last language installed
        QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toLatin1().constData()), shown);
    }
};

TESSALY_TEST(QtDialogTranslatorTest)

#include "qt_dialog_translator_test.moc"
