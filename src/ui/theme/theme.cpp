/*
 * Builds the application's look: the Fusion style, a palette of the theme colours, a font and one
 * style sheet. The sheet is written with @ placeholders. styleSheet replaces them with hex colours
 * and with the path of a drop-down arrow picture drawn into a temporary folder. Widgets choose
 * rules through the role property that setRole sets. applyTheme needs an existing QApplication and
 * sets the sheet last.
 */
#include "ui/theme/theme.h"

#include "ui/icons/icon.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>

namespace tessaly::theme {

namespace {

QString hex(const QColor& color)
{
    // HexRgb drops alpha, so a partly transparent colour comes out as its opaque #RRGGBB.
    return color.name(QColor::HexRgb);
}

// Style sheets take pictures only from files: the drop-down cue is drawn once per run from the icon set.
QString dropDownArrowFile()
{
    // Static, so the folder and its picture last until the program ends and are removed then; each
    // run gets a new folder.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("expand_more.png"));
    // Drawn on the first call only; later calls reuse the file. If saving fails, the path is still
    // returned and the arrow shows no picture.
    if (!QFileInfo::exists(path))
        iconNamed(QStringLiteral("expand_more"), kMutedText).pixmap(QSize(20, 20), 3.0).save(path);
    return path;
}

}  // namespace

void setRole(QWidget* widget, const char* role)
{
    // Stored as a QString so that selectors such as [role="card"] match. Changing the role after
    // the widget is polished does not restyle it by itself.
    widget->setProperty(kRole, QString::fromLatin1(role));
}

QString styleSheet()
{
    // Only the @ names follow the theme constants; colours written as literal hex stay fixed.
    // Labels inside cards get a transparent background so that the card's surface shows through.
    QString sheet = QStringLiteral(R"(
QWidget#posApp, QWidget[role="page"] { background: @page; }
QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; border: none; }
QFrame[role="card"] { background: @surface; border: 1px solid @border; border-radius: 16px; }
QFrame[role="card"] QLabel { background: transparent; }
QLabel { color: @text; }
QLabel[role="headline"] { font-size: 24px; font-weight: 600; }
QLabel[role="title"] { font-size: 18px; font-weight: 600; }
QLabel[role="muted"] { color: @muted; }
QLabel[role="note"] { color: @muted; font-size: 12px; }
QLabel[role="error"] { color: @error; }
QLabel[role="chip"], QFrame[role="card"] QLabel[role="chip"] { background: #E3EAF7; color: @primary; border-radius: 12px; padding: 2px 10px; font-weight: 600; }
QLabel[role="avatar"], QFrame[role="card"] QLabel[role="avatar"] { background: #E3EAF7; color: @primary; border-radius: 36px; font-size: 32px; }
QLineEdit, QComboBox {
    background: @surface; border: 1px solid @border; border-radius: 8px; padding: 0 12px; min-height: 42px;
    color: @text; selection-background-color: @primary;
}
QLineEdit:focus, QComboBox:focus { border: 2px solid @primary; padding: 0 11px; }
QLineEdit[readOnly="true"] { background: @page; }
QLineEdit[invalid="true"] { border: 2px solid @error; padding: 0 11px; }
QComboBox { combobox-popup: 0; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: url(@dropDownArrow); width: 20px; height: 20px; }
QComboBox QAbstractItemView { background: @surface; border: 1px solid @border; selection-background-color: #E3EAF7;
    selection-color: @text; outline: none; }
QComboBox QAbstractItemView::item { min-height: 36px; padding: 0 8px; color: @text; }
QComboBox QAbstractItemView::item:hover { background: #EEF2FA; }
QPushButton {
    min-height: 44px; padding: 0 24px; border-radius: 22px; border: 1px solid @border; background: @surface;
    color: @primary; font-weight: 600;
}
QPushButton:hover { background: #EEF2FA; }
QPushButton:focus { border: 2px solid @primary; }
QPushButton:disabled { color: #A0A8B5; border-color: #E4E8EF; background: #F2F4F8; }
QPushButton[role="primary"] { background: @primary; color: white; border: none; }
QPushButton[role="primary"]:hover { background: #2C4B86; }
QPushButton[role="primary"]:focus { border: 2px solid #1B2F57; }
QPushButton[role="primary"]:disabled { background: #B8C4DA; color: #F4F6FA; }
QPushButton[role="text"] { border: none; background: transparent; padding: 0 12px; min-height: 36px; }
QPushButton[role="text"]:hover { background: #EEF2FA; }
QPushButton[role="text"]:focus { border: 1px solid @primary; }
QProgressBar { border: none; background: #E3EAF7; border-radius: 2px; max-height: 4px; min-height: 4px; }
QProgressBar::chunk { background: @primary; border-radius: 2px; }
QFrame[role="divider"] { background: @border; max-height: 1px; min-height: 1px; border: none; }
QPushButton[role="outlined"] { border-radius: 8px; padding: 0 16px; color: @text; font-weight: 500; }
QPushButton[role="tonal"] { background: #E3EAF7; border: none; padding: 0 20px; }
QPushButton[role="tonal"]:hover { background: #D5E0F3; }
QPushButton[role="tonal"]:focus { border: 2px solid @primary; }
QPushButton[role="segment"] { border-radius: 0; padding: 0 16px; color: @text; font-weight: 500; }
QPushButton[segment="first"] { border-top-left-radius: 22px; border-bottom-left-radius: 22px; }
QPushButton[segment="last"] { border-top-right-radius: 22px; border-bottom-right-radius: 22px; }
QPushButton[role="segment"]:checked { background: #E3EAF7; color: @primary; }
QMenu#sortMenu { background: @surface; border: 1px solid @border; padding: 4px 0; }
QMenu#sortMenu::item { padding: 15px 24px 15px 12px; color: @text; }
QMenu#sortMenu::item:selected { background: #EEF2FA; }
QFrame#masterListHeader { background: transparent; border: none; border-bottom: 1px solid @border; }
QListView#collectionView { background: transparent; border: none; }
QLabel[role="columnLabel"] { color: @muted; font-weight: 600; }
QLabel#snackBar { background: #2B2F36; color: white; border-radius: 8px; padding: 12px 16px; }
)");
    // Each placeholder is replaced at every occurrence, so all the rules that use @primary get the
    // same hex.
    sheet.replace(QLatin1String("@page"), hex(kPageBackground))
        .replace(QLatin1String("@surface"), hex(kSurface))
        .replace(QLatin1String("@border"), hex(kBorder))
        .replace(QLatin1String("@text"), hex(kText))
        .replace(QLatin1String("@muted"), hex(kMutedText))
        .replace(QLatin1String("@error"), hex(kError))
        .replace(QLatin1String("@primary"), hex(kPrimary))
        .replace(QLatin1String("@dropDownArrow"), dropDownArrowFile());
    return sheet;
}

void applyTheme()
{
    // Fusion is the base style, so the look is the same on each platform.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Starts from the style's standard palette, so roles not set below keep Fusion's defaults.
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, kPageBackground);
    palette.setColor(QPalette::Base, kSurface);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::Highlight, kPrimary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, kMutedText);
    QApplication::setPalette(palette);

    // Families are tried in order: Segoe UI, then Roboto.
    QFont font(QStringLiteral("Segoe UI"));
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Roboto")});
    // Set in pixels, not points, to match the px sizes in the style sheet.
    font.setPixelSize(14);
    QApplication::setFont(font);
    // Set last, after the palette and the font. The sheet's font-size rules override the 14 px
    // base for the roles that set them.
    qApp->setStyleSheet(styleSheet());
}

}  // namespace tessaly::theme
