/*
 * In-memory fakes of the platform services that record every call into public fields and answer
 * from fields the test sets. Only printPdf with answerLater waits for the event loop; the other
 * coroutines return without waiting.
 */
#include "support/fake_platform.h"

#include "core/app_error.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace tessaly::testing {

void FakeSecureStorage::requireAvailable() const
{
    // Each call checks this first, so with storage unavailable the task fails with a StateError
    // instead of touching values.
    if (!available)
        throw StateError(QStringLiteral("Penyimpanan aman tidak tersedia"));
}

QCoro::Task<std::optional<QString>> FakeSecureStorage::read(QString key)
{
    requireAvailable();
    co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
}

QCoro::Task<> FakeSecureStorage::write(QString key, QString value)
{
    requireAvailable();
    values.insert(key, value);
    co_return;
}

QCoro::Task<> FakeSecureStorage::remove(QString key)
{
    requireAvailable();
    values.remove(key);
    co_return;
}

std::optional<QString> FakeFileSelector::nextAnswer()
{
    // Answers are used up in order; an empty queue and a scripted nullopt both read as a cancelled
    // dialog.
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

QCoro::Task<std::optional<QString>> FakeFileSelector::openFile(QString title, QStringList)
{
    calls.append({QStringLiteral("open"), title, {}, {}});
    co_return nextAnswer();
}

QCoro::Task<QStringList> FakeFileSelector::openFiles(QString title, QStringList)
{
    calls.append({QStringLiteral("openFiles"), title, {}, {}});
    // fileLists is used up the same way; when it runs out, the empty list means cancelled.
    co_return fileLists.isEmpty() ? QStringList() : fileLists.takeFirst();
}

QCoro::Task<std::optional<QString>> FakeFileSelector::saveFile(QString title, QString suggestedName, QByteArray bytes,
                                                               QStringList)
{
    calls.append({QStringLiteral("save"), title, suggestedName, bytes});
    co_return nextAnswer();
}

QCoro::Task<std::optional<QString>> FakeFileSelector::savePath(QString title, QString suggestedName, QStringList)
{
    calls.append({QStringLiteral("savePath"), title, suggestedName, {}});
    co_return nextAnswer();
}

QCoro::Task<std::optional<QString>> FakeFileSelector::selectFolder(QString title)
{
    calls.append({QStringLiteral("folder"), title, {}, {}});
    co_return nextAnswer();
}

QCoro::Task<QList<PrinterInfo>> FakePrinting::listPrinters()
{
    ++listings;
    // A copy: QCoro's return_value would move a member given as an lvalue, emptying the list.
    QList<PrinterInfo> listed = printers;
    co_return listed;
}

QCoro::Task<bool> FakePrinting::printPdf(QByteArray pdf, QString printerName, int copies, QString jobName)
{
    const Job job{std::move(pdf), std::move(printerName), copies, std::move(jobName)};
    // The count rises before the optional wait and falls after it, so two jobs overlapping across
    // the zero-length sleep push mostJobsAtOnce to 2; without answerLater it stays 1.
    mostJobsAtOnce = std::max(mostJobsAtOnce, ++m_jobsAtOnce);
    if (answerLater) {
        auto later = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(later);
    }
    --m_jobsAtOnce;
    // Refused jobs are not recorded.
    if (accept)
        jobs.append(job);
    co_return accept;
}

QCoro::Task<bool> FakePrinting::printWithDialog(QByteArray pdf, QString jobName)
{
    // Dialog jobs are recorded with an empty printer name and one copy.
    if (accept)
        jobs.append({pdf, {}, 1, jobName});
    co_return accept;
}

QCoro::Task<bool> FakeUrlLauncher::openUrl(QUrl url)
{
    (accept ? opened : refused).append(url);
    co_return accept;
}

bool FakePlatformServices::startDetached(const QString& program, const QStringList& arguments)
{
    // When processes are disabled, nothing is recorded and whenStarted is not called.
    if (!canStartProcesses)
        return false;
    startedProcesses.append(QStringList{program} + arguments);
    if (whenStarted)
        whenStarted(startedProcesses.last());
    return true;
}

}  // namespace tessaly::testing
