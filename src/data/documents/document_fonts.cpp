#include "data/documents/document_fonts.h"

#include "core/app_error.h"
#include "data/documents/pdf_blocks.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

#include <cmath>
#include <optional>

namespace tessaly {

namespace {

const QString kRegularPath = QStringLiteral(":/assets/fonts/Roboto-Regular.ttf");
const QString kBoldPath = QStringLiteral(":/assets/fonts/Roboto-Bold.ttf");

// The family of the face registered from the resource, or nothing when it cannot be read.
std::optional<QString> registerFace(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty())
        return std::nullopt;
    return families.first();
}

// The faces are registered with the font database once for the process; later builds find them there.
struct RegisteredFaces {
    std::optional<QString> regular = registerFace(kRegularPath);
    std::optional<QString> bold = registerFace(kBoldPath);
};

}  // namespace

DocumentFonts::DocumentFonts(QString regularFamily, QString boldFamily)
    : m_regularFamily(std::move(regularFamily)), m_boldFamily(std::move(boldFamily))
{
}

DocumentFonts DocumentFonts::load()
{
    static const RegisteredFaces faces;
    for (const auto& [face, path] : {std::pair(faces.regular, kRegularPath), std::pair(faces.bold, kBoldPath)}) {
        if (!face)
            throw StateError(QStringLiteral("Font dokumen tidak dapat dibaca: ") + path.mid(2));
    }
    return DocumentFonts(*faces.regular, *faces.bold);
}

QFont DocumentFonts::font(double points, bool bold) const
{
    QFont font(bold ? m_boldFamily : m_regularFamily);
    font.setPixelSize(int(std::lround(pt(points))));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace tessaly
