#pragma once

#include <qcoro/qcorotask.h>

namespace tessaly {

class ShellActions;
class Workspace;

// The set-up of the shop's static QRIS code, for owners and administrators: the QRIS image, the merchant name and
// the NMID in the form dialog. A new image is checked and copied into the program's company-assets folder (the
// copy is removed again when the save fails); the profile is saved with its COMPANY_CHANGE audit entry and queued
// for upload, and becomes the workspace's company profile. Every outcome ends in a notice; it never fails.
QCoro::Task<> configureQrisMerchant(Workspace& workspace, ShellActions& actions);

}  // namespace tessaly
