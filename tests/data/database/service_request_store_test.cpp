#include "data/database/service_request_store.h"

#include "backup_test_fixture.h"
#include "database_test_support.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

void saveTicket(BackupFixture& fixture, const QString& subject)
{
    Json payload = Json::object();
    payload["category"] = "GENERAL";
    payload["subject"] = toStdString(subject);
    payload["priority"] = "NORMAL";
    awaitTask(fixture.database.serviceRequests().saveLocalServiceRequest(
        QStringLiteral("USR-002"), QStringLiteral("/api/v1/portal/support-tickets"), QStringLiteral("SUPPORT_TICKET"),
        payload, subject));
}

QStringList titles(const QList<Row>& requests)
{
    QStringList result;
    for (const Row& request : requests)
        result.append(request.text(QStringLiteral("title")));
    return result;
}

}  // namespace

class ServiceRequestStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedRequestHasItsAuditRow()
    {
        BackupFixture fixture;
        const qint64 auditRows = fixture.count(QStringLiteral("audit_log"));
        saveTicket(fixture, QStringLiteral("Printer macet"));

        const QList<Row> requests = awaitTask(fixture.database.serviceRequests().localServiceRequests());
        QCOMPARE(requests.size(), 1);
        const Row& request = requests[0];
        QCOMPARE(request.columns(),
                 QStringList({"id", "kind", "title", "payload", "status", "created_at", "actor_id"}));
        QCOMPARE(request.text(QStringLiteral("status")), QStringLiteral("PENDING"));
        QCOMPARE(request.text(QStringLiteral("created_at")), QStringLiteral("2023-11-14T22:13:20.000Z"));
        QCOMPARE(request.text(QStringLiteral("payload")),
                 QStringLiteral("{\"category\":\"GENERAL\",\"subject\":\"Printer macet\",\"priority\":\"NORMAL\"}"));

        QCOMPARE(fixture.count(QStringLiteral("audit_log")), auditRows + 1);
        const QList<Row> audit = fixture.query(
            QStringLiteral(
                "SELECT occurred_at, actor_id, branch_id, action, entity_type, entity_id, description, "
                "before_value, after_value, reason, remote_id, synced_at FROM audit_log WHERE entity_id = ?"),
            {request.text(QStringLiteral("id"))});
        QCOMPARE(audit, QList<Row>{row({{"occurred_at", request.text(QStringLiteral("created_at"))},
                                        {"actor_id", "USR-002"},
                                        {"branch_id", ""},
                                        {"action", "SAVE_LOCAL_SERVICE_REQUEST"},
                                        {"entity_type", "SUPPORT_TICKET"},
                                        {"entity_id", request.text(QStringLiteral("id"))},
                                        {"description", "Permintaan layanan disimpan untuk dikirim saat online"},
                                        {"before_value", ""},
                                        {"after_value",
                                         "{\"title\":\"Printer macet\",\"endpoint\":\"/api/v1/portal/"
                                         "support-tickets\"}"},
                                        {"reason", "Koneksi layanan tidak tersedia"},
                                        {"remote_id", nullptr},
                                        {"synced_at", nullptr}})});
    }

    void listsNewestFirstAndMarksSent()
    {
        BackupFixture fixture;
        saveTicket(fixture, QStringLiteral("Lama"));
        fixture.clock.advance(std::chrono::minutes(5));
        saveTicket(fixture, QStringLiteral("Baru"));
        ServiceRequestStore store = fixture.database.serviceRequests();
        const QList<Row> all = awaitTask(store.localServiceRequests());
        QCOMPARE(titles(all), QStringList({"Baru", "Lama"}));

        awaitTask(store.markLocalServiceRequestSent(all[1].text(QStringLiteral("id"))));
        awaitTask(store.markLocalServiceRequestSent(QStringLiteral("tidak-ada")));
        QCOMPARE(titles(awaitTask(store.localServiceRequests(true))), QStringList{"Baru"});
        QCOMPARE(titles(awaitTask(store.localServiceRequests())), QStringList({"Baru", "Lama"}));
        QCOMPARE(fixture.count(QStringLiteral("local_service_requests")), 2);
    }
};

TESSALY_TEST(ServiceRequestStoreTest)

#include "service_request_store_test.moc"
