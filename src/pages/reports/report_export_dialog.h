#pragma once

#include "pages/reports/report_export_catalogue.h"
#include "ui/backdrop_dialog.h"

#include <QDate>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessaly {

class ReportFilterModel;
class ReportListModel;

// The caller's choices beyond the required inputs: the report to preselect and the translation of report titles
// and group names (the finance page passes its own; without one they stay in Indonesian).
struct ReportExportDialogOptions {
    std::optional<QString> initialReport;
    std::function<QString(const QString&)> translate;
};

// Everything the report export dialog is opened with.
struct ReportExportDialogInputs {
    QString branchLabel;
    QDate start;
    QDate end;
    bool cashier = false;
    // "en" for English, anything else for Indonesian.
    QString languageCode;
    ReportFilterOptions filterOptions;
    ReportExportDialogOptions options;
    QDate today = QDate::currentDate();
};

// The dialog in which a user chooses a central operations report, its form, grouping, filters and period, and
// then PDF or Excel. It downloads nothing. From 760 × 530 px of window the report list stands at the left of the
// options, else above them. Arrows move in the report list, Space ticks a filter row, Enter is "Unduh Excel",
// Escape cancels.
class ReportExportDialog final : public BackdropDialog {
    Q_OBJECT

public:
    ReportExportDialog(QWidget* window, ReportExportDialogInputs inputs);
    ~ReportExportDialog() override;

    const ReportExportState& state() const { return *m_state; }
    // The choice of the button that closed the dialog; nothing after cancelling.
    const std::optional<ReportExportChoice>& choice() const { return m_result; }
    bool isWideLayout() const { return m_wide; }

private:
    ReportExportDialogInputs m_inputs;
    std::unique_ptr<ReportExportState> m_state;
    std::optional<ReportExportChoice> m_result;
    bool m_wide = false;
    QLineEdit* m_reportSearch;
    ReportListModel* m_reportModel;
    QListView* m_reportList;
    QLabel* m_noReports;
    QScrollArea* m_optionsScroll;
    QVBoxLayout* m_optionsHolder;
    QWidget* m_options = nullptr;
    QPushButton* m_pdf;
    QPushButton* m_excel;
    // What the options were built for: report, detail, grouping and filter keys in force.
    QString m_optionsShape;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_endButton = nullptr;
    QLabel* m_chosenLine = nullptr;
    QLabel* m_productNote = nullptr;
    QList<ReportFilterModel*> m_filterModels;
    QList<QLabel*> m_filterNotes;
    QList<QListView*> m_filterViews;

    QString pick(const QString& indonesian, const QString& english) const;
    QWidget* buildReportColumn();
    void reportSearchChanged(const QString& text);
    void reportChosenInList(const QModelIndex& index);
    void selectReport(const QString& id);
    // Brings the options up to date; rebuilt when their shape changed.
    void refreshOptions();
    QWidget* buildOptions();
    QWidget* buildPeriod();
    QWidget* buildFilters(const QStringList& keys);
    void refreshFilterLines();
    void showPeriod();
    void filterSearchChanged(const QString& text);
    void finishWith(const QString& format);
    QCoro::Task<> pickDate(bool isStart);
};

// Opens the dialog over the context's window and waits for it: the choice, or nothing when the user cancels or
// dismisses it. Only the dates of start and end are used.
QCoro::Task<std::optional<ReportExportChoice>> showReportExportDialog(QWidget* context, QString branchLabel,
                                                                      QDate start, QDate end, bool cashier,
                                                                      QString languageCode,
                                                                      ReportFilterOptions filterOptions,
                                                                      ReportExportDialogOptions options = {});

}  // namespace tessaly
