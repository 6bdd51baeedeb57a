/*
 * Lays out the support ticket form and keeps the list of chosen picture paths that its input()
 * returns. The category and priority boxes show fixed codes, and the subject has a live character
 * counter. The attached pictures are shown as rows with a remove button each. takeImages and
 * removeImage change the list, then call showImages, which rebuilds all the rows and the count on
 * the attach button. setError shows or hides the error line.
 */
#include "pages/settings/support_ticket_form.h"

#include "core/app_locale.h"
#include "pages/settings/service_request_form_parts.h"
#include "ui/elided_label.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kMaxTicketSubject = 200;
constexpr int kMaxTicketDescription = 4000;

// The codes are shown untranslated and sent exactly as they are displayed; selected must be one of
// them for the box to start on it.
QComboBox* ticketCodeChoice(const char* objectName, const QStringList& codes, const QString& selected)
{
    auto* box = new QComboBox;
    box->setObjectName(QLatin1String(objectName));
    box->addItems(codes);
    box->setCurrentText(selected);
    return box;
}

}  // namespace

QString ticketImageName(const QString& path)
{
    // Both separators are checked so Windows and POSIX paths work; when neither is present, cut is
    // -1 and the whole path is kept. Example: "C:\\pics/a.png" gives "a.png".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

SupportTicketForm::SupportTicketForm(QWidget* parent)
    : QWidget(parent),
      m_category(ticketCodeChoice(
          "ticketCategory",
          {QStringLiteral("TEKNIS"), QStringLiteral("TRANSAKSI"), QStringLiteral("AKUN"), QStringLiteral("TAGIHAN")},
          QStringLiteral("TEKNIS"))),
      m_subject(new QLineEdit),
      m_subjectCounter(new QLabel),
      m_description(new CountedTextArea("ticketDescription", kMaxTicketDescription, 4, 7)),
      m_priority(ticketCodeChoice(
          "ticketPriority",
          {QStringLiteral("LOW"), QStringLiteral("NORMAL"), QStringLiteral("HIGH"), QStringLiteral("URGENT")},
          QStringLiteral("NORMAL"))),
      m_attach(new QPushButton),
      m_imageRows(new QWidget),
      m_imageLayout(new QVBoxLayout(m_imageRows)),
      m_error(new QLabel)
{
    setObjectName(QStringLiteral("supportTicketForm"));
    m_subject->setObjectName(QStringLiteral("ticketSubject"));
    // The line edit refuses input beyond this length, so the counter can never pass its limit.
    m_subject->setMaxLength(kMaxTicketSubject);
    m_subject->setPlaceholderText(
        tx(QStringLiteral("Ringkasan kendala yang dialami"), QStringLiteral("Briefly describe the issue")));
    moveOnWithEnter(m_subject);
    m_subjectCounter->setObjectName(QStringLiteral("ticketSubjectCounter"));
    m_subjectCounter->setAlignment(Qt::AlignRight);
    theme::setRole(m_subjectCounter, "note");
    // The counter starts at zero because textChanged fires only on later edits.
    m_subjectCounter->setText(characterCount(0, kMaxTicketSubject));
    connect(m_subject, &QLineEdit::textChanged, m_subjectCounter, [this](const QString& text) {
        m_subjectCounter->setText(characterCount(int(text.size()), kMaxTicketSubject));
    });
    m_description->setHint(tx(QStringLiteral("Jelaskan kejadian, langkah yang dilakukan, dan hasil yang muncul"),
                              QStringLiteral("Describe what happened, what you tried, and the result")));
    m_attach->setObjectName(QStringLiteral("ticketAttach"));
    theme::setRole(m_attach, "outlined");
    m_attach->setMinimumHeight(40);
    m_attach->setStyleSheet(QStringLiteral("padding: 0 16px;"));
    m_attach->setIcon(iconNamed(QStringLiteral("attach_file"), theme::kText));
    m_imageLayout->setContentsMargins(0, 0, 0, 0);
    m_imageLayout->setSpacing(theme::kGrid / 2);
    m_error->setObjectName(QStringLiteral("ticketError"));
    m_error->setWordWrap(true);
    theme::setRole(m_error, "error");
    auto* note = new QLabel(
        tx(QStringLiteral("Setelah dikirim, tiket masuk ke tim dukungan melalui server pusat. Pantau statusnya di "
                          "Layanan. Jika koneksi gagal, tiket tersimpan di perangkat dan perlu dikirim ulang dari "
                          "Permintaan lokal."),
           QStringLiteral("Once sent, the ticket reaches the support team through the central server. Track it in "
                          "Services. If the connection fails, resend it from Local requests.")));
    note->setObjectName(QStringLiteral("ticketNote"));
    note->setWordWrap(true);
    theme::setRole(note, "muted");

    auto* subject = new QWidget;
    auto* subjectLayout = new QVBoxLayout(subject);
    subjectLayout->setContentsMargins(0, 0, 0, 0);
    subjectLayout->setSpacing(2);
    subjectLayout->addWidget(
        captionedField(tx(QStringLiteral("Judul masalah"), QStringLiteral("Issue title")), m_subject));
    subjectLayout->addWidget(m_subjectCounter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid * 3 / 2);
    layout->addWidget(captionedField(tx(QStringLiteral("Kategori"), QStringLiteral("Category")), m_category));
    layout->addWidget(subject);
    layout->addWidget(
        captionedField(tx(QStringLiteral("Keterangan masalah"), QStringLiteral("Issue details")), m_description));
    layout->addWidget(captionedField(tx(QStringLiteral("Prioritas"), QStringLiteral("Priority")), m_priority));
    layout->addWidget(m_attach, 0, Qt::AlignLeft);
    layout->addWidget(m_imageRows);
    layout->addWidget(m_error);
    layout->addWidget(note);
    layout->addWidget(
        tintedNote("ticketDiagnosticsNote", QStringLiteral("shield"),
                   tx(QStringLiteral("Laporan diagnostik aman dilampirkan otomatis. PIN tidak disertakan."),
                      QStringLiteral("Safe diagnostics are attached automatically. PIN is excluded."))));

    // The tab order is set explicitly because the description's editor sits inside
    // CountedTextArea, and without it Tab would not step straight from the subject to that editor.
    setTabOrder(m_category, m_subject);
    setTabOrder(m_subject, m_description->edit());
    setTabOrder(m_description->edit(), m_priority);
    setTabOrder(m_priority, m_attach);
    // These calls hide the empty error line and the image rows, and set the attach button's count
    // text before the first selection.
    setError({});
    showImages();
}

SupportTicketInput SupportTicketForm::input() const
{
    // The subject and description are trimmed here, so submitSupportTicket's emptiness check also
    // rejects input made only of spaces.
    return {m_category->currentText(), m_subject->text().trimmed(), m_description->text().trimmed(),
            m_priority->currentText(), m_images};
}

QString SupportTicketForm::errorText() const
{
    return m_error->text();
}

void SupportTicketForm::takeImages(const QStringList& chosen)
{
    int skipped = 0;
    // Empty paths and pictures over the size or count limit are counted as skipped, not reported
    // one by one. Example: with one free slot and three small files, the first is added and "2
    // gambar dilewati..." is shown.
    for (const QString& path : chosen) {
        if (path.isEmpty()) {
            ++skipped;
            continue;
        }
        const QFileInfo file(path);
        // An unreadable path stops the loop. Pictures already added in this call are kept, and the
        // later ones are not examined.
        if (!file.isFile()) {
            setError(QStringLiteral("Gambar tidak dapat dibaca: ") + ticketImageName(path));
            showImages();
            return;
        }
        if (file.size() <= kMaxTicketImageBytes && m_images.size() < kMaxTicketImages)
            m_images.append(path);
        else
            ++skipped;
    }
    // A selection with nothing skipped clears any earlier error.
    setError(skipped > 0 ? tx(QStringLiteral("%1 gambar dilewati. Maksimal 3 gambar, masing-masing 3 MB."),
                              QStringLiteral("%1 images skipped. Limit: 3 images, 3 MB each."))
                               .arg(skipped)
                         : QString());
    showImages();
}

void SupportTicketForm::removeImage(int index)
{
    // An index outside the list is ignored.
    if (index < 0 || index >= m_images.size())
        return;
    m_images.removeAt(index);
    showImages();
}

void SupportTicketForm::setError(const QString& text)
{
    m_error->setText(text);
    // The line is hidden whenever its text is empty, so the layout leaves no gap for it.
    m_error->setVisible(!text.isEmpty());
}

void SupportTicketForm::showImages()
{
    m_attach->setText(
        tx(QStringLiteral("Lampirkan gambar (%1/3)"), QStringLiteral("Attach images (%1/3)")).arg(m_images.size()));
    // The rows are rebuilt from m_images after every change, so the index captured by each remove
    // button always matches the list it was built from.
    removeListedWidgets(m_imageLayout);
    for (int index = 0; index < m_images.size(); ++index) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("ticketImage_%1").arg(index));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(iconLabel(QStringLiteral("image"), theme::kMutedText, 20));
        auto* name = new ElidedLabel;
        name->setObjectName(QStringLiteral("ticketImageName"));
        name->setFullText(ticketImageName(m_images.at(index)));
        line->addWidget(name, 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("ticketImageRemove"));
        remove->setAutoRaise(true);
        remove->setIcon(iconNamed(QStringLiteral("close"), theme::kMutedText));
        remove->setToolTip(tx(QStringLiteral("Hapus gambar"), QStringLiteral("Remove image")));
        connect(remove, &QToolButton::clicked, this, [this, index] { removeImage(index); });
        line->addWidget(remove);
        m_imageLayout->addWidget(row);
    }
    // With no pictures the rows container is hidden, so the layout leaves no spacing for it.
    m_imageRows->setVisible(!m_images.isEmpty());
}

}  // namespace tessaly
