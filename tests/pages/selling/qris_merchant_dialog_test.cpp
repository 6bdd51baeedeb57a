/*
 * Tests configureQrisMerchant, which lets an owner set the company's QRIS image, merchant name and
 * NMID. QrisCase builds an owner workspace whose stored company profile already points at
 * qris-old.png in the support folder. answerWith scripts the form: it queues a file-selector
 * answer and triggers the choose action, then types the name and NMID. Successful runs copy a new
 * image into company-assets, store the trimmed values, write one audit entry and queue one outbox
 * row. Refusals, cancellation and save failures leave the stored profile and the assets folder
 * unchanged.
 */
#include "pages/selling/qris_merchant_dialog.h"
#include "core/app_locale.h"
#include "data/database/audit_store.h"
#include "data/database/branch_store.h"
#include "data/database/outbox_store.h"
#include "scripted_shell_actions.h"
#include "selling_workspace_fixture.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "ui/form_dialog.h"
#include "ui/form_field.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kSaved = QStringLiteral("QRIS merchant disimpan");
const QString kRequired = QStringLiteral("Gambar dan nama merchant QRIS wajib diisi");

// Writes the bytes as given, for files that are not valid images or are too large.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A 240 by 240 black PNG that the dialog accepts as an image.
QString writePng(const QString& folder, const QString& name)
{
    QImage picture(240, 240, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QString path = QDir(folder).filePath(name);
    picture.save(path, "PNG");
    return path;
}

// Lists only the files in the support folder's company-assets directory; a missing directory gives
// an empty list.
QStringList companyAssets(const QString& supportFolder)
{
    return QDir(QDir(supportFolder).filePath(QStringLiteral("company-assets"))).entryList(QDir::Files);
}

// An owner's workspace whose company already has a QRIS image "qris-old.png".
struct QrisCase {
    // Members initialize in declaration order, so f must come before support, which reads its
    // platform folder.
    SellingWorkspaceFixture f{QStringLiteral("Pemilik")};
    ScriptedShellActions actions;
    QString support = f.folder.platform().services.supportDir;
    QString oldImage;

    QrisCase()
    {
        QDir().mkpath(support);
        oldImage = writePng(support, QStringLiteral("qris-old.png"));
        CompanyProfile company;
        company.name = QStringLiteral("Toko Maju");
        company.qrisImagePath = oldImage;
        company.qrisMerchantName = QStringLiteral("Toko Maju");
        company.qrisNmid = QStringLiteral("ID1020");
        // The profile is written to the database and mirrored into the workspace data, so the
        // dialog and the store start from the same values.
        awaitTask(BranchStore(f.database).saveCompanyProfile(company, std::nullopt, false));
        f.workspace->update([company](WorkspaceData& data) { data.company = company; });
    }

    // Answers the form: picks `image` through the image button (when given), types the name and NMID.
    void answerWith(std::optional<QString> image, QString name, QString nmid, bool save = true)
    {
        actions.answerForm = [this, image, name, nmid, save](const QList<QWidget*>& fields) {
            // Field 0 is the image field holding the qrisImagePath line edit; fields 1 and 2 are
            // the name and the NMID.
            auto* path = fields.at(0)->findChild<QLineEdit*>(QStringLiteral("qrisImagePath"));
            if (image) {
                // The answer must be queued before the action is triggered, because the triggered
                // action takes the next queued file.
                f.folder.platform().fileSelector.answers.append(*image);
                path->findChild<QAction*>(QStringLiteral("qrisImageChoose"))->trigger();
                // If the path never shows the picked file, the form is answered as not saved.
                if (!QTest::qWaitFor([path, image] { return path->text() == *image; }))
                    return false;
            }
            static_cast<FormField*>(fields.at(1))->setText(name);
            static_cast<FormField*>(fields.at(2))->setText(nmid);
            // Returning false stands for the user cancelling the form.
            return save;
        };
    }

    void run() { awaitTask(configureQrisMerchant(*f.workspace, actions)); }
    // Dereferences the stored profile directly; every QrisCase saves one in its constructor.
    CompanyProfile stored() { return *awaitTask(BranchStore(f.database).companyProfile()); }
};

}  // namespace

class QrisMerchantDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSupervisorIsRefused()
    {
        SellingWorkspaceFixture f(QStringLiteral("Supervisor"));
        ScriptedShellActions actions;
        awaitTask(configureQrisMerchant(*f.workspace, actions));
        // A Supervisor gets a notice and no form at all.
        QCOMPARE(actions.notices, QStringList({"Hanya Pemilik/Admin yang dapat mengubah QRIS merchant"}));
        QVERIFY(actions.formTitles.isEmpty());
    }

    void aNewImageIsCopiedAndTheChangeAuditedAndQueued()
    {
        QrisCase c;
        const QString picked = writePng(c.f.folder.path(), QStringLiteral("qris-baru.png"));
        // Name and NMID carry surrounding spaces; they are stored trimmed as "Toko Maju Jaya" and
        // "ID3030".
        c.answerWith(picked, QStringLiteral("  Toko Maju Jaya "), QStringLiteral(" ID3030 "));
        c.run();
        QCOMPARE(c.actions.formTitles, QStringList({"Konfigurasi QRIS Merchant"}));
        QCOMPARE(c.actions.notices, QStringList({kSaved}));

        const QStringList copies = companyAssets(c.support);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first().startsWith(QStringLiteral("qris-local-")));
        const CompanyProfile profile = c.stored();
        // The stored path points at the copy in company-assets, not at the picked file.
        QCOMPARE(profile.qrisImagePath, QDir(QDir(c.support).filePath("company-assets")).filePath(copies.first()));
        QCOMPARE(profile.qrisMerchantName, "Toko Maju Jaya");
        QCOMPARE(profile.qrisNmid, "ID3030");
        QCOMPARE(c.f.workspace->data().company, profile);

        const QList<AuditEntry> entries = awaitTask(AuditStore(c.f.database).auditEntries());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().action, "COMPANY_CHANGE");
        QCOMPARE(entries.first().actorId, "USR-001");
        QCOMPARE(entries.first().branchId, "BRANCH-001");
        QCOMPARE(entries.first().entityType, "PAYMENT");
        QCOMPARE(entries.first().entityId, "QRIS");
        QCOMPARE(entries.first().description, "Mengubah konfigurasi QRIS merchant");
        // Audit values take the form "name; NMID=nmid", recorded before and after the change.
        QCOMPARE(entries.first().beforeValue, "Toko Maju; NMID=ID1020");
        QCOMPARE(entries.first().afterValue, "Toko Maju Jaya; NMID=ID3030");
        const QList<Row> outbox = awaitTask(OutboxStore(c.f.database).pending());
        QCOMPARE(outbox.size(), 1);
        // One pending outbox row with transaction_id COMPANY-PROFILE carries the change to sync.
        QCOMPARE(outbox.first().text(QStringLiteral("transaction_id")), "COMPANY-PROFILE");
    }

    void theSameImageCopiesNothingAndAnEmptyNmidIsAccepted()
    {
        QrisCase c;
        // With no new image picked, the old path is kept, nothing is copied and an empty NMID is
        // stored as empty.
        c.answerWith(std::nullopt, QStringLiteral("Toko Baru"), QString());
        c.run();
        QCOMPARE(c.actions.notices, QStringList({kSaved}));
        QVERIFY(companyAssets(c.support).isEmpty());
        QCOMPARE(c.stored().qrisImagePath, c.oldImage);
        QCOMPARE(c.stored().qrisNmid, QString());
    }

    void aBlankNameOrACancelledDialogChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("save");
        QTest::newRow("blank name") << "   " << true;
        // A cancelled form gives the same required-fields notice as a blank name.
        QTest::newRow("cancelled") << "Toko Baru" << false;
    }

    void aBlankNameOrACancelledDialogChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, save);
        QrisCase c;
        c.answerWith(std::nullopt, name, QStringLiteral("ID9"), save);
        c.run();
        QCOMPARE(c.actions.notices, QStringList({kRequired}));
        QCOMPARE(c.stored().qrisMerchantName, "Toko Maju");
    }

    void aRefusedImageKeepsTheOldOne_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The PNG signature followed by 5 MiB of filler makes the file just over 5 MiB.
        QTest::newRow("over 5 MiB") << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5 * 1024 * 1024, 'x');
        QTest::newRow("no image") << QByteArray("bukan gambar");
    }

    void aRefusedImageKeepsTheOldOne()
    {
        QFETCH(QByteArray, bytes);
        QrisCase c;
        c.answerWith(writeFile(c.f.folder.path(), QStringLiteral("qris.png"), bytes), QStringLiteral("Toko Baru"),
                     QString());
        c.run();
        QCOMPARE(c.actions.notices.size(), 1);
        QVERIFY2(c.actions.notices.first().startsWith(QStringLiteral("QRIS belum tersimpan: ")),
                 qPrintable(c.actions.notices.first()));
        // A refused image leaves both the stored path and the stored name unchanged, and nothing
        // is copied.
        QCOMPARE(c.stored().qrisImagePath, c.oldImage);
        QCOMPARE(c.stored().qrisMerchantName, "Toko Maju");
        QVERIFY(companyAssets(c.support).isEmpty());
    }

    void aFailedSaveRemovesTheNewCopy()
    {
        QrisCase c;
        // Without the company_profile table the save fails after the image was copied, so the copy
        // has to be removed again.
        awaitTask(c.f.database.run(
            [](Connection& connection) { connection.execute(QStringLiteral("DROP TABLE company_profile")); }));
        c.answerWith(writePng(c.f.folder.path(), QStringLiteral("qris.png")), QStringLiteral("Toko Baru"), QString());
        c.run();
        QCOMPARE(c.actions.notices.size(), 1);
        QVERIFY(c.actions.notices.first().startsWith(QStringLiteral("QRIS belum tersimpan: ")));
        QVERIFY(companyAssets(c.support).isEmpty());
        QCOMPARE(c.f.workspace->data().company.qrisMerchantName, "Toko Maju");
    }

    void screenshotsOfTheForm()
    {
        for (const char* language : {"id", "en"}) {
            AppLocale::instance().setLanguageCode(QString::fromLatin1(language));
            QrisCase c;
            // Here the answer shows a real form on the fixture window, captures it, then presses
            // Cancel, which yields the required-fields notice.
            c.actions.answerForm = [&c, language](const QList<QWidget*>& fields) {
                auto form = runFormDialog(&c.f.window, QStringLiteral("Konfigurasi QRIS Merchant"), fields);
                c.f.saveScreenshot(QStringLiteral("qris-dialog-") + QString::fromLatin1(language));
                c.f.window.findChild<QPushButton*>(QStringLiteral("formCancel"))->click();
                return awaitTask(std::move(form));
            };
            c.run();
            QCOMPARE(c.actions.notices, QStringList({kRequired}));
        }
        // Sets the language back to Indonesian so later tests do not start in English.
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
    }
};

TESSALY_TEST(QrisMerchantDialogTest)
#include "qris_merchant_dialog_test.moc"
