#pragma once

#include "platform/file_selector.h"
#include "platform/platform_plugins.h"
#include "platform/platform_services.h"
#include "platform/printing.h"
#include "platform/secure_storage.h"
#include "platform/url_launcher.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <functional>

#include <optional>

namespace tessaly::testing {

// Keys live in a map; `available = false` makes every call fail as a missing keyring does.
class FakeSecureStorage final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> values;
    bool available = true;

private:
    void requireAvailable() const;
};

// Answers each dialog from a queue of scripted answers (nothing = cancelled) and records every call.
class FakeFileSelector final : public FileSelector {
public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override;
    // Answered from fileLists (empty = cancelled).
    QCoro::Task<QStringList> openFiles(QString title, QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QByteArray bytes,
                                                 QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> savePath(QString title, QString suggestedName,
                                                 QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> selectFolder(QString title) override;

    struct Call {
        QString kind;  // "open", "openFiles", "save", "savePath" or "folder"
        QString title;
        QString suggestedName;
        QByteArray bytes;
    };
    QList<std::optional<QString>> answers;
    QList<QStringList> fileLists;
    QList<Call> calls;

private:
    std::optional<QString> nextAnswer();
};

// Records print jobs and listings; `accept = false` makes the printer refuse them (and the dialog cancelled).
// With `answerLater` a job answers only after the event loop has run, so overlapping jobs would show in
// `mostJobsAtOnce`.
class FakePrinting final : public Printing {
public:
    QCoro::Task<QList<PrinterInfo>> listPrinters() override;
    QCoro::Task<bool> printPdf(QByteArray pdf, QString printerName, int copies, QString jobName) override;
    QCoro::Task<bool> printWithDialog(QByteArray pdf, QString jobName) override;

    struct Job {
        QByteArray pdf;
        QString printerName;  // empty for the system dialog
        int copies = 1;
        QString jobName;
    };
    QList<PrinterInfo> printers;
    QList<Job> jobs;
    bool accept = true;
    bool answerLater = false;
    int listings = 0;
    int mostJobsAtOnce = 0;

private:
    int m_jobsAtOnce = 0;
};

// Records opened links; `accept = false` makes every link refused.
class FakeUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> openUrl(QUrl url) override;

    QList<QUrl> opened;
    QList<QUrl> refused;
    bool accept = true;
};

// Folders point wherever the test says; started processes and copied texts are recorded, not run or copied.
class FakePlatformServices final : public PlatformServices {
public:
    QString applicationSupportDir() const override { return supportDir; }
    QString documentsDir() const override { return documents; }
    QString temporaryDir() const override { return temporary; }
    QString executablePath() const override { return executable; }
    QString currentDir() const override { return current; }
    bool startDetached(const QString& program, const QStringList& arguments) override;
    QString hostName() const override { return host; }
    QString programVersion() const override { return version; }
    QString programBuildNumber() const override { return buildNumber; }
    qint64 processId() const override { return pid; }
    QString environmentVariable(const QString& name) const override { return environment.value(name); }
    void exitApplication(int code) override { exitCodes.append(code); }
    void copyText(const QString& text) override { copiedTexts.append(text); }
    void showFileInFolder(const QString& path) override { shownFiles.append(path); }

    QString supportDir, documents, temporary, executable, current;
    QString host = QStringLiteral("KASIR-01");
    QString version = QStringLiteral("1.0.0");
    QString buildNumber;
    qint64 pid = 4242;
    QHash<QString, QString> environment;
    QList<int> exitCodes;
    // Called with each started process (program first), after it is recorded.
    std::function<void(const QStringList&)> whenStarted;
    QList<QStringList> startedProcesses;  // program first, then its arguments
    QStringList copiedTexts;
    QStringList shownFiles;
    bool canStartProcesses = true;
};

// All five fakes, and the PlatformPlugins that point at them.
struct FakePlatform {
    FakeSecureStorage secureStorage;
    FakeFileSelector fileSelector;
    FakePrinting printing;
    FakeUrlLauncher urlLauncher;
    FakePlatformServices services;

    PlatformPlugins plugins() { return {&secureStorage, &fileSelector, &printing, &urlLauncher, &services}; }
};

}  // namespace tessaly::testing
