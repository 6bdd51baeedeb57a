#pragma once

#include <QString>

#include <functional>

namespace tessaly {

class FormField;

// An amount field of the purchasing dialogs: "Rp " before the input, digits with "." and "," so that thousands
// separators may be typed. onChanged, when given, follows every edit.
FormField* purchasingAmountField(const QString& label, const QString& objectName, const QString& text,
                                 std::function<void(const QString&)> onChanged = {});

}  // namespace tessaly
