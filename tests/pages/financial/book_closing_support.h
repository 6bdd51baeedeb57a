#pragma once

#include "financial_fixture.h"

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tessaly::testing {

inline const QString kClosingsPath = QStringLiteral("/api/v1/operations/closings");

// Starts a closing run or upload without awaiting it; the flag turns true when it has ended, however.
std::shared_ptr<bool> startClosingTask(QCoro::Task<> task);

// The visible dialog of that object name over the fixture's window, or null.
QDialog* visibleDialog(FinancialFixture& f, const QString& name);

// Confirms the closing and types the count into the cash count dialog, then saves it.
void answerClosingDialogs(FinancialFixture& f, const QString& counted);

// A server that takes the two-way sync: every pull answers an empty list, every audit upload succeeds.
void scriptQuietTwoWaySync(FinancialFixture& f);

// The closings sent to the server.
QList<FakeRequest> closingPosts(const FinancialFixture& f);

// The closings table, every column.
QList<Row> storedClosings(FinancialFixture& f);

}  // namespace tessaly::testing
