#include "ui/qt_dialog_translator.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>

namespace tessaly {

namespace {

using Key = std::pair<QString, QString>;

const QHash<Key, QString>& indonesian()
{
    static const QHash<Key, QString> texts = [] {
        const QList<std::tuple<const char*, const char*, const char*>> table{
            {"QPlatformTheme", "OK", "OK"},
            {"QPlatformTheme", "Save", "Simpan"},
            {"QPlatformTheme", "Save All", "Simpan Semua"},
            {"QPlatformTheme", "Open", "Buka"},
            {"QPlatformTheme", "&Yes", "&Ya"},
            {"QPlatformTheme", "Yes to &All", "Ya untuk &Semua"},
            {"QPlatformTheme", "&No", "&Tidak"},
            {"QPlatformTheme", "N&o to All", "T&idak untuk Semua"},
            {"QPlatformTheme", "Abort", "Batalkan"},
            {"QPlatformTheme", "Retry", "Coba Lagi"},
            {"QPlatformTheme", "Ignore", "Abaikan"},
            {"QPlatformTheme", "Close", "Tutup"},
            {"QPlatformTheme", "Cancel", "Batal"},
            {"QPlatformTheme", "Discard", "Buang"},
            {"QPlatformTheme", "Help", "Bantuan"},
            {"QPlatformTheme", "Apply", "Terapkan"},
            {"QPlatformTheme", "Reset", "Atur Ulang"},
            {"QPlatformTheme", "Restore Defaults", "Kembalikan Bawaan"},
            {"QFileDialog", "Look in:", "Lihat di:"},
            {"QFileDialog", "File &name:", "&Nama file:"},
            {"QFileDialog", "Files of type:", "Jenis file:"},
            {"QFileDialog", "Back", "Kembali"},
            {"QFileDialog", "Forward", "Maju"},
            {"QFileDialog", "Parent Directory", "Folder Induk"},
            {"QFileDialog", "Create New Folder", "Buat Folder Baru"},
            {"QFileDialog", "List View", "Tampilan Daftar"},
            {"QFileDialog", "Detail View", "Tampilan Rinci"},
            {"QFileDialog", "&Open", "&Buka"},
            {"QFileDialog", "&Save", "&Simpan"},
            {"QFileDialog", "&Choose", "&Pilih"},
            {"QFileDialog", "Open", "Buka"},
            {"QFileDialog", "Save As", "Simpan Sebagai"},
            {"QFileDialog", "Find Directory", "Pilih Folder"},
            {"QFileDialog", "Directory:", "Folder:"},
            {"QFileDialog", "All Files (*)", "Semua File (*)"},
            {"QFileDialog", "New Folder", "Folder Baru"},
            {"QFileDialog", "&New Folder", "Folder &Baru"},
            {"QFileDialog", "&Rename", "&Ganti Nama"},
            {"QFileDialog", "&Delete", "&Hapus"},
            {"QFileDialog", "Show &hidden files", "Tampilkan file &tersembunyi"},
            {"QFileDialog", "Recent Places", "Tempat Terakhir"},
            {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 sudah ada.\nGanti dengan yang baru?"},
            {"QFileSystemModel", "Name", "Nama"},
            {"QFileSystemModel", "Size", "Ukuran"},
            {"QFileSystemModel", "Type", "Jenis"},
            {"QFileSystemModel", "Date Modified", "Tanggal Diubah"},
            {"QFileSystemModel", "My Computer", "Komputer Saya"},
            {"QPrintDialog", "Print", "Cetak"},
            {"QPrintDialog", "&Print", "&Cetak"},
            {"QPrintDialog", "Print to File (PDF)", "Cetak ke File (PDF)"},
            {"QPrintDialog", "Local file", "File lokal"},
            {"QPrintDialog", "Write PDF file", "Tulis file PDF"},
            {"QPrintDialog", "Print all", "Cetak semua"},
            {"QPrintDialog", "Print current page", "Cetak halaman ini"},
            {"QPrintDialog", "Print selection", "Cetak pilihan"},
            {"QPrintDialog", "Print range", "Rentang cetak"},
            {"QPrintWidget", "Printer", "Printer"},
            {"QPrintWidget", "&Name:", "&Nama:"},
            {"QPrintWidget", "P&roperties", "P&roperti"},
            {"QPrintWidget", "Location:", "Lokasi:"},
            {"QPrintWidget", "Preview", "Pratinjau"},
            {"QPrintWidget", "Type:", "Jenis:"},
            {"QPrintWidget", "Output &file:", "&File keluaran:"},
            {"QPrintSettingsOutput", "Copies", "Salinan"},
            {"QPrintSettingsOutput", "Copies:", "Jumlah salinan:"},
            {"QPrintSettingsOutput", "Print range", "Rentang cetak"},
            {"QPrintSettingsOutput", "Print all", "Cetak semua"},
            {"QPrintSettingsOutput", "Pages from", "Halaman dari"},
            {"QPrintSettingsOutput", "to", "sampai"},
            {"QPrintSettingsOutput", "Current Page", "Halaman ini"},
            {"QPrintSettingsOutput", "Selection", "Pilihan"},
            {"QPrintSettingsOutput", "Collate", "Susun"},
            {"QPrintSettingsOutput", "Reverse", "Urutan terbalik"},
            {"QPrintSettingsOutput", "Options", "Pilihan"},
            {"QPrintSettingsOutput", "Color Mode", "Mode Warna"},
            {"QPrintSettingsOutput", "Color", "Berwarna"},
            {"QPrintSettingsOutput", "Grayscale", "Skala abu-abu"},
            {"QPrintSettingsOutput", "Duplex Printing", "Cetak Dua Sisi"},
            {"QPrintSettingsOutput", "None", "Tidak ada"},
            {"QPrintSettingsOutput", "Long side", "Sisi panjang"},
            {"QPrintSettingsOutput", "Short side", "Sisi pendek"},
        };
        QHash<Key, QString> result;
        for (const auto& [context, source, translation] : table)
            result.insert({QString::fromLatin1(context), QString::fromLatin1(source)}, QString::fromUtf8(translation));
        return result;
    }();
    return texts;
}

}  // namespace

QString QtDialogTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    return indonesian().value({QString::fromLatin1(context), QString::fromUtf8(sourceText)});
}

void installQtTranslations(const QString& languageCode)
{
    static QTranslator platformTranslation;
    static QtDialogTranslator ourTranslation;
    QCoreApplication::removeTranslator(&platformTranslation);
    QCoreApplication::removeTranslator(&ourTranslation);
    if (languageCode == QLatin1String("en"))
        return;
    // Qt asks the translator installed last first: the platform's own, where there is one, comes before ours.
    QCoreApplication::installTranslator(&ourTranslation);
    if (platformTranslation.load(QLocale(QLocale::Indonesian), QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&platformTranslation);
}

}  // namespace tessaly
