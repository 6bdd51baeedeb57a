#pragma once

#include "domain/master_data.h"
#include "main/authenticated_user.h"

#include <QWidget>

class QLabel;

namespace tessaly {

// The frame of the main window for the signed-in user, until the pages are built into it.
class MainWindowFrame final : public QWidget {
    Q_OBJECT

public:
    MainWindowFrame(CompanyProfile company, AuthenticatedUser user, QWidget* parent = nullptr);

    const AuthenticatedUser& user() const { return m_user; }

protected:
    void changeEvent(QEvent* event) override;

private:
    CompanyProfile m_company;
    AuthenticatedUser m_user;
    QLabel* m_title;

    void retranslate();
};

}  // namespace tessaly
