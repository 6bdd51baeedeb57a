#pragma once

#include "domain/master_data.h"
#include "pages/selling/product_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tessaly {

class ShellActions;
class Workspace;

// How the lookup opens the product dialog with what it found; runProductDialog for a new product when not given.
using ProductDialogOpener = std::function<QCoro::Task<std::optional<Product>>(ProductSuggestions)>;

// A new product for a barcode that no local product has: asks the public catalogue for its name and picture,
// stores the picture, tells the user whether a name was found and opens the product dialog with the barcode and
// whatever was found. The product the user saved, or nothing when the user did not save one or the workspace is
// gone. Never fails.
QCoro::Task<std::optional<Product>> productFromBarcode(Workspace& workspace, ShellActions& actions, QString barcode,
                                                       ProductDialogOpener openDialog = {});

}  // namespace tessaly
