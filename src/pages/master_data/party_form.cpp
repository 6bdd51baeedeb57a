/*
 * Builds the contact fields shared by the customer and supplier forms, and writes a party followed
 * by its photo. The fields are owned through unique_ptr members, and the photo choice through the
 * captioned photo widget. saveParty runs the caller's store write before the photo, so a write
 * that throws stores no photo.
 */
#include "pages/master_data/party_form.h"

#include "data/database/party_store.h"
#include "pages/parties/photo_picker.h"
#include "platform/platform_services.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

namespace tessaly {

PartyFormFields::PartyFormFields(Workspace& workspace, ShellActions& shell, const PartyFormTexts& texts,
                                 const PartyContacts& shown)
    : name(makeFormField(texts.nameLabel, texts.kind + QStringLiteral("Name"), shown.name)),
      phone(makeFormField(QStringLiteral("Telepon"), texts.kind + QStringLiteral("Phone"), shown.phone)),
      email(makeFormField(QStringLiteral("Email"), texts.kind + QStringLiteral("Email"), shown.email)),
      address(makeFormField(texts.addressLabel, texts.kind + QStringLiteral("Address"), shown.address)),
      photoChoice(new PhotoChoiceField(workspace.plugins().fileSelector, workspace.platform().temporaryDir(),
                                       texts.chooseLabel))
{
    // The lambda holds shell by reference, so the ShellActions must outlive the photo choice; the
    // choice is the connection's context, so the connection ends with it.
    QObject::connect(photoChoice, &PhotoChoiceField::refused, photoChoice,
                     [&shell](const QString& text) { shell.notify(text); });
    photo.reset(captionedField(texts.photoCaption, photoChoice));
    photo->setObjectName(texts.kind + QStringLiteral("Photo"));
}

PartyFormFields::~PartyFormFields() = default;

QList<QWidget*> PartyFormFields::all(const QList<QWidget*>& extra) const
{
    // The pointers stay owned by this struct and are valid only while it lives.
    return QList<QWidget*>{name.get(), phone.get(), email.get()} + extra + QList<QWidget*>{address.get(), photo.get()};
}

PartyContacts PartyFormFields::typed() const
{
    return {name->text().trimmed(), phone->text().trimmed(), email->text().trimmed(), address->text().trimmed()};
}

QCoro::Task<> saveParty(Workspace& workspace, std::function<QCoro::Task<>(PartyStore&)> save, QString kind, QString id,
                        std::optional<QString> photo)
{
    PartyStore parties(workspace.database());
    auto saving = save(parties);
    co_await std::move(saving);
    // With no photo chosen, nothing is stored here.
    if (photo) {
        auto storing = workspace.savePartyPhoto(kind, id, *photo);
        co_await std::move(storing);
    }
}

}  // namespace tessaly
