/*
 * Turns server figures and Indonesian labels into the display text of the financial page. numValue
 * reduces any JSON figure to a qint64. It checks the unsigned range, non-finite values and
 * oversized doubles before any conversion, and it parses text as an integer prefix. money formats
 * that result as rupiah. financeLabel looks up English forms in a pair table, which is copied once
 * into a hash on first use. financeLabelCount reports the size of that table.
 */
#include "pages/financial/financial_values.h"

#include "core/text_format.h"
#include "domain/json_reading.h"

#include <QHash>

#include <cmath>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The Indonesian labels of the financial page with their English forms, matched exactly.
const char* const kFinanceLabelPairs[][2] = {
    {"MDR kartu · biaya internal toko", "Card fees · internal store cost"},
    {"Konfirmasi tutup", "Confirm closing"},
    {"RINGKASAN TRANSAKSI", "TRANSACTION SUMMARY"},
    {"REKAP PEMBAYARAN", "PAYMENT SUMMARY"},
    {"DETAIL BARANG", "ITEM DETAILS"},
    {"Aturan Aktif", "Active rules"},
    {"Laporan Pajak", "Tax reports"},
    {"Neraca Saldo", "Trial balance"},
    {"Arsip Tutup Harian & Bulanan", "Daily and monthly closing archive"},
    {"Arus Kas Tunai Harian", "Daily cash drawer flow"},
    {"Tambah kas tunai", "Add cash register"},
    {"Saldo kas belum tersedia. Sambungkan ke server lalu coba lagi.",
     "Cash balances are unavailable. Connect to the server and try again."},
    {"Kas Tunai", "Cash on hand"},
    {"Lihat saldo dan catat uang tunai yang masuk atau keluar.", "View balances and record cash in or out."},
    {"Pengaturan kas", "Cash settings"},
    {"Kelola kas", "Manage register"},
    {"Kas nonaktif", "Inactive registers"},
    {"Belum ada kas tunai yang siap digunakan.", "No cash register is ready to use."},
    {"Tambah kategori kas masuk", "Add cash-in reason"},
    {"Tambah kategori kas keluar", "Add cash-out reason"},
    {"Terbuka", "Open"},
    {"Tertutup", "Closed"},
    {"Nonaktif", "Inactive"},
    {"Saldo tercatat", "Recorded balance"},
    {"Hitung & tutup kas", "Count and close"},
    {"Edit nama kas", "Rename register"},
    {"Aktifkan kembali", "Reactivate"},
    {"Nonaktifkan", "Deactivate"},
    {"Kas masuk", "Cash in"},
    {"Kas keluar", "Cash out"},
    {"Tutup & rekonsiliasi", "Close and reconcile"},
    {"Buka kas", "Open drawer"},
    {"Setoran modal pemilik", "Owner capital deposit"},
    {"Tarik dana dari bank", "Withdraw from bank"},
    {"Pendapatan lain", "Other income"},
    {"Setor dana ke bank", "Deposit to bank"},
    {"Biaya baru yang belum dicatat", "Unrecorded expense"},
    {"Prive pemilik", "Owner withdrawal"},
    {"Pilih bukti dari komputer", "Select proof from computer"},
    {"Kas tunai", "Cash"},
    {"Bank / transfer", "Bank / transfer"},
    {"Kartu", "Card"},
    {"Simpan", "Save"},
    {"Batal", "Cancel"},
    {"Setujui", "Approve"},
    {"Tolak", "Reject"},
    {"Tutup", "Close"},
    {"Coba lagi", "Try again"},
    {"Ajukan Anggaran", "Request budget"},
    {"Aturan Pajak", "Tax rules"},
    {"Semua cabang", "All branches"},
    {"Harga sudah termasuk pajak", "Price includes tax"},
    {"Buat Jurnal", "Create journal"},
    {"Periksa Akun Standar", "Check standard accounts"},
    {"Kunci Bulan", "Lock month"},
    {"Tutup Tahun", "Close year"},
    {"Kunci periode?", "Lock period?"},
    {"Kunci", "Lock"},
    {"Periksa tutup tahun", "Review year closing"},
    {"Periksa", "Review"},
    {"Tahun belum siap ditutup", "Year is not ready to close"},
    {"Lanjut verifikasi", "Continue verification"},
    {"Periode laporan", "Report period"},
    {"Pilih tanggal", "Select dates"},
    {"Ekspor Arsip Excel/PDF", "Export Excel/PDF archive"},
    {"Dokumen tersimpan di perangkat", "Document saved on device"},
    {"Cetak", "Print"},
    {"Proses Tutup Buku", "Close books"},
    {"Hitung kas fisik", "Count cash"},
    {"Simpan & Tutup", "Save and close"},
    {"Ringkasan", "Overview"},
    {"Kas", "Cash"},
    {"Biaya", "Expenses"},
    {"Piutang", "Receivables"},
    {"Utang", "Payables"},
    {"Buku Besar", "General Ledger"},
    {"MDR Kartu", "Card Fees"},
    {"Pajak", "Tax"},
    {"Anggaran", "Budget"},
    {"Kontrol", "Controls"},
    {"Tutup Buku", "Closing"},
    {"Kas & Tagihan", "Cash & Bills"},
    {"Akuntansi", "Accounting"},
    {"Penjualan", "Sales"},
    {"Retur Penjualan", "Sales Returns"},
    {"Pembelian", "Purchases"},
    {"Rekap Piutang per Pelanggan", "Receivables by Customer"},
    {"Rekap Utang per Pemasok", "Payables by Supplier"},
    {"Rincian Piutang", "Receivables Detail"},
    {"Rincian Utang", "Payables Detail"},
    {"Rekap Piutang", "Receivables Summary"},
    {"Rekap Utang", "Payables Summary"},
    {"Pelunasan Piutang", "Receivable Payments"},
    {"Pelunasan Utang", "Payable Payments"},
    {"Mutasi Kas Tunai", "Cash Drawer Movements"},
    {"Laba Rugi", "Profit and Loss"},
    {"Arus Kas · Kas & Bank", "Cash Flow"},
    {"Tutup Harian", "Daily Closing"},
    {"Tutup Bulanan", "Monthly Closing"},
    {"Rekap Tutup Tahun", "Yearly Closing Summary"},
    {"Piutang Pelanggan", "Customer Receivables"},
    {"Utang Pemasok", "Supplier Payables"},
    {"Rekap saldo per pelanggan dan rincian setiap tagihan.", "Balances by customer and invoice details."},
    {"Rekap saldo per pemasok dan rincian setiap tagihan.", "Balances by supplier and bill details."},
    {"Ekspor rekap", "Export summary"},
    {"Tagihan baru", "New bill"},
    {"Total tagihan", "Total billed"},
    {"Sudah dibayar", "Paid"},
    {"Sisa saldo", "Outstanding"},
    {"Jumlah pihak", "Parties"},
    {"Penjualan & pembelian", "Sales & purchases"},
    {"Piutang & utang", "Receivables & payables"},
    {"Kas & akuntansi", "Cash & accounting"},
    {"Tutup buku", "Closing"},
    {"Pilih bagian Keuangan", "Choose Finance section"},
    {"Cetak Struk Laporan", "Print Report Receipt"},
    {"Ekspor Laporan", "Export Report"},
    {"Rekap Pembayaran", "Payment Summary"},
    {"Produk Terlaris", "Best-selling Products"},
    {"Produk Lambat Terjual", "Slow-moving Products"},
    {"Peringatan Operasional", "Operational Alerts"},
    {"Tutup Buku Terakhir", "Recent Closings"},
};

// The static local is built on the first call, and C++ makes that initialisation happen exactly
// once even with concurrent callers. Keys must match exactly, including case and punctuation, so
// "Tutup" and "Tutup Buku" are separate entries.
const QHash<QString, QString>& financeLabelMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> labels;
        for (const auto& pair : kFinanceLabelPairs)
            labels.insert(QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]));
        return labels;
    }();
    return map;
}

// The whole numbers a double rounds to that still fit a qint64 (2^63 itself does not).
constexpr double kWholeNumberLimit = 9'223'372'036'854'774'784.0;

}  // namespace

QString financeDay(const QDateTime& dateTime)
{
    // Takes the date part in the date-time's own time spec. The ISO format gives yyyy-MM-dd.
    return dateTime.date().toString(Qt::ISODate);
}

qint64 numValue(const Json& value)
{
    // Integer JSON is handled first, so exact 64-bit values never pass through a double.
    if (value.is_number_integer()) {
        // An unsigned value above the qint64 maximum gives 0 instead of wrapping to a negative
        // number. For example, 2^63 gives 0.
        if (value.is_number_unsigned())
            return value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()) ? qint64(value.get<quint64>())
                                                                                       : 0;
        return value.get<qint64>();
    }
    if (value.is_number()) {
        const double number = value.get<double>();
        // Checking before rounding means NaN, infinities and magnitudes beyond the limit never
        // reach the integer conversion. Within range, 2.5 gives 3 and -2.5 gives -3.
        if (!std::isfinite(number) || std::fabs(number) > kWholeNumberLimit)
            return 0;
        return roundHalfAwayFromZero(number);
    }
    // Text and any other non-number values go through jsonText. Null becomes the text "null",
    // which fails to parse and yields 0.
    QString text = value.is_null() ? QStringLiteral("null") : jsonText(value);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // Cutting at the first dot drops any fractional part, for example "12.75" becomes "12", which
    // gives 12.
    if (dot >= 0)
        text.truncate(dot);
    bool read = false;
    const qint64 number = text.toLongLong(&read, 10);
    // toLongLong reports failure both for non-numeric text and for values that overflow a qint64.
    // read turns either case into 0, for example "abc" gives 0.
    return read ? number : 0;
}

QString money(const Json& value)
{
    return formatRupiah(numValue(value));
}

QString financeLabel(const QString& text, const QString& languageCode)
{
    // Any code other than exactly "en", for example "EN" or "en-US", returns the Indonesian text
    // unchanged.
    if (languageCode != QLatin1String("en"))
        return text;
    // A text the map does not know falls back to itself, so callers can pass any string.
    return financeLabelMap().value(text, text);
}

qsizetype financeLabelCount()
{
    // std::size on the two-column array counts pairs, not individual strings.
    return qsizetype(std::size(kFinanceLabelPairs));
}

}  // namespace tessaly
