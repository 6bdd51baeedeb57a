#pragma once

#include "domain/master_data.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class ShellActions;
class Workspace;

// Values offered for a new product (from a catalogue lookup); each counts only where the edited product has no
// value of its own.
struct ProductSuggestions {
    std::optional<QString> barcode;
    std::optional<QString> name;
    std::optional<QString> imagePath;
};

// Adds a product (no `old`) or edits one in the form dialog: checks the input, asks a reason when the price, cost
// or stock of an existing product changes, saves the product and its stock in the active branch, uploads a newly
// chosen picture, and reloads the workspace. The saved product, or nothing when the user cancelled or anything was
// refused (each refusal is a notice). A cashier may only add.
QCoro::Task<std::optional<Product>> runProductDialog(Workspace& workspace, ShellActions& actions,
                                                     std::optional<Product> old, ProductSuggestions suggestions = {});

}  // namespace tessaly
