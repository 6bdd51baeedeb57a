/*
 * Checks the small widgets of the party pages: an ID cell that shortens and copies an id, a master
 * value label, an avatar that loads a stored photo, and a photo picker that keeps a reduced copy.
 * PartyCase gives each test a temporary data folder, a database with a fake clock, and a workspace
 * for an admin user with an empty session. Its helpers write one-colour pictures into the folder
 * and store a photo path under a settings key. Avatars find their photo under keys made of the
 * party kind, "_photo_" and the party id. File choices come from the fake file selector's queued
 * answers.
 */
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "pages/parties/party_avatar.h"
#include "pages/parties/party_cells.h"
#include "pages/parties/photo_picker.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Shell stub that only records notified texts. Page opening and reloads do nothing, and dialogs
// answer false or no value.
class NoticeActions final : public ShellActions {
public:
    void notify(const QString& text) override { notices.append(text); }
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    QStringList notices;
};

struct PartyCase {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;

    // The user's session has empty tokens that expire at the fake clock's now, and the device
    // record is default-constructed rather than read from the database.
    PartyCase()
    {
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Ayu"), QString(), QStringLiteral("Admin"), true};
        auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
        workspace = std::make_unique<Workspace>(
            WorkspaceInputs{database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{user, session}, clock,
                            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    }

    // Writes an RGB32 picture of the given size, filled with one colour, into the temporary folder
    // and returns its full path, for use as a chosen or stored photo.
    QString picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0x35, 0x58, 0x9A));
        const QString path = QDir(folder.path()).filePath(name);
        image.save(path);
        return path;
    }

    // Stores the file path under the given settings key and waits for the write, so it is in the
    // database before any avatar is built.
    void setPhoto(const QString& key, const QString& file)
    {
        awaitTask(SettingsStore(database).saveSetting(key, file));
    }
};

}  // namespace

class PartyWidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }

    void theIdCellShowsTheShortIdAndCopiesTheFullOne()
    {
        TempDataFolder folder;
        NoticeActions actions;
        const QString id = QStringLiteral("123e4567-e89b-12d3-a456-426614174000");
        // The result is used as a QLabel here. The unique_ptr owns the widget, which has no
        // parent.
        std::unique_ptr<QWidget> cell(partyIdValue(id, folder.platform().services, actions));
        auto* label = static_cast<QLabel*>(cell.get());
        QCOMPARE(label->toolTip(), "ID lengkap: " + id + "\nKlik untuk menyalin");
        cell->resize(200, 40);
        cell->show();
        // The shown text keeps the first eight and the last four characters of the 36-character
        // id, joined by an ellipsis: "123e4567" and "4000".
        QCOMPARE(label->text(), "123e4567…4000");
        // A click copies the full id, not the shortened text, and sends one notice.
        QTest::mouseClick(cell.get(), Qt::LeftButton);
        QCOMPARE(folder.platform().services.copiedTexts, QStringList({id}));
        QCOMPARE(actions.notices, QStringList({"ID disalin"}));
    }

    void aMasterValueShowsADashWhenEmpty()
    {
        // An empty value shows a dash, and true as the second argument makes the label DemiBold.
        std::unique_ptr<QLabel> empty(masterValue(QString()));
        std::unique_ptr<QLabel> strong(masterValue(QStringLiteral("Rp65.000"), true));
        empty->show();
        strong->show();
        QCOMPARE(empty->text(), "—");
        QCOMPARE(strong->font().weight(), QFont::DemiBold);
    }

    void avatarsShowThePhotoOnlyWhenItsFileExists()
    {
        PartyCase c;
        // C1 points at an existing 300 by 200 picture, and C2 at a path whose file was never
        // written. Supplier S1 has no stored setting at all.
        c.setPhoto(QStringLiteral("customer_photo_C1"), c.picture(QStringLiteral("c1.png"), 300, 200));
        c.setPhoto(QStringLiteral("customer_photo_C2"), QDir(c.folder.path()).filePath(QStringLiteral("hilang.jpg")));
        QWidget row;
        row.setObjectName(QStringLiteral("posApp"));
        // The layout and the avatars are parented to the row, so they are deleted with it.
        auto* layout = new QHBoxLayout(&row);
        auto* withPhoto = new PartyAvatar(*c.workspace, QStringLiteral("customer"), QStringLiteral("C1"),
                                          QStringLiteral("person_outline"));
        auto* deleted = new PartyAvatar(*c.workspace, QStringLiteral("customer"), QStringLiteral("C2"),
                                        QStringLiteral("person_outline"));
        auto* none = new PartyAvatar(*c.workspace, QStringLiteral("supplier"), QStringLiteral("S1"),
                                     QStringLiteral("local_shipping"));
        for (QWidget* avatar :
             {static_cast<QWidget*>(withPhoto), static_cast<QWidget*>(deleted), static_cast<QWidget*>(none)})
            layout->addWidget(avatar);
        row.resize(900, 700);
        row.show();
        // The photo loads asynchronously, so the check polls until C1 has it. The avatar is 46 by
        // 46 whatever the 300 by 200 source.
        QTRY_VERIFY(withPhoto->hasPhoto());
        QCOMPARE(withPhoto->size(), QSize(46, 46));
        // The other look-ups were started together and have ended by now.
        awaitTask(c.workspace->partyPhoto(QStringLiteral("supplier"), QStringLiteral("S1")));
        QVERIFY(!deleted->hasPhoto());
        QVERIFY(!none->hasPhoto());

        // Clicking an avatar whose file is missing opens no dialog, while clicking one with a
        // photo opens exactly one.
        QTest::mouseClick(deleted, Qt::LeftButton);
        QVERIFY(row.findChildren<QDialog*>().isEmpty());
        QTest::mouseClick(withPhoto, Qt::LeftButton);
        QTRY_COMPARE(row.findChildren<QDialog*>().size(), 1);

        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath(QStringLiteral("screenshots"));
        // The dialog is closed and the row shrunk to 220 by 70 before grabbing, so the image shows
        // only the three avatars.
        row.findChildren<QDialog*>().first()->close();
        row.resize(220, 70);
        row.grab().save(folder.filePath(QStringLiteral("screenshots/party-avatars.png")));
    }

    void thePickerKeepsAReducedCopyOfTheChosenPicture()
    {
        PartyCase c;
        // The selector's answers are used one per choose call: first a 2400 by 1200 picture, then
        // no choice.
        FakeFileSelector& files = c.folder.platform().fileSelector;
        PhotoChoiceField field(&files, c.folder.platform().services.temporaryDir(),
                               QStringLiteral("Pilih Foto Pelanggan"));
        files.answers = {c.picture(QStringLiteral("besar.png"), 2400, 1200), std::nullopt};
        awaitTask(field.choose());
        const QString copy = field.chosenPhoto().value();
        // The copy is halved to 1200 by 600, keeping the 2:1 ratio of the original. The name field
        // shows the copy's file name, not the original's.
        QCOMPARE(QImage(copy).size(), QSize(1200, 600));
        QCOMPARE(field.findChild<QLineEdit*>(QStringLiteral("photoChoiceName"))->text(), QFileInfo(copy).fileName());

        // Choosing nothing keeps the earlier choice.
        awaitTask(field.choose());
        QCOMPARE(field.chosenPhoto(), copy);

        // A path with no file behind it is refused with one signal carrying the message, and the
        // earlier copy stays chosen.
        QSignalSpy refusals(&field, &PhotoChoiceField::refused);
        files.answers = {QDir(c.folder.path()).filePath(QStringLiteral("tidak-ada.png"))};
        awaitTask(field.choose());
        QCOMPARE(refusals.size(), 1);
        QCOMPARE(refusals.first().first().toString(), "Foto tidak dapat dibaca. Pilih JPEG, PNG, atau WebP.");
        QCOMPARE(field.chosenPhoto(), copy);
    }
};

TESSALY_TEST(PartyWidgetsTest)
#include "party_widgets_test.moc"
