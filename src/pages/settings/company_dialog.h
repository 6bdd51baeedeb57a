#pragma once

#include <qcoro/qcorotask.h>

namespace tessaly {

class ShellActions;
class Workspace;

// The company card's form, for owners and administrators: logo, name, legal name, tax id, phone, e-mail, address
// and receipt footer. A save with a name replaces the profile (the QRIS fields stay), with a new logo copied into
// the company-assets folder, its COMPANY_CHANGE audit entry and its upload queued; then the workspace reloads.
// A form closed without a name saves nothing; every failure is a notice and keeps the previous profile.
QCoro::Task<> companyDialog(Workspace& workspace, ShellActions& actions);

}  // namespace tessaly
