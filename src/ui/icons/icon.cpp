/*
 * Draws the program's icons from an icon font bundled as a resource. A name is turned into its
 * code point through a table parsed once from a resource, and the font family is registered once.
 * GlyphEngine paints that character, with an optional rounded backdrop, whenever Qt asks the QIcon
 * for a size or pixmap. The public helpers wrap the engine in a QIcon or a QLabel, or query the
 * table directly.
 */
#include "ui/icons/icon.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>

namespace tessaly {

namespace {

// Name to code point, read once from the code-point list that ships with the font.
const QHash<QString, char32_t>& codePoints()
{
    // The table is built on first use and kept for the program's life; static local initialisation
    // runs once even across threads. When the resource cannot be opened, the table stays empty and
    // every name counts as missing.
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> result;
        QFile file(QStringLiteral(":/icons/material_icon_codepoints.scss"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        // Each entry is a quoted lower-case name, a colon and a hexadecimal code point; a name
        // seen twice keeps the later value, since insert replaces.
        static const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-f]+)"));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = entry.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            result.insert(found.captured(1), char32_t(found.captured(2).toUInt(nullptr, 16)));
        }
        return result;
    }();
    return table;
}

QString iconFamily()
{
    static const QString family = [] {
        // A failed registration yields no families, so the family string is empty and QFont falls
        // back to a default font.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/icons/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QString glyphText(const QString& name)
{
    const auto found = codePoints().constFind(name);
    // An unknown name gives an empty glyph, so the icon draws nothing but its backdrop.
    if (found == codePoints().cend()) {
        qWarning("No icon named %s", qPrintable(name));
        return {};
    }
    const char32_t codePoint = *found;
    // fromUcs4 produces a surrogate pair for code points above U+FFFF.
    return QString::fromUcs4(&codePoint, 1);
}

enum class Backdrop { None, Tint, Solid };

// Draws one glyph, optionally on a rounded square, at whatever size and pixel ratio Qt asks for.
class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(QString glyph, QColor colour, Backdrop backdrop)
        : m_glyph(std::move(glyph)), m_colour(std::move(colour)), m_backdrop(backdrop)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        QColor glyphColour = m_colour;
        QRectF glyphRect = rect;
        // Tint fills with the colour at 14 % opacity and keeps the glyph in that colour; Solid
        // fills with the full colour and draws the glyph white. On a 40 px square, the corner
        // radius is 10 px and the glyph box is inset 8 px, leaving 24 px.
        if (m_backdrop != Backdrop::None) {
            QColor fill = m_colour;
            if (m_backdrop == Backdrop::Tint)
                fill.setAlphaF(0.14f);
            else
                glyphColour = Qt::white;
            QPainterPath square;
            const qreal radius = rect.height() * 0.25;
            square.addRoundedRect(QRectF(rect), radius, radius);
            painter->fillPath(square, fill);
            const qreal inset = rect.height() * 0.2;
            glyphRect = QRectF(rect).adjusted(inset, inset, -inset, -inset);
        }
        // setAlphaF replaces the alpha, so a disabled glyph is drawn at 38 % opacity while the
        // backdrop keeps its own.
        if (mode == QIcon::Disabled)
            glyphColour.setAlphaF(0.38f);
        QFont font(iconFamily());
        // The pixel size follows the glyph box's height and is at least 1 for empty rects.
        font.setPixelSize(qMax(1, qRound(glyphRect.height())));
        font.setHintingPreference(QFont::PreferNoHinting);
        painter->setFont(font);
        painter->setPen(glyphColour);
        painter->drawText(glyphRect, Qt::AlignCenter, m_glyph);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap is size × scale device pixels; setting the ratio before the painter opens
        // lets paint work in the logical size.
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // QIcon copies the engine through clone, so each copy keeps the same glyph, colour and
    // backdrop.
    QIconEngine* clone() const override { return new GlyphEngine(m_glyph, m_colour, m_backdrop); }

private:
    QString m_glyph;
    QColor m_colour;
    Backdrop m_backdrop;
};

QIcon glyphIcon(const QString& name, const QColor& colour, Backdrop backdrop)
{
    return QIcon(new GlyphEngine(glyphText(name), colour, backdrop));
}

}  // namespace

QIcon iconNamed(const QString& name, const QColor& colour)
{
    return glyphIcon(name, colour, Backdrop::None);
}

QIcon iconTile(const QString& name, const QColor& colour, bool selected)
{
    return glyphIcon(name, colour, selected ? Backdrop::Solid : Backdrop::Tint);
}

QLabel* iconLabel(const QString& name, const QColor& colour, int size)
{
    auto* label = new QLabel;
    // The pixmap is requested at the application's device-pixel ratio, so the label shows it sharp
    // on high-density screens.
    label->setPixmap(iconNamed(name, colour).pixmap(QSize(size, size), qApp->devicePixelRatio()));
    label->setFixedSize(size, size);
    return label;
}

char32_t iconCodePoint(const QString& name)
{
    return codePoints().value(name, 0);
}

bool hasIcon(const QString& name)
{
    return codePoints().contains(name);
}

}  // namespace tessaly
