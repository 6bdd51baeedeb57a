#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tessaly {

class CountedTextArea;

// The largest picture a ticket takes: 3 MiB.
inline constexpr qint64 kMaxTicketImageBytes = 3'145'728;
inline constexpr int kMaxTicketImages = 3;

// What the ticket form holds when the user sends it; subject and description trimmed.
struct SupportTicketInput {
    QString category;
    QString subject;
    QString description;
    QString priority;
    QStringList images;
};

// The ticket form: category, subject (200 characters), description (4000), priority, up to three pictures of at
// most 3 MiB each with a line per picture and its remove button, the error text and the two notes. It validates
// nothing; takeImages() applies the picture rules to a choice of files.
class SupportTicketForm final : public QWidget {
public:
    explicit SupportTicketForm(QWidget* parent = nullptr);

    SupportTicketInput input() const;
    const QStringList& images() const { return m_images; }
    QString errorText() const;
    QPushButton* attachButton() const { return m_attach; }

    // Appends the chosen files in order while fewer than three are attached, each of at most 3 MiB, and shows how
    // many were skipped (or clears the error when none was). A file whose size cannot be read stops there with
    // "Gambar tidak dapat dibaca: " and its name.
    void takeImages(const QStringList& chosen);
    void removeImage(int index);

private:
    QComboBox* m_category;
    QLineEdit* m_subject;
    QLabel* m_subjectCounter;
    CountedTextArea* m_description;
    QComboBox* m_priority;
    QPushButton* m_attach;
    QWidget* m_imageRows;
    QVBoxLayout* m_imageLayout;
    QLabel* m_error;
    QStringList m_images;

    void setError(const QString& text);
    void showImages();
};

// The part of the path after its last slash or backslash.
QString ticketImageName(const QString& path);

}  // namespace tessaly
