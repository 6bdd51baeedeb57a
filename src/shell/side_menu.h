#pragma once

#include <QFrame>

#include <QString>

#include <optional>

class QLabel;

namespace tessaly {

struct CompanyProfile;
class MenuGroupList;

// The white 240 px column of the wide layout: the company's logo, "Tessaly POS", "MENU UTAMA" and the menu
// groups in a list with an always visible scroll bar. Object name "sideMenu".
class SideMenu final : public QFrame {
    Q_OBJECT

public:
    explicit SideMenu(QWidget* parent = nullptr);

    // Shows the company's logo, or a shop icon when the profile names none or its file is missing.
    void setCompany(const CompanyProfile& company);
    MenuGroupList& entries() { return *m_entries; }

protected:
    // A click on the logo shows it larger.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_logo;
    std::optional<QString> m_logoPath;
    MenuGroupList* m_entries;
};

}  // namespace tessaly
