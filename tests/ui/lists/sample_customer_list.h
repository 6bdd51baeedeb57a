#pragma once

#include "ui/lists/master_list.h"

#include <QSet>
#include <QString>
#include <QWidget>

namespace tessaly::testing {

// A customers list as the customers page shows it, in a shown, themed window, with an owner that keeps its view,
// order and selection as the page does: the list's signals change them, and the list is set from them.
// Customer i (0-based) has the id "PLG-<i+1, three digits>"; customers 5, 18 and 31 live in Bandung.
class SampleCustomerList {
public:
    explicit SampleCustomerList(int customerCount = 40, QSize windowSize = {1280, 760});

    QWidget& window() { return m_window; }
    MasterList& list() { return *m_list; }
    const QSet<QString>& selection() const { return m_selection; }
    void setSelection(const QSet<QString>& selection);
    // Lays out what changed, as the next pass of the event loop would.
    void settle();
    // Saves the window as <build>/screenshots/lists/<name>.png.
    void saveScreenshot(const QString& name);

private:
    QWidget m_window;
    MasterList* m_list;
    QSet<QString> m_selection;
};

}  // namespace tessaly::testing
