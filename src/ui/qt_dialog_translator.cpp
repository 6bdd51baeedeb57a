/*
 * Gives Qt's built-in dialogs Indonesian texts from a fixed table keyed by translation context and
 * source text, and installs that table next to Qt's own qtbase catalogue. The table is built into
 * a hash on the first lookup. translate returns the stored text for an exact match, or a null
 * string otherwise, so Qt moves on to the next translator or shows the source text.
 * installQtTranslations keeps one instance of each translator for the whole run. It removes both
 * on every call, then reinstalls them in an order that lets the platform's catalogue answer first
 * wherever it loads.
 */
#include "ui/qt_dialog_translator.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>

namespace tessaly {

namespace {

using Key = std::pair<QString, QString>;

// Returns the one shared table. The function-local static is built on the first call, with
// thread-safe initialisation guaranteed by C++, and lives until the program ends, so translate
// never rebuilds it.
const QHash<Key, QString>& indonesian()
{
    // An immediately invoked lambda fills the hash, so the static can stay const and nothing after
    // its construction can change the texts.
    static const QHash<Key, QString> texts = [] {
        // Rows are context, English source and Indonesian text. The context is the class name Qt
        // passes to translate. The source must match Qt's string exactly, including ampersand
        // mnemonics, trailing spaces as in "Show " and embedded newlines; a row that differs by
        // one character never matches. The same source under two contexts, such as "Open" under
        // QPlatformTheme and QFileDialog, forms two separate keys. Rows whose text equals the
        // source, such as "OK", still count as hits and stop the lookup here.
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
            {"QFileDialog", "Go back", "Kembali"},
            {"QFileDialog", "Forward", "Maju"},
            {"QFileDialog", "Go forward", "Maju"},
            {"QFileDialog", "Parent Directory", "Folder Induk"},
            {"QFileDialog", "Go to the parent directory", "Ke folder induk"},
            {"QFileDialog", "Create New Folder", "Buat Folder Baru"},
            {"QFileDialog", "Create a New Folder", "Buat folder baru"},
            {"QFileDialog", "List View", "Tampilan Daftar"},
            {"QFileDialog", "Detail View", "Tampilan Rinci"},
            {"QFileDialog", "Change to list view mode", "Tampilkan sebagai daftar"},
            {"QFileDialog", "Change to detail view mode", "Tampilkan rincian"},
            {"QFileDialog", "Sidebar", "Bilah samping"},
            {"QFileDialog", "List of places and bookmarks", "Daftar tempat dan penanda"},
            {"QFileDialog", "Files", "File"},
            {"QFileDialog", "Directories", "Folder"},
            {"QFileDialog", "Show ", "Tampilkan "},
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
            {"QFileSystemModel", "Computer", "Komputer"},
            {"QAbstractFileIconProvider", "Drive", "Diska"},
            {"QAbstractFileIconProvider", "Folder", "Folder"},
            {"QTabBar", "Scroll Left", "Geser ke kiri"},
            {"QTabBar", "Scroll Right", "Geser ke kanan"},
            {"QPrintDialog", "Print", "Cetak"},
            {"QPrintDialog", "&Print", "&Cetak"},
            {"QPrintDialog", "Print to File (PDF)", "Cetak ke File (PDF)"},
            {"QPrintDialog", "Local file", "File lokal"},
            {"QPrintDialog", "Write PDF file", "Tulis file PDF"},
            {"QPrintDialog", "Print all", "Cetak semua"},
            {"QPrintDialog", "Print current page", "Cetak halaman ini"},
            {"QPrintDialog", "Print selection", "Cetak pilihan"},
            {"QPrintDialog", "Print range", "Rentang cetak"},
            {"QPrintDialog", "&Options >>", "&Opsi >>"},
            {"QPrintDialog", "&Options <<", "&Opsi <<"},
            {"QPrintDialog", "All Pages", "Semua Halaman"},
            {"QPrintDialog", "Odd Pages", "Halaman Ganjil"},
            {"QPrintDialog", "Even Pages", "Halaman Genap"},
            {"QPrintDialog", "Print To File ...", "Cetak ke File ..."},
            {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.",
             "%1 adalah folder.\nPilih nama file lain."},
            {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", "%1 sudah ada.\nTimpa file itu?"},
            {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.",
             "File %1 tidak dapat ditulis.\nPilih nama file lain."},
            {"QPrintDialog", "Left to Right, Top to Bottom", "Kiri ke kanan, atas ke bawah"},
            {"QPrintDialog", "Left to Right, Bottom to Top", "Kiri ke kanan, bawah ke atas"},
            {"QPrintDialog", "Right to Left, Bottom to Top", "Kanan ke kiri, bawah ke atas"},
            {"QPrintDialog", "Right to Left, Top to Bottom", "Kanan ke kiri, atas ke bawah"},
            {"QPrintDialog", "Bottom to Top, Left to Right", "Bawah ke atas, kiri ke kanan"},
            {"QPrintDialog", "Bottom to Top, Right to Left", "Bawah ke atas, kanan ke kiri"},
            {"QPrintDialog", "Top to Bottom, Left to Right", "Atas ke bawah, kiri ke kanan"},
            {"QPrintDialog", "Top to Bottom, Right to Left", "Atas ke bawah, kanan ke kiri"},
            {"QPrintDialog", "1 (1x1)", "1 (1x1)"},
            {"QPrintDialog", "2 (2x1)", "2 (2x1)"},
            {"QPrintDialog", "4 (2x2)", "4 (2x2)"},
            {"QPrintDialog", "6 (2x3)", "6 (2x3)"},
            {"QPrintDialog", "9 (3x3)", "9 (3x3)"},
            {"QPrintDialog", "16 (4x4)", "16 (4x4)"},
            {"QPrintWidget", "Printer", "Printer"},
            {"QPrintWidget", "&Name:", "&Nama:"},
            {"QPrintWidget", "P&roperties", "P&roperti"},
            {"QPrintWidget", "Location:", "Lokasi:"},
            {"QPrintWidget", "Preview", "Pratinjau"},
            {"QPrintWidget", "Type:", "Jenis:"},
            {"QPrintWidget", "Output &file:", "&File keluaran:"},
            {"QPrintPropertiesDialog", "Printer Properties", "Properti Printer"},
            {"QPrintPropertiesWidget", "Page", "Halaman"},
            {"QPrintPropertiesWidget", "Advanced", "Lanjutan"},
            {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
             "Beberapa pilihan saling bertentangan. Perbaiki dulu."},
            {"QPrintPropertiesDialog", "Job Options", "Opsi Tugas"},
            {"QCupsJobWidget", "Job", "Tugas"},
            {"QCupsJobWidget", "Job Control", "Kendali Tugas"},
            {"QCupsJobWidget", "Scheduled printing:", "Jadwal cetak:"},
            {"QCupsJobWidget", "Print Immediately", "Cetak Sekarang"},
            {"QCupsJobWidget", "Hold Indefinitely", "Tahan Tanpa Batas"},
            {"QCupsJobWidget", "Day (06:00 to 17:59)", "Siang (06:00 sampai 17:59)"},
            {"QCupsJobWidget", "Night (18:00 to 05:59)", "Malam (18:00 sampai 05:59)"},
            {"QCupsJobWidget", "Second Shift (16:00 to 23:59)", "Shift Kedua (16:00 sampai 23:59)"},
            {"QCupsJobWidget", "Third Shift (00:00 to 07:59)", "Shift Ketiga (00:00 sampai 07:59)"},
            {"QCupsJobWidget", "Weekend (Saturday to Sunday)", "Akhir Pekan (Sabtu sampai Minggu)"},
            {"QCupsJobWidget", "Specific Time", "Waktu Tertentu"},
            {"QCupsJobWidget", "Billing information:", "Informasi tagihan:"},
            {"QCupsJobWidget", "Job priority:", "Prioritas tugas:"},
            {"QCupsJobWidget", "Banner Pages", "Halaman Sampul"},
            {"QCupsJobWidget", "Start:", "Awal:"},
            {"QCupsJobWidget", "End:", "Akhir:"},
            {"QCupsJobWidget", "None", "Tidak ada"},
            {"QCupsJobWidget", "Standard", "Standar"},
            {"QCupsJobWidget", "Unclassified", "Tidak berklasifikasi"},
            {"QCupsJobWidget", "Confidential", "Konfidensial"},
            {"QCupsJobWidget", "Classified", "Berklasifikasi"},
            {"QCupsJobWidget", "Secret", "Rahasia"},
            {"QCupsJobWidget", "Top Secret", "Sangat rahasia"},
            {"QPageSetupWidget", "Custom", "Khusus"},
            {"QPageSetupWidget", "mm", "mm"},
            {"QPageSetupWidget", "Paper", "Kertas"},
            {"QPageSetupWidget", "Page size:", "Ukuran kertas:"},
            {"QPageSetupWidget", "Width:", "Lebar:"},
            {"QPageSetupWidget", "Height:", "Tinggi:"},
            {"QPageSetupWidget", "Paper source:", "Sumber kertas:"},
            {"QPageSetupWidget", "Orientation", "Orientasi"},
            {"QPageSetupWidget", "Portrait", "Tegak"},
            {"QPageSetupWidget", "Landscape", "Mendatar"},
            {"QPageSetupWidget", "Reverse landscape", "Mendatar terbalik"},
            {"QPageSetupWidget", "Reverse portrait", "Tegak terbalik"},
            {"QPageSetupWidget", "Margins", "Margin"},
            {"QPageSetupWidget", "top margin", "margin atas"},
            {"QPageSetupWidget", "left margin", "margin kiri"},
            {"QPageSetupWidget", "right margin", "margin kanan"},
            {"QPageSetupWidget", "bottom margin", "margin bawah"},
            {"QPageSetupWidget", "Page Layout", "Tata Letak Halaman"},
            {"QPageSetupWidget", "Page order:", "Urutan halaman:"},
            {"QPageSetupWidget", "Pages per sheet:", "Halaman per lembar:"},
            {"QPageSetupWidget", "Millimeters (mm)", "Milimeter (mm)"},
            {"QPageSetupWidget", "Inches (in)", "Inci (in)"},
            {"QPageSetupWidget", "Points (pt)", "Poin (pt)"},
            {"QPageSetupWidget", "Pica (P̸)", "Pica (P̸)"},
            {"QPageSetupWidget", "Didot (DD)", "Didot (DD)"},
            {"QPageSetupWidget", "Cicero (CC)", "Cicero (CC)"},
            {"QPrintSettingsOutput", "Copies", "Salinan"},
            {"QPrintSettingsOutput", "Copies:", "Jumlah salinan:"},
            {"QPrintSettingsOutput", "Print range", "Rentang cetak"},
            {"QPrintSettingsOutput", "Print all", "Cetak semua"},
            {"QPrintSettingsOutput", "Pages from", "Halaman dari"},
            {"QPrintSettingsOutput", "Pages", "Halaman"},
            {"QPrintSettingsOutput",
             "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
             "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
             "Tulis halaman atau rentang halaman, dipisah koma. Rentang ditulis sebagai dua angka dengan tanda hubung. "
             "Contoh: 3,5-7,9 mencetak halaman 3, 5, 6, 7 dan 9."},
            {"QPrintSettingsOutput", "Page Set:", "Set halaman:"},
            {"QPrintSettingsOutput", "Output Settings", "Pengaturan Keluaran"},
            {"QPrintSettingsOutput", "to", "sampai"},
            {"QPrintSettingsOutput", "Current Page", "Halaman ini"},
            {"QPrintSettingsOutput", "Selection", "Pilihan"},
            {"QPrintSettingsOutput", "Collate", "Susun"},
            {"QPrintSettingsOutput", "Reverse", "Urutan terbalik"},
            {"QPrintSettingsOutput", "Options", "Pilihan"},
            {"QPrintSettingsOutput", "Color Mode", "Mode Warna"},
            {"QPrintSettingsOutput", "Color", "Berwarna"},
            {"QPrintSettingsOutput", "Grayscale", "Skala abu-abu"},
            {"QPrintSettingsOutput", "Double Sided Printing", "Cetak Dua Sisi"},
            {"QPrintSettingsOutput", "Off", "Mati"},
            {"QPrintSettingsOutput", "Long side binding", "Jilid sisi panjang"},
            {"QPrintSettingsOutput", "Short side binding", "Jilid sisi pendek"},
        };
        // If two rows shared a context and a source, the later row's text would win, because
        // QHash::insert replaces the value of an existing key.
        QHash<Key, QString> result;
        // Contexts are ASCII class names, so Latin-1 suffices. Sources and translations go through
        // UTF-8 because some, such as the pica unit label, hold characters outside ASCII. These
        // conversions must match the ones in translate, or equal texts would give unequal keys and
        // never be found.
        for (const auto& [context, source, translation] : table)
            result.insert({QString::fromLatin1(context), QString::fromUtf8(source)}, QString::fromUtf8(translation));
        return result;
    }();
    return texts;
}

}  // namespace

// Overrides QTranslator's lookup. The disambiguation and the plural count are ignored, so texts
// that Qt tells apart only by these get the same row. While installed, this is asked for every
// translatable string of the application, not only dialog texts, and every miss passes through as
// a null string.
QString QtDialogTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    // Builds the key with the same conversions as the table. For example, context "QFileDialog"
    // with source "&Open" gives the pair stored by that row and returns "&Buka". A context not in
    // the table, or a source differing in any character, returns a null QString.
    return indonesian().value({QString::fromLatin1(context), QString::fromUtf8(sourceText)});
}

// Any code other than "en" installs the Indonesian set, whatever the code is, because the loader
// below asks for QLocale::Indonesian and the table holds only Indonesian.
void installQtTranslations(const QString& languageCode)
{
    // Static so both translators outlive every call. QCoreApplication keeps only pointers to
    // installed translators, and a local would leave a dangling pointer once the function
    // returned.
    static QTranslator platformTranslation;
    // One instance for the whole run. Each language change removes and reinstalls this same
    // object, so Qt's list never holds two copies of the table.
    static QtDialogTranslator ourTranslation;
    // Both are removed first so that every call starts with neither installed. Removing a
    // translator that is not installed does nothing and returns false, so the first call is fine
    // too.
    QCoreApplication::removeTranslator(&platformTranslation);
    QCoreApplication::removeTranslator(&ourTranslation);
    // English needs no translator: Qt's source texts are English, so with both removed the dialogs
    // show them as written.
    if (languageCode == QLatin1String("en"))
        return;
    // Qt asks the translator installed last first: the platform's own, where there is one, comes before ours.
    QCoreApplication::installTranslator(&ourTranslation);
    // load looks in Qt's translations folder for a qtbase catalogue, naming it from the prefix,
    // the "_" separator and the locale's UI language names, so qtbase_id.qm is one candidate. Each
    // call discards what the object held before. Only a successful load is installed, and being
    // installed last it is asked before our table. When nothing loads, our table answers alone.
    if (platformTranslation.load(QLocale(QLocale::Indonesian), QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&platformTranslation);
}

}  // namespace tessaly
