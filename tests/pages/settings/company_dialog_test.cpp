/*
 * Checks the company profile form: who may open it, what it saves, which logo files it takes, and
 * what it writes to company_profile, sync_queue, audit_log and the company-assets folder.
 * answerWith installs a callback in the fixture's recorded actions that fills the form when
 * companyDialog shows it. When given a logo, the callback first chooses it through the fake file
 * selector. Each test awaits companyDialog to its end, then reads the notices, reloads, workspace
 * data and tables.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/company_dialog.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// 5 × 1024 × 1024 bytes, the largest logo accepted.
constexpr qint64 kLimit = 5'242'880;

// A PNG picture padded with trailing bytes to the size (the decoder stops at its end marker).
QString pictureFile(SettingsFixture& f, const QString& name, qint64 size)
{
    // size must be at least the encoded PNG's length, because the padding count is size minus that
    // length. The zero bytes after the end marker keep the picture decodable while fixing its size
    // exactly.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    const QString path = QDir(f.folder.path()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QString gifFile(SettingsFixture& f)
{
    // A GIF header under a .png name, so the refusal comes from the content, not the file name.
    const QString path = QDir(f.folder.path()).filePath(QStringLiteral("logo.png"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
    return path;
}

// Matches on object name and casts without a check, so any field with the given name is taken to
// be a FormField; returns null when nothing matches.
FormField* fieldNamed(const QList<QWidget*>& fields, const QString& name)
{
    for (QWidget* field : fields) {
        if (field->objectName() == name)
            return static_cast<FormField*>(field);
    }
    return nullptr;
}

// Answers the form: picks the logo file (when given) and changes the fields, then saves.
void answerWith(SettingsFixture& f, const QHash<QString, QString>& values, const QString& logo = {})
{
    // f is captured by reference, so the fixture must outlive the form; values and logo are
    // copied.
    f.actions.answerForm = [&f, values, logo](const QList<QWidget*>& fields) {
        if (!logo.isEmpty()) {
            // Queued before the choose action in the first field is triggered, because that action
            // asks the file selector.
            f.folder.platform().fileSelector.answers << logo;
            fields.first()->findChild<QAction*>(QStringLiteral("companyLogoChoose"))->trigger();
        }
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            fieldNamed(fields, value.key())->setText(value.value());
        // Returning true answers the form as saved.
        return true;
    };
}

QStringList companyAssets(SettingsFixture& f)
{
    // Lists the logo copies kept under the platform's support directory; an empty list means no
    // copy was made or any copy was removed.
    return QDir(f.folder.platform().services.supportDir + QStringLiteral("/company-assets")).entryList(QDir::Files);
}

}  // namespace

class CompanyDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void onlyOwnersMayEditTheProfile()
    {
        // 'supervisor' is refused, and the refusal comes before any form is shown.
        SettingsFixture f(QStringLiteral("supervisor"));
        awaitTask(companyDialog(*f.workspace, f.actions));
        QCOMPARE(f.actions.notices,
                 QStringList{QStringLiteral("Hanya Pemilik/Admin yang dapat mengubah profil perusahaan")});
        QVERIFY(f.actions.formTitles.isEmpty());
    }

    void aNameOfSpacesSavesNothing()
    {
        SettingsFixture f;
        // Three spaces trim to an empty name.
        answerWith(f, {{QStringLiteral("companyName"), QStringLiteral("   ")}});
        awaitTask(companyDialog(*f.workspace, f.actions));
        // The form was shown once, but nothing was saved, queued or announced.
        QCOMPARE(f.actions.formTitles, QStringList{QStringLiteral("Profil Perusahaan")});
        QVERIFY(f.actions.notices.isEmpty());
        QVERIFY(f.rows(QStringLiteral("SELECT * FROM sync_queue")).isEmpty());
        QCOMPARE(f.workspace->data().company.name, QStringLiteral("Toko Maju"));
    }

    void aLogoOfFiveMegabytesIsTaken()
    {
        SettingsFixture f;
        // Exactly kLimit bytes is accepted, and the name is saved trimmed.
        answerWith(f, {{QStringLiteral("companyName"), QStringLiteral(" Toko Jaya ")}},
                   pictureFile(f, QStringLiteral("logo.png"), kLimit));
        awaitTask(companyDialog(*f.workspace, f.actions));

        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Profil perusahaan disimpan")});
        QCOMPARE(f.actions.reloads, 1);
        const CompanyProfile saved = f.workspace->data().company;
        QCOMPARE(saved.name, QStringLiteral("Toko Jaya"));
        // The saved logo path points at the copy under company-assets, not at the chosen file.
        QVERIFY(saved.logoPath.contains(QStringLiteral("company-assets")));
        QVERIFY(QFile::exists(saved.logoPath));
        QCOMPARE(
            f.rows(QStringLiteral("SELECT logo_path FROM company_profile")).first().text(QStringLiteral("logo_path")),
            saved.logoPath);
    }

    void refusedPicturesSaveNothing_data()
    {
        QTest::addColumn<bool>("gif");
        QTest::addColumn<QString>("notice");
        // kLimit + 1 bytes, one over the limit.
        QTest::newRow("one byte too many")
            << false << QStringLiteral("Profil belum tersimpan: Gambar perusahaan maksimal 5 MB.");
        QTest::newRow("gif") << true
                             << QStringLiteral("Profil belum tersimpan: Pilih gambar JPEG, PNG, atau WebP yang valid.");
    }

    void refusedPicturesSaveNothing()
    {
        QFETCH(bool, gif);
        QFETCH(QString, notice);
        SettingsFixture f;
        answerWith(f, {{QStringLiteral("companyName"), QStringLiteral("Toko Jaya")}},
                   gif ? gifFile(f) : pictureFile(f, QStringLiteral("logo.png"), kLimit + 1));
        awaitTask(companyDialog(*f.workspace, f.actions));

        QCOMPARE(f.actions.notices, QStringList{notice});
        QCOMPARE(f.workspace->data().company.name, QStringLiteral("Toko Maju"));
        QVERIFY(f.rows(QStringLiteral("SELECT * FROM company_profile WHERE name = 'Toko Jaya'")).isEmpty());
        // A refused picture leaves no copy behind.
        QVERIFY(companyAssets(f).isEmpty());
        QCOMPARE(f.actions.reloads, 0);
    }

    void aFailedSaveRemovesTheLogoCopy()
    {
        SettingsFixture f;
        // Dropping the table makes the save fail after the logo has been chosen.
        f.execute(QStringLiteral("DROP TABLE company_profile"));
        answerWith(f, {{QStringLiteral("companyName"), QStringLiteral("Toko Jaya")}},
                   pictureFile(f, QStringLiteral("logo.png"), 2000));
        awaitTask(companyDialog(*f.workspace, f.actions));

        QCOMPARE(f.actions.notices.size(), 1);
        QVERIFY(f.actions.notices.first().startsWith(QStringLiteral("Profil belum tersimpan: ")));
        // The logo copy made for the failed save is removed.
        QVERIFY(companyAssets(f).isEmpty());
        QCOMPARE(f.workspace->data().company.name, QStringLiteral("Toko Maju"));
    }

    void twoSavesLeaveOneWaitingUpload()
    {
        SettingsFixture f;
        answerWith(f, {{QStringLiteral("companyAddress"), QStringLiteral("Jl. Satu")}});
        awaitTask(companyDialog(*f.workspace, f.actions));
        answerWith(f, {{QStringLiteral("companyAddress"), QStringLiteral("Jl. Dua")}});
        awaitTask(companyDialog(*f.workspace, f.actions));

        // Both saves use the transaction id 'COMPANY-PROFILE', and only one pending upload
        // remains, carrying the second address 'Jl. Dua'.
        const QList<Row> uploads = f.rows(QStringLiteral("SELECT transaction_id, payload, status FROM sync_queue"));
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().text(QStringLiteral("transaction_id")), QStringLiteral("COMPANY-PROFILE"));
        QCOMPARE(uploads.first().text(QStringLiteral("status")), QStringLiteral("pending"));
        QVERIFY(uploads.first().text(QStringLiteral("payload")).contains(QStringLiteral("Jl. Dua")));
        // Saving without touching the logo makes no copy.
        QVERIFY(companyAssets(f).isEmpty());
    }

    void aPhoneEditAuditsTheNameBeforeAndAfter()
    {
        SettingsFixture f;
        answerWith(f, {{QStringLiteral("companyPhone"), QStringLiteral("0812 345")}});
        awaitTask(companyDialog(*f.workspace, f.actions));

        const QList<Row> audits = f.rows(QStringLiteral(
            "SELECT action, entity_type, entity_id, before_value, after_value, description FROM audit_log"));
        QCOMPARE(audits.size(), 1);
        const Row& audit = audits.first();
        QCOMPARE(audit.text(QStringLiteral("action")), QStringLiteral("COMPANY_CHANGE"));
        QCOMPARE(audit.text(QStringLiteral("entity_type")), QStringLiteral("COMPANY"));
        // The single profile row has id 1.
        QCOMPARE(audit.text(QStringLiteral("entity_id")), QStringLiteral("1"));
        QCOMPARE(audit.text(QStringLiteral("before_value")), QStringLiteral("Toko Maju"));
        // Before and after both hold the unchanged company name, which the audit records even when
        // only the phone changed.
        QCOMPARE(audit.text(QStringLiteral("after_value")), QStringLiteral("Toko Maju"));
        QCOMPARE(audit.text(QStringLiteral("description")), QStringLiteral("Mengubah profil perusahaan"));
        QCOMPARE(f.workspace->data().company.phone, QStringLiteral("0812 345"));
    }
};

TESSALY_TEST(CompanyDialogTest)

}  // namespace tessaly

#include "company_dialog_test.moc"
