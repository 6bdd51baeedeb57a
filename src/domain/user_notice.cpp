/*
 * Turns a raw failure message into a short notice in Indonesian or English. userNotice first
 * strips "bad state:" and "exception:" prefixes, then tries transportNotice, which recognises a
 * bracketed transport marker at the end and keeps only the context before the sentence. Otherwise
 * it looks for an "HTTP nnn" code and asks statusAdvice, which for 422 reads the JSON body through
 * validationNotice. A message with neither keeps its own text after stripping and trimming. All
 * the regular expressions are static, compiled once and shared by every call.
 */
#include "domain/user_notice.h"

#include "core/app_error.h"
#include "core/json.h"
#include "domain/json_reading.h"

#include <QRegularExpression>

#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

QString choose(bool english, const char* indonesian, const char* englishText)
{
    return QString::fromUtf8(english ? englishText : indonesian);
}

QString genericValidationNotice(bool english)
{
    return choose(english, "Data belum memenuhi syarat untuk tindakan ini. Periksa kembali aturannya.",
                  "The data does not meet the requirements for this action.");
}

// The notice for a 422 answer, read from the response body that follows the status code in the message.
QString validationNotice(const QString& rest, bool english)
{
    // Drops a leading ")" and colon left over after the status code, e.g. `): {"error":"..."}`
    // becomes the bare JSON body.
    static const QRegularExpression closingParenthesis(QStringLiteral(R"(^\s*\):\s*)"));
    const QString body = QString(rest).remove(closingParenthesis);
    // A body longer than 2048 characters is not parsed and gets the generic notice.
    if (body.size() > 2048)
        return genericValidationNotice(english);

    Json decoded;
    try {
        decoded = parseJson(body);
    } catch (const FormatError&) {
        return genericValidationNotice(english);
    }
    const Json& error = jsonMember(decoded, "error");
    if (!error.is_string())
        return genericValidationNotice(english);

    const QString text = jsonText(error);
    // Any text with this opening, whichever promotion it names, gets a fixed notice in either
    // language.
    if (text.startsWith(QLatin1String("Promosi bertabrakan dengan ")))
        return choose(english,
                      "Promo bertabrakan dengan promo aktif. Ubah periode atau cakupan, atau nonaktifkan promo yang "
                      "bertabrakan.",
                      "This promotion overlaps an active promotion. Change its dates or scope, or deactivate the "
                      "overlapping promotion.");
    static const QStringList knownTexts{QStringLiteral("Promosi tidak ditemukan"),
                                        QStringLiteral("Produk promosi tidak aktif atau tidak ditemukan"),
                                        QStringLiteral("Pilih satu produk untuk promosi")};
    // The known server texts are Indonesian, so they are shown as they are, with a period, only in
    // Indonesian; English gets the generic notice.
    if (!english && knownTexts.contains(text))
        return text + QLatin1Char('.');
    return genericValidationNotice(english);
}

QString statusAdvice(int code, const QString& rest, bool english)
{
    // Any code not listed here, a 5xx among them, gets the service-unavailable text.
    switch (code) {
        case 400:
            return choose(english, "Permintaan belum dapat diproses. Periksa pilihan, lalu coba lagi.",
                          "The request could not be processed. Check your selection and try again.");
        case 401:
            return choose(english, "Sesi telah berakhir. Masuk kembali saat terhubung ke internet.",
                          "Your session has expired. Sign in again while connected to the internet.");
        case 403:
            return choose(english, "Tindakan ini memerlukan pengguna dengan hak akses yang sesuai.",
                          "This action requires a user with the appropriate access.");
        case 404:
            return choose(english, "Data yang diminta belum tersedia. Muat ulang lalu coba lagi.",
                          "The requested data is unavailable. Refresh and try again.");
        case 409:
            return choose(english, "Data telah berubah. Muat ulang sebelum mencoba lagi.",
                          "The data has changed. Refresh it before trying again.");
        case 422:
            return validationNotice(rest, english);
        case 429:
            return choose(english, "Layanan sedang sibuk. Coba lagi beberapa saat.",
                          "The service is busy. Please try again shortly.");
        default:
            return choose(english, "Layanan sementara tidak tersedia. Coba lagi beberapa saat.",
                          "The service is temporarily unavailable. Please try again shortly.");
    }
}

// The advice for a failure of the connection itself, told by the technical marker that the transport puts in
// brackets after its sentence; nothing for any other failure.
std::optional<QString> transportAdvice(const QString& marker, bool english)
{
    if (marker.startsWith(QLatin1String("connection error")))
        return choose(english, "Server tidak dapat dihubungi. Periksa koneksi internet, lalu coba lagi.",
                      "The server cannot be reached. Check the internet connection and try again.");
    if (marker == QLatin1String("timeout"))
        return choose(english, "Server belum menjawab. Periksa koneksi internet, lalu coba lagi.",
                      "The server did not answer. Check the internet connection and try again.");
    if (marker == QLatin1String("request cancelled"))
        return choose(english, "Permintaan ke server dibatalkan.", "The request to the server was cancelled.");
    return std::nullopt;
}

// A transport failure keeps the context before its sentence ("Pembaruan Windows gagal: ") and loses the
// technical detail (host names, library wording), which the log keeps.
std::optional<QString> transportNotice(const QString& message, bool english)
{
    // Matches only at the end of the message; everything after "connection error" inside the
    // brackets belongs to the marker.
    static const QRegularExpression marker(
        QStringLiteral(R"(\s*\((connection error.*|timeout|request cancelled)\)\s*$)"));
    const QRegularExpressionMatch found = marker.match(message);
    if (!found.hasMatch())
        return std::nullopt;
    const std::optional<QString> advice = transportAdvice(found.captured(1), english);
    if (!advice)
        return std::nullopt;
    // The context ends at the last ": " before the bracket; e.g. "Unduhan gagal: host unreachable
    // (timeout)" gives "Unduhan gagal: " plus the timeout advice, and a message with no ": " gives
    // the advice alone.
    const qsizetype contextEnd = message.lastIndexOf(QLatin1String(": "), found.capturedStart());
    return (contextEnd < 0 ? QString() : message.left(contextEnd + 2)) + *advice;
}

}  // namespace

QString userNotice(const QString& failure, bool english)
{
    // Every occurrence after a word boundary is removed, in any letter case, and not only at the
    // start.
    static const QRegularExpression errorPrefix(QStringLiteral(R"(\b(?:bad state|exception):\s*)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression httpStatus(QStringLiteral(R"(\bHTTP\s+(\d{3})\b)"),
                                               QRegularExpression::CaseInsensitiveOption);

    const QString message = QString(failure).remove(errorPrefix).trimmed();
    if (const std::optional<QString> transport = transportNotice(message, english))
        return *transport;
    // Only the first "HTTP nnn" counts, and the text after it is what statusAdvice reads as the
    // response body.
    const QRegularExpressionMatch status = httpStatus.match(message);
    // Without a status code, the stripped message itself is shown.
    if (!status.hasMatch())
        return message;
    const QString advice = statusAdvice(status.captured(1).toInt(), message.mid(status.capturedEnd()), english);

    const qsizetype colon = message.indexOf(QLatin1Char(':'));
    // A colon within the first 60 characters marks a context to keep; e.g. "Simpan promo: HTTP
    // 409" becomes "Simpan promo: " plus the 409 advice. A colon at index 0 or beyond 59 drops the
    // context.
    const QString prefix = colon >= 1 && colon <= 59 ? message.left(colon).trimmed() : QString();
    return prefix.isEmpty() ? advice : prefix + QStringLiteral(": ") + advice;
}

}  // namespace tessaly
