/*
 * Builds a read-only guide inside a SellingDialog and waits until it closes. A small helper makes
 * word-wrapped labels, and headings also get a bold font and a top margin. One body column holds
 * the starting steps, the privacy text, two link buttons, the terms and the update advice. That
 * column then goes into a scroll area in the dialog's content. Each link button keeps a guarded
 * pointer to the dialog and the workspace's URL launcher, so a click after the dialog has gone
 * passes a null parent to openPublicInformation.
 */
#include "pages/settings/guide_dialog.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "pages/selling/selling_context.h"
#include "pages/selling/selling_dialog.h"
#include "platform/url_launcher.h"
#include "ui/dialog_scroll.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/public_information.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Card width handed to SellingDialog for this dialog.
constexpr int kGuideWidth = 620;
// Used twice below: kGuideHeight / 2 (220) and kGuideHeight (440) are the two sizes handed to
// dialogScrollArea.
constexpr int kGuideHeight = 440;

// Labels are made without a parent; the layout they are added to reparents them into the body
// widget, which then owns them.
QLabel* guideText(const QString& text, bool heading = false)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (heading) {
        label->setObjectName(QStringLiteral("guideHeading"));
        // Bold through the font, not a style sheet: a styled label would stand a few pixels right of the text.
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // One grid unit of top margin separates a heading from the paragraph above it; body labels
        // keep zero margins.
        label->setContentsMargins(0, theme::kGrid, 0, 0);
    }
    return label;
}

}  // namespace

QCoro::Task<> showGuideAndLegal(SellingContext context)
{
    // QScopedPointerDeleteLater means the dialog is released with deleteLater when the coroutine
    // ends, not destroyed at once. Events still queued for it are delivered first.
    const QScopedPointer<SellingDialog, QScopedPointerDeleteLater> dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Panduan, Privasi & Ketentuan"), QStringLiteral("Guide, Privacy & Terms")),
        QStringLiteral("guideDialog"), kGuideWidth));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid);
    layout->addWidget(guideText(QStringLiteral("Panduan awal"), true));
    // Each numbered step becomes its own wrapped label, so the numbering lives in the text and not
    // in the layout.
    for (const QString& step :
         {QStringLiteral("1. Lengkapi profil, printer, QRIS, cabang, dan user."),
          QStringLiteral("2. Masukkan produk dan stok awal."), QStringLiteral("3. Buka shift sebelum transaksi."),
          QStringLiteral("4. Periksa indikator sinkronisasi dan backup setiap hari.")})
        layout->addWidget(guideText(step));
    layout->addWidget(guideText(QStringLiteral("Kebijakan privasi"), true));
    layout->addWidget(guideText(
        QStringLiteral("Data transaksi, pelanggan, perangkat, dan audit diproses untuk menjalankan layanan POS, "
                       "keamanan, pemulihan, dan kewajiban hukum. PIN tidak dimasukkan ke laporan diagnostik.")));

    // The launcher pointer is copied into every click handler and dereferenced there, so it must
    // be set in the workspace's plugins when a link is clicked.
    UrlLauncher* launcher = context.workspace->plugins().urlLauncher;
    const QPointer<QWidget> shown(dialog.data());
    // Captures layout and the locals by reference; the lambda is only called by the two lines
    // below, while this frame is running.
    const auto linkButton = [&](const char* objectName, const QString& icon, const QString& text, const QUrl& link) {
        auto* button = new QPushButton(escapeMnemonic(text));
        button->setObjectName(QLatin1String(objectName));
        theme::setRole(button, "text");
        button->setMinimumHeight(40);
        button->setIcon(iconNamed(icon, theme::kPrimary));
        // The button is the context object, so the connection ends with the button. The handler
        // copies the pointers and the URL, so it does not use this coroutine's frame.
        QObject::connect(button, &QPushButton::clicked, button, [shown, launcher, link] {
            runAction(QStringLiteral("open a public page"), openPublicInformation(shown.data(), *launcher, link));
        });
        // Left alignment keeps each button at its own width instead of stretching it across the
        // column.
        layout->addWidget(button, 0, Qt::AlignLeft);
    };
    linkButton("guidePrivacyPolicy", QStringLiteral("open_in_new"),
               tx(QStringLiteral("Baca kebijakan privasi lengkap"), QStringLiteral("Read full privacy policy")),
               public_information::privacyPolicyUri());
    linkButton("guideDataDeletion", QStringLiteral("person_remove"),
               tx(QStringLiteral("Penghapusan akun dan data"), QStringLiteral("Account and Data Deletion")),
               public_information::dataDeletionUri());
    layout->addWidget(guideText(QStringLiteral("Syarat layanan"), true));
    layout->addWidget(guideText(
        QStringLiteral("Pengguna bertanggung jawab atas ketepatan data, hak akses staf, rekonsiliasi kas, kepatuhan "
                       "pajak, serta penyimpanan backup. Fitur cloud memerlukan koneksi server.")));
    layout->addWidget(guideText(QStringLiteral("Pembaruan aman"), true));
    layout->addWidget(guideText(
        QStringLiteral("Pasang pembaruan dengan paket resmi yang memiliki identitas dan tanda tangan aplikasi yang "
                       "sama. Database dimigrasikan tanpa menghapus data lama; tetap buat backup terenkripsi sebelum "
                       "pembaruan.")));
    // The stretch takes any spare height, so the short text stays at the top when the scroll area
    // is taller than the content.
    layout->addStretch(1);

    dialog->content()->addWidget(dialogScrollArea(body, QStringLiteral("guideScroll"), kGuideHeight / 2, kGuideHeight));
    // The returned action button gets keyboard focus, so the dialog opens with "Mengerti" focused.
    dialog
        ->addAction(QStringLiteral("guideClose"), tx(QStringLiteral("Mengerti"), QStringLiteral("Understood")), 0, true)
        ->setFocus();
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
