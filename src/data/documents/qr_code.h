#pragma once

#include <QByteArray>
#include <QString>

namespace tessaly {

// How much of a QR code may be damaged and still read: level L (about 7 %) or M (about 15 %).
enum class QrErrorCorrection { Low, Medium };

// The modules of a QR code (libqrencode), without its quiet zone.
class QrCode {
public:
    // Fails when the text is too long for any QR code.
    static QrCode encode(const QString& text, QrErrorCorrection level = QrErrorCorrection::Medium);

    int size() const { return m_size; }
    bool isDark(int x, int y) const { return m_modules.at(y * m_size + x) != 0; }

private:
    int m_size = 0;
    QByteArray m_modules;  // one byte per module, row by row
};

}  // namespace tessaly
