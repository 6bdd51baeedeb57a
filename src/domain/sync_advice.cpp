/*
 * Maps the raw text of a failed exchange with the central server to a fixed Indonesian advice by
 * looking for known lower-case fragments in table order. It also recognises failures that need a
 * new sign-in. The fragment table is built once on first use and shared by all calls. The first
 * fragment found wins, so the order of entries decides overlaps. An entry with an empty advice
 * keeps the failure's own text.
 */
#include "domain/sync_advice.h"

#include <array>
#include <utility>

namespace tessaly {

namespace {

const QString sessionInvalid =
    QStringLiteral("Sesi server tidak valid. Masuk kembali agar sinkronisasi dapat dilanjutkan.");
const QString itemsDiffer = QStringLiteral(
    "Rincian barang di server belum sesuai dengan perangkat ini. Transaksi tetap dalam antrean; hubungi dukungan "
    "untuk pemeriksaan.");
const QString alreadyReceived = QStringLiteral(
    "Data yang sama sudah pernah diterima atau sedang diproses server. Periksa detail sebelum mencoba kembali.");
const QString totalsOutdated = QStringLiteral(
    "Perhitungan transaksi lama perlu diperbarui. Aplikasi akan menghitung ulang dari rincian barang saat Coba "
    "Lagi.");
const QString connectionLost = QStringLiteral("Koneksi ke server terputus. Periksa internet lalu coba kembali.");

// Fragment (lower case) → advice, first match wins; an empty advice keeps the failure's own text.
const std::array<std::pair<QLatin1StringView, QString>, 19>& adviceTable()
{
    // Specific server messages come before the bare HTTP codes that can appear in the same text;
    // e.g. a text with both "http 422" and "total transaksi tidak cocok" gets totalsOutdated. The
    // connection words come last.
    static const std::array<std::pair<QLatin1StringView, QString>, 19> table{{
        {QLatin1StringView("invalid tenant authentication"), sessionInvalid},
        {QLatin1StringView("http 401"), sessionInvalid},
        {QLatin1StringView("nilai po melebihi batas"),
         QStringLiteral("Nilai PO melampaui batas persetujuan penandatangan. Periksa nilai dan batas pada draf PO.")},
        {QLatin1StringView("foto telah berubah"), QString()},
        {QLatin1StringView("foto customer"), QString()},
        {QLatin1StringView("foto supplier"), QString()},
        {QLatin1StringView("foto user"), QString()},
        {QLatin1StringView("rincian barang transaksi pusat berbeda"), itemsDiffer},
        {QLatin1StringView("rincian barang transaksi pusat belum lengkap"), itemsDiffer},
        {QLatin1StringView("idempotency-key"), alreadyReceived},
        {QLatin1StringView("http 409"), alreadyReceived},
        {QLatin1StringView("pembayaran kurang dari total akhir"),
         QStringLiteral("Nominal pembayaran transaksi lama belum sesuai. Aplikasi akan menghitung ulang saat Coba "
                        "Lagi.")},
        {QLatin1StringView("total transaksi tidak cocok"), totalsOutdated},
        {QLatin1StringView("total akhir transaksi tidak valid"), totalsOutdated},
        {QLatin1StringView("http 422"),
         QStringLiteral("Server menemukan data transaksi yang perlu diperbaiki. Buka penyebab lalu coba kirim "
                        "kembali.")},
        {QLatin1StringView("http 400"),
         QStringLiteral("Data belum dapat diterima server. Periksa kelengkapan data pada detail antrean.")},
        {QLatin1StringView("socket"), connectionLost},
        {QLatin1StringView("timeout"), connectionLost},
        {QLatin1StringView("network"), connectionLost},
    }};
    return table;
}

}  // namespace

QString friendlySyncError(const QString& failure)
{
    QString text = failure;
    const qsizetype prefix = text.indexOf(QLatin1StringView("Bad state: "));
    // Only the first occurrence is removed; 11 is the length of "Bad state: ".
    if (prefix >= 0)
        text.remove(prefix, 11);
    // Matching uses a lower-case copy, so fragments must be written in lower case, while the
    // returned text keeps its case.
    const QString lower = text.toLower();
    for (const auto& [fragment, advice] : adviceTable()) {
        // An empty advice returns the text without the prefix rather than a fixed sentence.
        if (lower.contains(fragment))
            return advice.isEmpty() ? text : advice;
    }
    // A failure that matches no fragment comes back as its own text.
    return text.isEmpty() ? QStringLiteral("Terjadi kendala sinkronisasi.") : text;
}

bool isCloudSessionFailure(const QString& failure)
{
    const QString lower = failure.toLower();
    // Besides "http 401", this matches "sesi server tidak valid", the advice friendlySyncError
    // gives for a rejected session, so a failure text that has already been turned into that
    // advice still counts.
    return lower.contains(QLatin1StringView("sesi cloud tidak dapat dipulihkan")) ||
           lower.contains(QLatin1StringView("sesi cloud berakhir")) ||
           lower.contains(QLatin1StringView("sesi server tidak valid")) ||
           lower.contains(QLatin1StringView("http 401"));
}

}  // namespace tessaly
