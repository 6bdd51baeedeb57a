#pragma once

#include "core/json.h"

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tessaly {

class Workspace;

// The central sales report on the reports page, for roles that may view central reports: the load button, the
// error line of the last failed load, the number and net revenue of the central sales, and a preview of the newest
// 20 of them; after a load that found none, the notice that the server holds no sales of this company yet.
class CentralReportCard final : public QFrame {
    Q_OBJECT

public:
    static constexpr int kPreviewRows = 20;

    explicit CentralReportCard(Workspace& workspace, QWidget* parent = nullptr);

    // Draws the card from the workspace's central report state.
    void refresh();

private:
    Workspace& m_workspace;
    // The rows the summary and the preview were drawn from.
    QList<Json> m_shownRows;
    QPushButton* m_load;
    QLabel* m_error;
    QLabel* m_summary;
    QLabel* m_previewNote;
    QTableWidget* m_preview;
    QLabel* m_empty;

    void fillPreview(const QList<Json>& rows);
    void retranslate();

protected:
    void changeEvent(QEvent* event) override;
};

// `localCentralSaleTime` of the value: "-" when empty, else its first "T" as a blank, cut to 19 characters.
QString centralPreviewTime(const Json& value);

}  // namespace tessaly
