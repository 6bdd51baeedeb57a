#include "data/database/settings_store.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/server_url.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kInvalidServerUrl = QStringLiteral("Alamat server harus berupa URL HTTPS yang valid");

struct SettingsFixture {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock, QStringLiteral("482913")};
    SettingsStore store{database};

    void execute(const QString& sql, const QList<SqlValue>& arguments = {})
    {
        awaitTask(database.run([sql, arguments](Connection& connection) { connection.execute(sql, arguments); }));
    }

    QList<Row> settingRows(const QString& keyPattern)
    {
        return awaitTask(database.run([keyPattern](Connection& connection) {
            return connection.query(QStringLiteral("SELECT key, value FROM settings WHERE key GLOB ?1 ORDER BY key"),
                                    {keyPattern});
        }));
    }
};

// The message of the StateError the task fails with; empty when it succeeds.
template <typename T>
QString stateErrorOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const StateError& error) {
        return error.message();
    }
    return {};
}

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsWithPrefixReadTheKeysStartingSo()
    {
        SettingsFixture f;
        awaitTask(f.store.saveSetting(QStringLiteral("customer_photo_C1"), QStringLiteral("/a.jpg")));
        awaitTask(f.store.saveSetting(QStringLiteral("customer_photo_conflict_C1"), QString()));
        // "_" in the prefix is no wildcard.
        awaitTask(f.store.saveSetting(QStringLiteral("customerXphotoXC2"), QStringLiteral("/b.jpg")));
        awaitTask(f.store.saveSetting(QStringLiteral("supplier_photo_S1"), QStringLiteral("/c.jpg")));
        const QHash<QString, QString> found = awaitTask(f.store.settingsWithPrefix(QStringLiteral("customer_photo_")));
        QCOMPARE(found, (QHash<QString, QString>{{QStringLiteral("customer_photo_C1"), QStringLiteral("/a.jpg")},
                                                 {QStringLiteral("customer_photo_conflict_C1"), QString()}}));
    }

    void normalizeServerUrl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");  // empty: refused
        QTest::newRow("blanks, upper-case host, trailing slash") << " https://EXAMPLE.com/api/ "
                                                                 << "https://example.com/api";
        QTest::newRow("upper-case scheme, default port") << "HTTPS://Example.com:443/api"
                                                         << "https://example.com/api";
        QTest::newRow("other port kept") << "https://example.com:8443/api"
                                         << "https://example.com:8443/api";
        QTest::newRow("no path") << "https://example.com"
                                 << "https://example.com";
        QTest::newRow("path only a slash") << "https://example.com/"
                                           << "https://example.com/";
        QTest::newRow("two trailing slashes lose one") << "https://example.com/api//"
                                                       << "https://example.com/api/";
        QTest::newRow("http") << "http://example.com/api"
                              << "";
        QTest::newRow("user info") << "https://user:secret@example.com"
                                   << "";
        QTest::newRow("user name only") << "https://user@example.com"
                                        << "";
        QTest::newRow("lone question mark") << "https://example.com/api?"
                                            << "";
        QTest::newRow("query") << "https://example.com/api?x=1"
                               << "";
        QTest::newRow("lone hash") << "https://example.com/api#"
                                   << "";
        QTest::newRow("fragment") << "https://example.com/#top"
                                  << "";
        QTest::newRow("no host") << "https:///api"
                                 << "";
        QTest::newRow("no scheme") << "example.com/api"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("does not parse") << "https://exa mple.com"
                                        << "";
    }

    void normalizeServerUrl()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        if (!expected.isEmpty()) {
            QCOMPARE(tessaly::normalizeServerUrl(input), expected);
            return;
        }
        try {
            tessaly::normalizeServerUrl(input);
            QFAIL("accepted");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), kInvalidServerUrl);
        }
    }

    void settingTellsNotSetFromEmpty()
    {
        SettingsFixture fixture;
        QCOMPARE(awaitTask(fixture.store.setting(QStringLiteral("x_key"))), std::nullopt);

        awaitTask(fixture.store.saveSetting(QStringLiteral("x_key"), QString()));
        QCOMPARE(awaitTask(fixture.store.setting(QStringLiteral("x_key"))), std::optional<QString>(QString()));

        awaitTask(fixture.store.saveSetting(QStringLiteral("x_key"), QStringLiteral("first")));
        awaitTask(fixture.store.saveSetting(QStringLiteral("x_key"), QStringLiteral("second")));
        const QList<Row> rows = fixture.settingRows(QStringLiteral("x_key"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("value")), QStringLiteral("second"));
    }

    void serverUrlWithoutRowIsTheDefaultAndWritesNothing()
    {
        SettingsFixture fixture;
        QCOMPARE(awaitTask(fixture.store.serverUrl()), QString(kDefaultServerUrl));
        QVERIFY(fixture.settingRows(QStringLiteral("server_url")).isEmpty());
    }

    void serverUrlRewritesTheLegacyDefault_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("as is") << QString(kLegacyDefaultServerUrl);
        QTest::newRow("trailing slash") << QString(kLegacyDefaultServerUrl) + QLatin1Char('/');
        QTest::newRow("blanks") << QStringLiteral("  ") + kLegacyDefaultServerUrl + QStringLiteral("/ ");
    }

    void serverUrlRewritesTheLegacyDefault()
    {
        QFETCH(QString, stored);
        SettingsFixture fixture;
        awaitTask(fixture.store.saveSetting(QStringLiteral("server_url"), stored));
        QCOMPARE(awaitTask(fixture.store.serverUrl()), QString(kDefaultServerUrl));
        QCOMPARE(awaitTask(fixture.store.setting(QStringLiteral("server_url"))),
                 std::optional<QString>(kDefaultServerUrl));
    }

    void serverUrlNormalisesTheStoredAddress()
    {
        SettingsFixture fixture;
        awaitTask(
            fixture.store.saveSetting(QStringLiteral("server_url"), QStringLiteral(" https://POS.Example.com/ ")));
        QCOMPARE(awaitTask(fixture.store.serverUrl()), QStringLiteral("https://pos.example.com/"));

        awaitTask(fixture.store.saveSetting(QStringLiteral("server_url"), QStringLiteral("http://pos.example.com")));
        QCOMPARE(stateErrorOf(fixture.store.serverUrl()), kInvalidServerUrl);
    }

    void saveServerUrlStoresOnlyValidAddresses()
    {
        SettingsFixture fixture;
        awaitTask(fixture.store.saveServerUrl(QStringLiteral(" https://EXAMPLE.com/api/ ")));
        QCOMPARE(awaitTask(fixture.store.setting(QStringLiteral("server_url"))),
                 std::optional<QString>(QStringLiteral("https://example.com/api")));

        QCOMPARE(stateErrorOf(fixture.store.saveServerUrl(QStringLiteral("https://example.com/api?"))),
                 kInvalidServerUrl);
        QCOMPARE(awaitTask(fixture.store.setting(QStringLiteral("server_url"))),
                 std::optional<QString>(QStringLiteral("https://example.com/api")));
    }

    void printerSettingsDefaults()
    {
        SettingsFixture fixture;
        const PrinterSettings expected{QString(), QString(), 80, false, false, 1};
        QCOMPARE(awaitTask(fixture.store.printerSettings()), expected);
    }

    void printerSettingsReadStoredTexts_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<int>("expectedCopies");
        QTest::addColumn<bool>("expectedFlag");
        QTest::newRow("numbers, true") << "58"
                                       << "3"
                                       << "true" << 58 << 3 << true;
        QTest::newRow("not numbers, upper-case True") << "58mm"
                                                      << "two"
                                                      << "True" << 80 << 1 << false;
        QTest::newRow("empty texts, 1 as flag") << ""
                                                << ""
                                                << "1" << 80 << 1 << false;
        QTest::newRow("any integer, TRUE") << "140"
                                           << "0"
                                           << "TRUE" << 140 << 0 << false;
        QTest::newRow("flag with blank") << "80"
                                         << "1"
                                         << "true " << 80 << 1 << false;
    }

    void printerSettingsReadStoredTexts()
    {
        QFETCH(QString, width);
        QFETCH(QString, copies);
        QFETCH(QString, flag);
        QFETCH(int, expectedWidth);
        QFETCH(int, expectedCopies);
        QFETCH(bool, expectedFlag);
        SettingsFixture fixture;
        awaitTask(fixture.store.saveSetting(QStringLiteral("paper_width"), width));
        awaitTask(fixture.store.saveSetting(QStringLiteral("print_copies"), copies));
        awaitTask(fixture.store.saveSetting(QStringLiteral("auto_print"), flag));
        awaitTask(fixture.store.saveSetting(QStringLiteral("invoice_landscape"), flag));

        const PrinterSettings settings = awaitTask(fixture.store.printerSettings());
        QCOMPARE(settings.paperWidth, expectedWidth);
        QCOMPARE(settings.printCopies, expectedCopies);
        QCOMPARE(settings.autoPrint, expectedFlag);
        QCOMPARE(settings.invoiceLandscape, expectedFlag);
    }

    void savePrinterSettingsRoundTrips()
    {
        SettingsFixture fixture;
        const PrinterSettings saved{QStringLiteral("ipp://kasir-1"), QStringLiteral("Kasir 1"), 58, true, true, 2};
        awaitTask(fixture.store.savePrinterSettings(saved));
        QCOMPARE(awaitTask(fixture.store.printerSettings()), saved);

        const QList<Row> rows = fixture.settingRows(QStringLiteral("*"));
        QStringList stored;
        for (const Row& row : rows)
            stored << row.text(QStringLiteral("key")) + QLatin1Char('=') + row.text(QStringLiteral("value"));
        QVERIFY(stored.contains(QStringLiteral("paper_width=58")));
        QVERIFY(stored.contains(QStringLiteral("invoice_landscape=true")));
        QVERIFY(stored.contains(QStringLiteral("auto_print=true")));
        QVERIFY(stored.contains(QStringLiteral("print_copies=2")));
    }

    void savePrinterSettingsChangesAllKeysOrNone()
    {
        SettingsFixture fixture;
        const PrinterSettings before{QStringLiteral("ipp://lama"), QStringLiteral("Lama"), 80, false, false, 1};
        awaitTask(fixture.store.savePrinterSettings(before));
        // The last of the six writes fails.
        fixture.execute(
            QStringLiteral("CREATE TRIGGER refuse_copies BEFORE INSERT ON settings "
                           "WHEN NEW.key = 'print_copies' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

        const PrinterSettings after{QStringLiteral("ipp://baru"), QStringLiteral("Baru"), 58, true, true, 3};
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(fixture.store.savePrinterSettings(after)));
        QCOMPARE(awaitTask(fixture.store.printerSettings()), before);
    }
};

TESSALY_TEST(SettingsStoreTest)
#include "settings_store_test.moc"
