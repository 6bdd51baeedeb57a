#pragma once

#include <QString>

#include <functional>

class QFileDialog;

namespace tessaly::testing {

// Hands the first file dialog that shows to `answer`, as a user would act on it.
void whenFileDialogShows(std::function<void(QFileDialog&)> answer);

// Chooses the path and accepts, as the dialog's own button does.
std::function<void(QFileDialog&)> choosing(const QString& path);

}  // namespace tessaly::testing
