/*
 * Builds the 40 px status bar of the wide layout from five flat tool buttons and redraws all their
 * texts and icons from a few cached fields. refresh copies what it needs from WorkspaceData, and
 * retranslate does all the rendering. A language change or a resize can therefore redraw from the
 * cached state without new data. Only the about and queue buttons take clicks; they are forwarded
 * as aboutRequested and queueRequested.
 */
#include "shell/desktop_status_bar.h"

#include "core/app_locale.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace tessaly {

namespace {

// Makes a flat button with a 16 px icon beside its text. A button that is not pressable lets mouse
// events pass through, so it neither reacts nor shows a tooltip unless that attribute is cleared
// again, as the saved-on-device label does.
QToolButton* barButton(const char* objectName, bool pressable)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    if (pressable)
        button->setCursor(Qt::PointingHandCursor);
    else
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// A 1 × 20 px line in the border colour, set between the about button and the server state.
QFrame* verticalDivider()
{
    auto* line = new QFrame;
    line->setFixedSize(1, 20);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::kBorder.name()));
    return line;
}

}  // namespace

DesktopStatusBar::DesktopStatusBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("desktopStatusBar"));
    setFixedHeight(40);
    // The frame rule is scoped to the object name so that child frames such as the divider get
    // neither the white background nor the top border; the QToolButton rule applies to every
    // button in the bar.
    setStyleSheet(QStringLiteral("QFrame#desktopStatusBar { background: white; border-top: 1px solid %1; }"
                                 " QToolButton { color: %2; border: none; padding: 0 6px; }")
                      .arg(theme::kBorder.name(), theme::kMutedText.name()));
    auto* layout = new QHBoxLayout(this);
    // One grid unit of margin on the left and two on the right.
    layout->setContentsMargins(theme::kGrid, 0, 2 * theme::kGrid, 0);
    layout->setSpacing(theme::kGrid);

    m_aboutButton = barButton("statusAboutButton", true);
    m_aboutButton->setIcon(iconNamed(QStringLiteral("info"), theme::kMutedText));
    connect(m_aboutButton, &QToolButton::clicked, this, &DesktopStatusBar::aboutRequested);
    layout->addWidget(m_aboutButton);
    layout->addWidget(verticalDivider());
    // Its text and icon depend on reachability, so retranslate sets them.
    m_serverState = barButton("statusServerState", false);
    layout->addWidget(m_serverState);
    // The stretch pushes the saved, queue-clear and queue buttons to the right edge.
    layout->addStretch(1);
    m_savedOnDevice = barButton("statusSavedOnDevice", false);
    m_savedOnDevice->setIcon(iconNamed(QStringLiteral("save"), theme::kMutedText));
    // Tooltips need mouse events; the label stays inert all the same.
    m_savedOnDevice->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    layout->addWidget(m_savedOnDevice);
    // The clear label and the queue button share this place: retranslate shows exactly one of
    // them, depending on m_queueTotal.
    m_queueClear = barButton("statusQueueClear", false);
    m_queueClear->setIcon(iconNamed(QStringLiteral("check_circle"), theme::kHealthyQuiet));
    m_queueClear->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kHealthyQuiet.name()));
    layout->addWidget(m_queueClear);
    m_queueButton = barButton("statusQueueButton", true);
    connect(m_queueButton, &QToolButton::clicked, this, &DesktopStatusBar::queueRequested);
    layout->addWidget(m_queueButton);
    // Until the first refresh the bar shows its defaults: version "…", server unreachable and a
    // clear queue.
    retranslate();
}

void DesktopStatusBar::refresh(const WorkspaceData& data)
{
    m_versionLabel = data.versionLabel;
    m_serverReachable = data.serverReachable;
    // Five waiting counts make one number; for example 2 outbox items, 1 audit record and 1 void
    // give 4.
    m_queueTotal = data.pendingOutboxCount + data.unsyncedAuditCount + data.pendingPhotoCount + data.pendingDraftCount +
                   data.pendingVoidCount;
    // One pending void is enough to switch the queue wording to "need attention", whatever the
    // other counts are.
    m_voidsPending = data.pendingVoidCount >= 1;
    retranslate();
}

void DesktopStatusBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void DesktopStatusBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Narrowness follows the width, so each resize redraws every text and icon, even when the bar
    // stays on the same side of 1280.
    retranslate();
}

bool DesktopStatusBar::narrow() const
{
    // Uses the bar's own width, not the window's.
    return width() < 1280;
}

void DesktopStatusBar::retranslate()
{
    const bool isNarrow = narrow();
    // With the version label "3.1" the wide text reads "Tessaly POS · v3.1" and the narrow one
    // "POS · v3.1"; before any refresh it reads "v…".
    const QString version = m_versionLabel.isEmpty() ? QStringLiteral("…") : m_versionLabel;
    m_aboutButton->setText((isNarrow ? QStringLiteral("POS") : QStringLiteral("Tessaly POS")) + QStringLiteral(" · v") +
                           version);

    const QString state = m_serverReachable ? tx(QStringLiteral("Terhubung"), QStringLiteral("Connected"))
                                            : tx(QStringLiteral("Perlu koneksi"), QStringLiteral("Connection needed"));
    // A narrow bar drops the "Server: " prefix.
    m_serverState->setText(isNarrow ? state : QStringLiteral("Server: ") + state);
    m_serverState->setIcon(m_serverReachable ? iconNamed(QStringLiteral("cloud_done"), theme::kHealthyQuiet)
                                             : iconNamed(QStringLiteral("cloud_off"), theme::kMutedText));
    m_serverState->setToolTip(
        m_serverReachable
            ? tx(QStringLiteral("Server dapat dihubungi. Periksa antrean untuk status pengiriman data."),
                 QStringLiteral("Server is reachable. Check the queue for delivery status."))
            : tx(QStringLiteral("Data lokal tetap tersimpan. Sinkronisasi dilanjutkan saat server dapat dihubungi."),
                 QStringLiteral("Local data is saved. Sync resumes when the server is reachable.")));

    // The saved-on-device label is hidden in the narrow bar.
    m_savedOnDevice->setVisible(!isNarrow);
    m_savedOnDevice->setText(tx(QStringLiteral("Tersimpan di perangkat"), QStringLiteral("Saved on device")));
    m_savedOnDevice->setToolTip(tx(QStringLiteral("Perubahan pada perangkat ini tersimpan secara lokal."),
                                   QStringLiteral("Changes on this device are saved locally.")));

    // A total of 0 shows "Queue is clear". A total of 1 or more shows the count button, e.g. "4
    // waiting to sync", or "4 need attention" when a void is pending; the voids are included in
    // that count.
    m_queueClear->setVisible(m_queueTotal < 1);
    m_queueClear->setText(tx(QStringLiteral("Tidak ada antrean"), QStringLiteral("Queue is clear")));
    m_queueButton->setVisible(m_queueTotal >= 1);
    m_queueButton->setIcon(iconNamed(QStringLiteral("sync_problem"), theme::kWaiting));
    m_queueButton->setText(QString::number(m_queueTotal) +
                           (m_voidsPending
                                ? tx(QStringLiteral(" perlu perhatian"), QStringLiteral(" need attention"))
                                : tx(QStringLiteral(" menunggu sinkron"), QStringLiteral(" waiting to sync"))));
}

}  // namespace tessaly

#include "moc_desktop_status_bar.cpp"
