#include "support/fake_platform.h"

#include "core/app_error.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace tessaly::testing {

void FakeSecureStorage::requireAvailable() const
{
    if (!available)
        throw StateError(QStringLiteral("Penyimpanan aman tidak tersedia"));
}

QCoro::Task<std::optional<QString>> FakeSecureStorage::read(const QString& key)
{
    requireAvailable();
    co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
}

QCoro::Task<> FakeSecureStorage::write(const QString& key, const QString& value)
{
    requireAvailable();
    values.insert(key, value);
    co_return;
}

QCoro::Task<> FakeSecureStorage::remove(const QString& key)
{
    requireAvailable();
    values.remove(key);
    co_return;
}

std::optional<QString> FakeFileSelector::nextAnswer()
{
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

QCoro::Task<std::optional<QString>> FakeFileSelector::openFile(const QString& title, const QStringList&)
{
    calls.append({QStringLiteral("open"), title, {}, {}});
    co_return nextAnswer();
}

QCoro::Task<QStringList> FakeFileSelector::openFiles(const QString& title, const QStringList&)
{
    calls.append({QStringLiteral("openFiles"), title, {}, {}});
    co_return fileLists.isEmpty() ? QStringList() : fileLists.takeFirst();
}

QCoro::Task<std::optional<QString>> FakeFileSelector::saveFile(const QString& title, const QString& suggestedName,
                                                               const QByteArray& bytes, const QStringList&)
{
    calls.append({QStringLiteral("save"), title, suggestedName, bytes});
    co_return nextAnswer();
}

QCoro::Task<std::optional<QString>> FakeFileSelector::savePath(const QString& title, const QString& suggestedName,
                                                               const QStringList&)
{
    calls.append({QStringLiteral("savePath"), title, suggestedName, {}});
    co_return nextAnswer();
}

QCoro::Task<std::optional<QString>> FakeFileSelector::selectFolder(const QString& title)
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

QCoro::Task<bool> FakePrinting::printPdf(const QByteArray& pdf, const QString& printerName, int copies,
                                         const QString& jobName)
{
    // The arguments are references into the caller's frame: copied before the first suspension.
    const Job job{pdf, printerName, copies, jobName};
    mostJobsAtOnce = std::max(mostJobsAtOnce, ++m_jobsAtOnce);
    if (answerLater) {
        auto later = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(later);
    }
    --m_jobsAtOnce;
    if (accept)
        jobs.append(job);
    co_return accept;
}

QCoro::Task<bool> FakePrinting::printWithDialog(const QByteArray& pdf, const QString& jobName)
{
    if (accept)
        jobs.append({pdf, {}, 1, jobName});
    co_return accept;
}

QCoro::Task<bool> FakeUrlLauncher::openUrl(const QUrl& url)
{
    (accept ? opened : refused).append(url);
    co_return accept;
}

bool FakePlatformServices::startDetached(const QString& program, const QStringList& arguments)
{
    if (!canStartProcesses)
        return false;
    startedProcesses.append(QStringList{program} + arguments);
    if (whenStarted)
        whenStarted(startedProcesses.last());
    return true;
}

}  // namespace tessaly::testing
