/*
 * Builds and runs the add and edit form of a branch, its photo picker and the archive request.
 * runBranchDialog checks the rights, builds the widgets with makeFields, waits for the shell's
 * form dialog and assembles a Branch from the trimmed fields. A changed zone first passes through
 * confirmZoneChange, and the write runs inside completeMasterSave with writeBranch as its save
 * task. chooseBranchPhoto starts from the photo button and puts the path of copyBranchPhoto's copy
 * into the read-only photo field. Each coroutine holds a QPointer to the workspace and checks it
 * after every await, so a workspace destroyed while suspended ends the flow untouched.
 */
#include "pages/master_data/branch_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database/branch_store.h"
#include "data/sync/sync_service.h"
#include "pages/master_data/branch_time_zones.h"
#include "pages/master_data/master_save.h"
#include "pages/parties/photo_picker.h"
#include "platform/platform_services.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tessaly {

namespace {

// Passed to pickPhoto as its width argument for branch photos.
constexpr int kBranchPhotoWidth = 1600;

// The form's widgets, owned here until the dialog coroutine ends. timeZone points at the combo
// inside timeZoneField; only the wrapper is handed to the form.
struct BranchFields {
    std::unique_ptr<FormField> name;
    std::unique_ptr<FormField> address;
    std::unique_ptr<FormField> phone;
    QComboBox* timeZone = nullptr;
    std::unique_ptr<QWidget> timeZoneField;
    std::unique_ptr<FormField> photo;
    std::unique_ptr<QPushButton> photoButton;

    // The widgets in the order the form shows them; the combo appears only through its captioned
    // wrapper.
    QList<QWidget*> all() const
    {
        return {name.get(), address.get(), phone.get(), timeZoneField.get(), photo.get(), photoButton.get()};
    }
};

// The computer's offset from UTC at this moment, in seconds.
int currentUtcOffset(const Clock& clock)
{
    // A clock at UTC+8 gives 28800 here, which branchTimeZoneForOffset turns into Asia/Makassar.
    return QDateTime::fromMSecsSinceEpoch(epochMillis(clock.now())).offsetFromUtc();
}

// An AppError from picking or copying becomes a notice instead of escaping. The field is held by
// QPointer because the form may close while the picker is open; then the copy is still made but no
// field receives its path.
QCoro::Task<> chooseBranchPhoto(Workspace& workspace, ShellActions& shell, QPointer<FormField> photo)
{
    const QPointer<Workspace> alive(&workspace);
    QString copy;
    QString refusal;
    try {
        auto picking = pickPhoto(*workspace.plugins().fileSelector, workspace.platform().temporaryDir(),
                                 tx(QStringLiteral("Pilih Foto Cabang"), QStringLiteral("Choose Branch Photo")),
                                 kBranchPhotoWidth);
        const std::optional<QString> picked = co_await std::move(picking);
        // A cancelled pick ends silently; a workspace destroyed during the pick ends before
        // anything is copied.
        if (!picked || !alive)
            co_return;
        copy = copyBranchPhoto(*picked, workspace.platform().applicationSupportDir(),
                               epochMillis(workspace.clock().now()));
    } catch (const AppError& error) {
        refusal = error.message();
    }
    // Checked again after the catch, since an exception path may also have outlived the workspace.
    if (!alive)
        co_return;
    if (!refusal.isEmpty())
        shell.notify(refusal);
    else if (photo)
        photo->setText(copy);
}

// With no existing branch the text fields start from a default Branch.
BranchFields makeFields(Workspace& workspace, ShellActions& shell, const std::optional<Branch>& existing)
{
    const Branch shown = existing.value_or(Branch{});
    BranchFields fields;
    fields.name = makeFormField(QStringLiteral("Nama cabang"), QStringLiteral("branchName"), shown.name);
    fields.address = makeFormField(QStringLiteral("Alamat"), QStringLiteral("branchAddress"), shown.address);
    fields.phone = makeFormField(QStringLiteral("Telepon"), QStringLiteral("branchPhone"), shown.phone);

    fields.timeZone = new QComboBox;
    fields.timeZone->setObjectName(QStringLiteral("branchTimeZone"));
    for (const BranchTimeZone& zone : branchTimeZones())
        fields.timeZone->addItem(zone.pickerEntry, zone.value);
    // An edit keeps the stored zone; a new branch guesses from the computer's offset, so a
    // computer at UTC+9 starts at Asia/Jayapura.
    const QString initialZone =
        existing ? existing->timeZone : branchTimeZoneForOffset(currentUtcOffset(workspace.clock()));
    // findData gives -1 for a zone outside the list; std::max turns that into the first entry,
    // Asia/Jakarta.
    fields.timeZone->setCurrentIndex(std::max(0, fields.timeZone->findData(initialZone)));
    fields.timeZoneField.reset(captionedField(QStringLiteral("Zona waktu cabang"), fields.timeZone));

    // The path field is disabled so it changes only through the photo button.
    FieldOptions readOnly;
    readOnly.enabled = false;
    fields.photo =
        makeFormField(QStringLiteral("Foto cabang"), QStringLiteral("branchPhoto"), shown.imageUrl, readOnly);
    fields.photoButton =
        std::make_unique<QPushButton>(iconNamed(QStringLiteral("photo_camera"), theme::kPrimary),
                                      tx(QStringLiteral("Pilih Foto Cabang"), QStringLiteral("Choose Branch Photo")));
    fields.photoButton->setObjectName(QStringLiteral("branchPhotoButton"));
    theme::setRole(fields.photoButton.get(), "outlined");
    QPointer<FormField> photo(fields.photo.get());
    // The lambda holds the workspace and shell by reference, so both must outlive the button.
    QObject::connect(fields.photoButton.get(), &QPushButton::clicked, fields.photoButton.get(),
                     [&workspace, &shell, photo] {
                         runAction(QStringLiteral("choose a branch photo"), chooseBranchPhoto(workspace, shell, photo));
                     });
    return fields;
}

// Refuses a zone change of a branch with business activity, else has the server confirm it. The notice and false
// when the change cannot be made.
QCoro::Task<bool> confirmZoneChange(Workspace& workspace, ShellActions& shell, Branch branch)
{
    const QPointer<Workspace> alive(&workspace);
    QString failure;
    try {
        // The local activity check comes first so a refused change never reaches the server.
        BranchStore branches(workspace.database());
        auto checking = branches.hasBranchBusinessActivity(branch.id);
        const bool active = co_await std::move(checking);
        if (!alive)
            co_return false;
        if (active) {
            shell.notify(
                QStringLiteral("Zona waktu cabang tidak dapat diubah setelah ada transaksi. Buat cabang baru "
                               "untuk lokasi baru."));
            co_return false;
        }
        auto confirming = workspace.sync().confirmBranchTimeZoneChange(branch);
        co_await std::move(confirming);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!alive)
        co_return false;
    if (!failure.isEmpty()) {
        shell.notify(QStringLiteral("Zona waktu cabang belum diubah: ") + failure);
        co_return false;
    }
    co_return true;
}

// queueSync goes straight to saveBranch; runBranchDialog passes false after a server-confirmed
// zone change.
QCoro::Task<> writeBranch(Workspace& workspace, Branch branch, bool queueSync)
{
    BranchStore branches(workspace.database());
    auto saving = branches.saveBranch(branch, queueSync);
    co_await std::move(saving);
}

}  // namespace

// The name carries the given milliseconds, so 123 gives branch-123.jpg. An existing file of that
// name is removed first because QFile::copy does not overwrite. A failed folder creation or copy
// throws StateError with the native path.
QString copyBranchPhoto(const QString& picture, const QString& applicationSupportDir, qint64 epochMilliseconds)
{
    const QDir support(applicationSupportDir);
    if (!support.mkpath(QStringLiteral("branch-images")))
        throw StateError(QStringLiteral("Gagal membuat folder ") +
                         QDir::toNativeSeparators(support.filePath(QStringLiteral("branch-images"))));
    const QString target = support.filePath(QStringLiteral("branch-images/branch-%1.jpg").arg(epochMilliseconds));
    QFile::remove(target);
    if (!QFile::copy(picture, target))
        throw StateError(QStringLiteral("Gagal menyalin foto cabang ke ") + QDir::toNativeSeparators(target));
    return QDir::toNativeSeparators(target);
}

QCoro::Task<> runBranchDialog(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                              std::optional<Branch> existing)
{
    // Rights are checked before any widget is built.
    if (!workspace.canManageUsers()) {
        shell.notify(QStringLiteral("Hanya Pemilik/Admin yang dapat mengelola cabang"));
        co_return;
    }
    const QPointer<Workspace> alive(&workspace);
    // The unique_ptrs in fields destroy the form's widgets when this coroutine ends.
    const BranchFields fields = makeFields(workspace, shell, existing);
    auto asking =
        shell.formDialog(existing ? QStringLiteral("Edit Cabang") : QStringLiteral("Tambah Cabang"), fields.all(),
                         nameCheck(fields.name.get(), QStringLiteral("Nama cabang wajib diisi.")));
    const bool saved = co_await std::move(asking);
    // A cancel, a destroyed workspace or page, or a name that is blank after trimming ends without
    // saving.
    if (!saved || !alive || !page || fields.name->text().trimmed().isEmpty())
        co_return;

    Branch branch;
    // An edit keeps its id; a new one gets a "BR-" code from the clock's current time.
    branch.id = existing ? existing->id : generatedCode(QStringLiteral("BR-"), workspace.clock().now());
    branch.name = fields.name->text().trimmed();
    branch.address = fields.address->text().trimmed();
    branch.phone = fields.phone->text().trimmed();
    branch.imageUrl = fields.photo->text().trimmed();
    branch.timeZone = fields.timeZone->currentData().toString();
    // An edit keeps its active state; a new branch starts active.
    branch.active = existing ? existing->active : true;
    // Only an edit can change its zone, so a new branch never asks the server.
    const bool zoneChanged = existing && branch.timeZone != existing->timeZone;
    if (zoneChanged) {
        auto confirming = confirmZoneChange(workspace, shell, branch);
        const bool confirmed = co_await std::move(confirming);
        if (!confirmed || !alive || !page)
            co_return;
    }
    const MasterSaveAudit audit{
        QStringLiteral("BRANCH_CHANGE"),
        (existing ? QStringLiteral("Mengubah") : QStringLiteral("Menambah")) + QStringLiteral(" cabang ") + branch.name,
        branch.id, QStringLiteral("BRANCH")};
    // After a server-confirmed zone change the save is written without being queued again.
    auto completing = completeMasterSave(workspace, shell, page, writeBranch(workspace, branch, !zoneChanged), audit);
    co_await std::move(completing);
}

// Refuses users without the right with a notice, skips the main branch silently, and otherwise
// hands the confirmation text and failure prefix to archiveAfterConfirmation under the "branches"
// key.
QCoro::Task<> archiveBranch(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page, Branch branch)
{
    if (!workspace.canManageUsers()) {
        shell.notify(QStringLiteral("Hanya Pemilik/Admin yang dapat mengarsipkan cabang"));
        co_return;
    }
    if (branch.id == QLatin1String(BranchStore::kMainBranchId))
        co_return;
    auto archiving = archiveAfterConfirmation(
        workspace, shell, page,
        ArchiveQuestion{QStringLiteral("branches"), branch.id, branch.name,
                        tx(QStringLiteral("Arsipkan cabang?"), QStringLiteral("Archive branch?")),
                        QStringLiteral("Cabang ") + branch.name +
                            QStringLiteral(" disembunyikan dari daftar aktif. Riwayat transaksi dan stok tetap "
                                           "tersimpan."),
                        QStringLiteral("Cabang belum diarsipkan: ")});
    co_await std::move(archiving);
}

}  // namespace tessaly
