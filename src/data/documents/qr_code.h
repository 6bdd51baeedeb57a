#pragma once

#include <QByteArray>
#include <QString>

namespace tessaly {

// The modules of a QR code (libqrencode, error correction level M), without its quiet zone.
class QrCode {
public:
    // Fails when the text is too long for any QR code.
    static QrCode encode(const QString& text);

    int size() const { return m_size; }
    bool isDark(int x, int y) const { return m_modules.at(y * m_size + x) != 0; }

private:
    int m_size = 0;
    QByteArray m_modules;  // one byte per module, row by row
};

}  // namespace tessaly
