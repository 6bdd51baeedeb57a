#include "data/documents/qr_code.h"

#include "core/app_error.h"

#include <qrencode.h>

#include <memory>

namespace tessaly {

QrCode QrCode::encode(const QString& text, QrErrorCorrection level)
{
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeString(utf8.constData(), 0, level == QrErrorCorrection::Low ? QR_ECLEVEL_L : QR_ECLEVEL_M,
                            QR_MODE_8, 1),
        &QRcode_free);
    if (!encoded)
        throw ArgumentError(QStringLiteral("Kode QR tidak dapat dibuat untuk \"%1\"").arg(text));
    QrCode code;
    code.m_size = encoded->width;
    code.m_modules.resize(qsizetype(encoded->width) * encoded->width);
    // Bit 0 of each byte is the module's colour; the other bits describe what the module is part of.
    for (qsizetype i = 0; i < code.m_modules.size(); ++i)
        code.m_modules[i] = char(encoded->data[i] & 1);
    return code;
}

}  // namespace tessaly
