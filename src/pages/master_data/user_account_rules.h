#pragma once

#include "core/row.h"
#include "core/timestamp.h"
#include "domain/master_data.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

// The rules of user accounts that the users dialog, the row actions and the user import share. Roles are compared
// trimmed and lower-cased.

// "pemilik" or "owner".
bool isOwnerRole(const QString& role);
// An owner, or "admin".
bool isOwnerOrAdminRole(const QString& role);
// The accounts of the list that are active owners or administrators.
int activeOwnerOrAdminCount(const QList<Cashier>& accounts);

// 6 to 12 ASCII digits, not one digit throughout, and none of 000000, 111111, 123456 and 654321.
bool isAcceptablePin(const QString& pin);

// "USR-" and the epoch milliseconds from their eighth character on (six digits in this era).
QString newAccountId(Timestamp now);

// The seven roles of the role picker, in its order.
const QStringList& accountRoles();
// The line shown under the picker for one of the seven roles.
QString roleDescription(const QString& role);
// The picker's role for a stored one: the first role equal to it ("owner" counts as "Pemilik", "manager" as
// "Manajer"), else "Kasir".
QString pickerRoleOf(const QString& storedRole);

// Whether saving the changed form of an existing account would leave no active owner or administrator: the
// account is active now, an owner or administrator by its stored role, would be switched off or get a role other
// than pemilik or admin, and it is the only active owner or administrator of the list.
bool removesLastActiveManager(const Cashier& stored, const QString& newRole, bool newActive,
                              const QList<Cashier>& accounts);

// The accounts of a user import file's rows, in file order, checked against the template's rules and the
// dialog's protections: a row may not name an owner account of the list or the signed-in account, nor leave the
// list without an active owner or administrator. Fails with "File tidak berisi pengguna.", "Kolom template
// pengguna belum lengkap." or "Baris <n> tidak valid. Periksa ID unik, nama, PIN, peran, dan status." for the
// first row at fault (the first data row is row 2).
QList<Cashier> userImportAccounts(const QList<Row>& rows, const QList<Cashier>& accounts,
                                  const QString& signedInUserId);

}  // namespace tessaly
