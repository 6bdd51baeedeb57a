/*
 * Holds the fixed tables and pure rules of the reset flow: the five levels indexed by ResetScope,
 * the server codes, the confirmation phrase and its check, the check of the server's answer, and
 * the central groups with their tick rule and plan text. The two tables are function-local
 * statics, built once on first use and returned by reference.
 */
#include "pages/settings/reset_scope.h"

#include "core/app_error.h"

#include <nlohmann/json.hpp>

namespace tessaly {

// The rows must stay in the enum's order, because resetLevel indexes this list by the enum's
// value. Only Factory has danger set.
const QList<ResetLevel>& resetLevels()
{
    static const QList<ResetLevel> levels{
        {ResetScope::Settings, QStringLiteral("settings"), QStringLiteral("tune"), QStringLiteral("Reset Pengaturan"),
         QStringLiteral("Printer, bahasa, tampilan, dan preferensi lokal.")},
        {ResetScope::TerminalData, QStringLiteral("terminalData"), QStringLiteral("cloud_sync"),
         QStringLiteral("Reset Data Terminal"),
         QStringLiteral("Hapus cache/data operasional lokal lalu unduh ulang dari cloud.")},
        {ResetScope::ReleaseDevice, QStringLiteral("releaseDevice"), QStringLiteral("phonelink_erase"),
         QStringLiteral("Lepas Perangkat"), QStringLiteral("Cabut sesi, identitas, dan seluruh data lokal.")},
        {ResetScope::Factory, QStringLiteral("factory"), QStringLiteral("warning"),
         QStringLiteral("Reset Pabrik Penuh"), QStringLiteral("Kembalikan aplikasi ke layar pengaturan awal."), true},
        {ResetScope::CentralPlan, QStringLiteral("centralPlan"), QStringLiteral("checklist"),
         QStringLiteral("Rencana Kosongkan Data Pusat"),
         QStringLiteral("Pilih data seluruh cabang untuk ditinjau sebelum reset pusat.")},
    };
    return levels;
}

const ResetLevel& resetLevel(ResetScope scope)
{
    return resetLevels()[qsizetype(scope)];
}

// CentralPlan breaks out of the switch to the throw, so asking for its code is an error rather
// than an empty string.
QString resetScopeCode(ResetScope scope)
{
    switch (scope) {
        case ResetScope::Settings:
            return QStringLiteral("SETTINGS");
        case ResetScope::TerminalData:
            return QStringLiteral("TERMINAL_DATA");
        case ResetScope::ReleaseDevice:
            return QStringLiteral("RELEASE_DEVICE");
        case ResetScope::Factory:
            return QStringLiteral("FACTORY");
        case ResetScope::CentralPlan:
            break;
    }
    throw StateError(QStringLiteral("Rencana tidak menjalankan reset"));
}

// Example: ReleaseDevice with device "d1" gives "RESET RELEASEDEVICE d1". toUpper keeps no
// underscore, unlike the server code RELEASE_DEVICE.
QString resetConfirmationPhrase(ResetScope scope, const QString& deviceId)
{
    return QStringLiteral("RESET ") + resetLevel(scope).name.toUpper() + QLatin1Char(' ') + deviceId;
}

// Only the typed side is trimmed, and case counts.
bool resetPhraseMatches(const QString& typed, const QString& phrase)
{
    return typed.trimmed() == phrase;
}

// A missing field or one of the wrong type gives false.
bool resetAnswerConfirms(const Json& answer, const QString& scopeCode)
{
    if (!answer.is_object())
        return false;
    const auto accepted = answer.find("accepted");
    const auto scope = answer.find("scope");
    const auto released = answer.find("deviceReleased");
    if (accepted == answer.end() || !accepted->is_boolean() || !accepted->get<bool>())
        return false;
    if (scope == answer.end() || !scope->is_string() || fromStdString(scope->get<std::string>()) != scopeCode)
        return false;
    if (released == answer.end() || !released->is_boolean())
        return false;
    // deviceReleased must be false for TERMINAL_DATA and true for every other code, SETTINGS
    // included. For example, {"accepted":true,"scope":"FACTORY","deviceReleased":true} confirms.
    return released->get<bool>() == (scopeCode != QLatin1String("TERMINAL_DATA"));
}

const QList<CentralDataGroup>& centralDataGroups()
{
    // Index 0 must stay the transactions group, since toggledCentralGroups treats box 0 as the one
    // the other groups depend on.
    static const QList<CentralDataGroup> groups{
        {QStringLiteral("Transaksi dan saldo operasional"),
         QStringLiteral("Penjualan, pembelian, retur, stok, kas, piutang, dan utang.")},
        {QStringLiteral("Barang"), QStringLiteral("Daftar produk dan barcode.")},
        {QStringLiteral("Pelanggan"), QStringLiteral("Daftar pelanggan.")},
        {QStringLiteral("Pemasok"), QStringLiteral("Daftar pemasok.")},
    };
    return groups;
}

// An index out of range returns the ticks unchanged. Unticking a group other than the first leaves
// the first ticked.
QList<bool> toggledCentralGroups(QList<bool> ticked, qsizetype index, bool tick)
{
    if (index < 0 || index >= ticked.size())
        return ticked;
    if (tick) {
        ticked[index] = true;
        ticked[0] = true;
    } else if (index == 0) {
        ticked.fill(false);
    } else {
        ticked[index] = false;
    }
    return ticked;
}

// Example: company "Toko A" with ["Barang"] gives three lines: the heading with the company, "•
// Barang", and the closing line. An empty list gives only the heading and the closing line.
QString centralResetPlanText(const QString& companyName, const QStringList& groups)
{
    QStringList lines{QStringLiteral("Rencana pengosongan data pusat · ") + companyName +
                      QStringLiteral(" · Seluruh cabang")};
    for (const QString& group : groups)
        lines << QStringLiteral("• ") + group;
    lines << QStringLiteral("Pertahankan profil perusahaan, akun, dan cabang.");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tessaly
