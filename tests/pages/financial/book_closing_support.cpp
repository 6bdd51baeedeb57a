/*
 * Helpers shared by the book closing tests. They start a closing task without awaiting it, find
 * the visible dialog with a given object name, and answer the confirmation and cash count dialogs.
 * They also script a server that lets the two-way sync pass, and read back the posted closings and
 * the stored rows. Tests call startClosingTask first, then answerClosingDialogs while the task
 * waits on those dialogs.
 */
#include "book_closing_support.h"

#include "core/async.h"
#include "support/eventually.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly::testing {

namespace {

QCoro::Task<> markWhenEnded(QCoro::Task<> task, std::shared_ptr<bool> ended)
{
    // Any exception from the task is swallowed, so the flag is set after a failure as well as
    // after success.
    try {
        co_await std::move(task);
    } catch (...) {
    }
    *ended = true;
}

}  // namespace

std::shared_ptr<bool> startClosingTask(QCoro::Task<> task)
{
    // The flag is shared so it outlives this call and can still be written by the coroutine after
    // the caller has moved on.
    auto ended = std::make_shared<bool>(false);
    runAction(QStringLiteral("run the closing task"), markWhenEnded(std::move(task), ended));
    return ended;
}

QDialog* visibleDialog(FinancialFixture& f, const QString& name)
{
    // Earlier runs can leave hidden dialogs with the same name, so the first visible one is taken.
    for (QDialog* dialog : f.window.findChildren<QDialog*>(name)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

void answerClosingDialogs(FinancialFixture& f, const QString& counted)
{
    QDialog* confirm = nullptr;
    EVENTUALLY_VERIFY((confirm = visibleDialog(f, QStringLiteral("closingConfirm"))));
    QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("closingConfirmConfirm")), Qt::LeftButton);
    QDialog* count = nullptr;
    EVENTUALLY_VERIFY((count = visibleDialog(f, QStringLiteral("cashCountDialog"))));
    // setText puts the whole amount in at once, unlike typed keys, which the keyboard test uses
    // instead.
    count->findChild<QLineEdit*>(QStringLiteral("cashCountField"))->setText(counted);
    QTest::mouseClick(count->findChild<QPushButton*>(QStringLiteral("cashCountSave")), Qt::LeftButton);
}

void scriptQuietTwoWaySync(FinancialFixture& f)
{
    // An empty product or user list would be refused as a server that lost its data.
    f.server.script("GET", QStringLiteral("/api/v1/products"),
                    FakeAnswer::json(200, R"([{"id":"P-1","name":"Teh","price":5000}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/branches"),
                    FakeAnswer::json(200, R"([{"id":"BRANCH-001","name":"Pusat","active":true}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/cashiers"),
                    FakeAnswer::json(200, R"([{"id":"USR-001","name":"Andi","role":"pemilik","active":true}])"));
    for (const char* path : {"/api/v1/admin/customers", "/api/v1/purchasing/suppliers", "/api/v1/admin/inventory",
                             "/api/v1/audit", "/api/v1/purchasing/purchases"})
        f.server.script("GET", QString::fromLatin1(path), FakeAnswer::json(200, "[]"));
    // Both the bulk audit upload and the one-by-one upload are accepted.
    f.server.script("POST", QStringLiteral("/api/v1/audit/bulk"), FakeAnswer::json(200, "{}"));
    f.server.script("POST", QStringLiteral("/api/v1/audit"), FakeAnswer::json(200, "{}"));
}

QList<FakeRequest> closingPosts(const FinancialFixture& f)
{
    QList<FakeRequest> posts;
    for (const FakeRequest& request : f.server.requestsTo(kClosingsPath)) {
        // The closings path is also read with GET, so only the POSTs are kept.
        if (request.method == "POST")
            posts.append(request);
    }
    return posts;
}

QList<Row> storedClosings(FinancialFixture& f)
{
    // Ordered by creation time, so first() is the oldest record.
    return f.query(QStringLiteral("SELECT * FROM closings ORDER BY created_at"));
}

}  // namespace tessaly::testing
