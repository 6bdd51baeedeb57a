/*
 * Builds the fixed-width side column: a header with a clickable logo label and two fixed captions,
 * a divider, and the menu group list inside a scroll area that takes the remaining height.
 * setCompany switches the logo between the company's rounded picture and a shop icon on a tinted
 * square, and it remembers the path it used. The event filter on the logo label reads that path to
 * open a larger preview.
 */
#include "shell/side_menu.h"

#include "domain/master_data.h"
#include "shell/menu_group_list.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessaly {

SideMenu::SideMenu(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sideMenu"));
    setFixedWidth(240);
    setStyleSheet(QStringLiteral("QFrame#sideMenu { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    headerLayout->setSpacing(theme::kGrid + 4);
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("sideMenuLogo"));
    m_logo->setFixedSize(36, 36);
    // The filter on this plain label is what makes the logo clickable; see eventFilter.
    m_logo->installEventFilter(this);
    headerLayout->addWidget(m_logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* product = new QLabel(QStringLiteral("Tessaly POS"));
    product->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    names->addWidget(product);
    auto* caption = new QLabel(QStringLiteral("MENU UTAMA"));
    caption->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px; letter-spacing: 1px;").arg(theme::kMutedText.name()));
    names->addWidget(caption);
    headerLayout->addLayout(names, 1);
    layout->addWidget(header);

    auto* divider = new QFrame;
    theme::setRole(divider, "divider");
    layout->addWidget(divider);

    m_entries = new MenuGroupList(MenuGroupList::Style::SideMenu);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sideMenuScroll"));
    // The area is resizable so the list takes the viewport's width, and the horizontal bar stays
    // off because the column's width is fixed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(m_entries);
    layout->addWidget(scroll, 1);
    // Runs the logo logic once, so the label starts with the shop icon instead of being empty.
    setCompany(CompanyProfile{});
}

void SideMenu::setCompany(const CompanyProfile& company)
{
    // m_logoPath starts disengaged, so the first call never returns here. Later, a profile with
    // the same path returns at once, even if the file on disk has since changed.
    if (m_logoPath == company.logoPath)
        return;
    m_logoPath = company.logoPath;
    const bool hasLogo = !company.logoPath.isEmpty() && QFileInfo::exists(company.logoPath);
    // A null result also falls through to the shop icon below.
    const QPixmap logo = hasLogo ? roundedPicture(company.logoPath, 36) : QPixmap();
    if (!logo.isNull()) {
        m_logo->setPixmap(logo);
        // Clears the fallback's tinted background and rounded corners.
        m_logo->setStyleSheet(QString());
        return;
    }
    m_logo->setPixmap(iconNamed(QStringLiteral("storefront"), theme::kPrimary).pixmap(22, 22));
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setStyleSheet(QStringLiteral("background: #E3EAF7; border-radius: 8px;"));
}

bool SideMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Only a mouse release on the logo label opens the preview. The event is then passed on to
    // QFrame's filter, so it is not consumed here.
    if (watched == m_logo && event->type() == QEvent::MouseButtonRelease && m_logoPath)
        showPhotoPreview(this, *m_logoPath, QStringLiteral("Logo perusahaan"));
    return QFrame::eventFilter(watched, event);
}

}  // namespace tessaly

#include "moc_side_menu.cpp"
