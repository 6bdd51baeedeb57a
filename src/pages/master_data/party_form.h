#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

class FormField;
class PartyStore;
class PhotoChoiceField;
class ShellActions;
class Workspace;

// The contacts a customer's or supplier's form edits.
struct PartyContacts {
    QString name;
    QString phone;
    QString email;
    QString address;
};

// What tells the customer's form from the supplier's.
struct PartyFormTexts {
    // "customer" or "supplier": the fields' object names begin with it, and the photo is stored under it.
    QString kind;
    QString nameLabel;
    QString addressLabel;
    // The photo choice's button, in the interface's language, and its caption.
    QString chooseLabel;
    QString photoCaption;
};

// The contact fields and the photo choice of a party's form, named "<kind>Name", "<kind>Phone", "<kind>Email",
// "<kind>Address" and "<kind>Photo". A picture the choice refuses is told as a notice.
struct PartyFormFields {
    std::unique_ptr<FormField> name;
    std::unique_ptr<FormField> phone;
    std::unique_ptr<FormField> email;
    std::unique_ptr<FormField> address;
    PhotoChoiceField* photoChoice = nullptr;  // owned by photo
    std::unique_ptr<QWidget> photo;

    PartyFormFields(Workspace& workspace, ShellActions& shell, const PartyFormTexts& texts, const PartyContacts& shown);
    ~PartyFormFields();

    // The fields in the form's order, `extra` between the email and the address.
    QList<QWidget*> all(const QList<QWidget*>& extra = {}) const;
    // The contacts as typed, trimmed.
    PartyContacts typed() const;
};

// Writes the party with `save`, then stores the photo chosen in the form, if any, under the kind and the id.
QCoro::Task<> saveParty(Workspace& workspace, std::function<QCoro::Task<>(PartyStore&)> save, QString kind, QString id,
                        std::optional<QString> photo);

}  // namespace tessaly
