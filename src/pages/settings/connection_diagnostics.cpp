/*
 * Shows the server address in use in a small modal card with one close button. The dialog class
 * builds the whole card in its constructor. showConnectionDiagnostics opens it without blocking,
 * awaits its finished signal, and then schedules its deletion.
 */
#include "pages/settings/connection_diagnostics.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

class ConnectionDiagnosticsDialog final : public BackdropDialog {
public:
    ConnectionDiagnosticsDialog(QWidget* window, const QString& serverAddress)
        : BackdropDialog(window, tx(QStringLiteral("Diagnostik koneksi"), QStringLiteral("Connection diagnostics")))
    {
        setObjectName(QStringLiteral("connectionDiagnostics"));
        // setCardWidth returns the width it applied, so the label is fixed to that width and long
        // addresses wrap inside the card.
        const int width = setCardWidth(440);
        auto* address = new QLabel(serverAddress);
        address->setObjectName(QStringLiteral("diagnosticsServerAddress"));
        address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        address->setWordWrap(true);
        address->setFixedWidth(width);
        setBody(address);
        QPushButton* close = addMainButtons({}, QStringLiteral("connectionDiagnosticsClose")).main;
        close->setText(tx(QStringLiteral("Tutup"), QStringLiteral("Close")));
        // Accepting emits QDialog::finished, which resumes showConnectionDiagnostics.
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        close->setFocus();
    }
};

}  // namespace

QCoro::Task<> showConnectionDiagnostics(QWidget* window, QString serverAddress)
{
    auto* dialog = new ConnectionDiagnosticsDialog(window, serverAddress);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    // This resumes on any way of closing, whether by accept or by reject.
    co_await std::move(finished);
    // deleteLater defers destruction to the event loop, so the dialog is not destroyed while the
    // signal that resumed this coroutine may still be running.
    dialog->deleteLater();
}

}  // namespace tessaly
