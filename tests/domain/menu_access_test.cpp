/*
 * Checks the access helpers: which roles may open each of the 14 pages and which may configure
 * MFA. It also checks how the active branch id is chosen from the known branches, and whether a
 * timestamp falls inside a report period in local time. Page access is a table with one '0' or '1'
 * per page, checked against roleCanAccessPage for pages 0 to 13. Roles are matched exactly, so
 * changed case, padding or unlisted spellings get nothing.
 */
#include "domain/menu_access.h"
#include "domain/active_branch.h"
#include "domain/report_period.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;

class MenuAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageAccess_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("pages");  // one character per page 0..13
        QTest::newRow("pemilik") << "pemilik"
                                 << "11111111111111";
        QTest::newRow("owner") << "owner"
                               << "11111111111111";
        QTest::newRow("admin") << "admin"
                               << "11111111111111";
        QTest::newRow("supervisor") << "supervisor"
                                    << "11100111101110";
        QTest::newRow("kasir") << "kasir"
                               << "11100111001101";
        QTest::newRow("gudang") << "gudang"
                                << "01000110001110";
        QTest::newRow("akuntansi") << "akuntansi"
                                   << "00100001101101";
        // "manajer" and "cashier" open no pages here, although mfaConfiguration expects "manajer"
        // to be allowed to configure MFA; the two checks use separate role lists.
        QTest::newRow("not normalised: Admin") << "Admin"
                                               << "00000000000000";
        QTest::newRow("not normalised: cashier") << "cashier"
                                                 << "00000000000000";
        QTest::newRow("not normalised: manajer") << "manajer"
                                                 << "00000000000000";
        QTest::newRow("padded") << " admin"
                                << "00000000000000";
        QTest::newRow("empty") << ""
                               << "00000000000000";
    }
    void pageAccess()
    {
        QFETCH(QString, role);
        QFETCH(QString, pages);
        // Page numbers outside 0..13 are refused for every role, admin included.
        for (int page = 0; page < 14; ++page)
            QVERIFY2(roleCanAccessPage(role, page) == (pages.at(page) == QLatin1Char('1')),
                     qPrintable(QStringLiteral("page %1").arg(page)));
        QVERIFY(!roleCanAccessPage(role, -1));
        QVERIFY(!roleCanAccessPage(role, 14));
    }

    void mfaConfiguration()
    {
        for (const char* role :
             {"pemilik", "owner", "admin", "supervisor", "manajer", "manager", "akuntansi", "gudang"})
            QVERIFY2(roleCanConfigureMfa(QString::fromLatin1(role)), role);
        // "pemilik " with a trailing space is refused, so MFA roles are not trimmed either.
        for (const char* role : {"kasir", "cashier", "Admin", "", "pemilik "})
            QVERIFY2(!roleCanConfigureMfa(QString::fromLatin1(role)), role);
    }

    void activeBranch()
    {
        // b2 is listed first on purpose: a stored id that is unknown or missing falls back to the
        // first id in list order, not to a sorted one.
        const QStringList ids{QStringLiteral("b2"), QStringLiteral("b1")};
        QCOMPARE(selectActiveBranchId(QStringLiteral("b1"), ids), QStringLiteral("b1"));
        QCOMPARE(selectActiveBranchId(QStringLiteral("archived"), ids), QStringLiteral("b2"));
        QCOMPARE(selectActiveBranchId(std::nullopt, ids), QStringLiteral("b2"));
        // With no known branches the result is empty even when a stored id is given.
        QCOMPARE(selectActiveBranchId(QStringLiteral("b1"), {}), std::nullopt);
    }

    void reportPeriod_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("matches");
        // Tests run in Asia/Jakarta (UTC+7); the period is 1 March 2024 alone.
        QTest::newRow("start of the day") << "2024-03-01T00:00:00.000" << true;
        QTest::newRow("late on the last day") << "2024-03-01T23:59:00.000" << true;
        QTest::newRow("date only") << "2024-03-01" << true;
        // Stamps without a zone are read as local time, so one millisecond before local midnight
        // is already outside.
        QTest::newRow("day before") << "2024-02-29T23:59:59.999" << false;
        // 17:30 UTC on 1 March is 00:30 on 2 March in UTC+7, so it falls outside; likewise 17:30
        // UTC on 29 February is 00:30 on 1 March and falls inside.
        QTest::newRow("UTC already the next local day") << "2024-03-01T17:30:00Z" << false;
        QTest::newRow("UTC still the same local day") << "2024-02-29T17:30:00Z" << true;
        QTest::newRow("unparsable") << "kemarin" << false;
        QTest::newRow("empty") << "" << false;
    }
    void reportPeriod()
    {
        QFETCH(QString, stamp);
        QFETCH(bool, matches);
        const ReportPeriod period{QDate(2024, 3, 1), QDate(2024, 3, 1)};
        QCOMPARE(reportPeriodMatches(Json(stamp.toStdString()), period), matches);
    }

    // With no period every value matches, even an unparsable or null one; with a period, a null
    // stamp never matches.
    void reportPeriodWithoutRangeOrStamp()
    {
        QVERIFY(reportPeriodMatches(Json("kemarin"), std::nullopt));
        QVERIFY(reportPeriodMatches(Json(), std::nullopt));
        QVERIFY(!reportPeriodMatches(Json(), ReportPeriod{QDate(2024, 3, 1), QDate(2024, 3, 31)}));
    }
};

TESSALY_TEST(MenuAccessTest)
#include "menu_access_test.moc"
