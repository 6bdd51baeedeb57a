/*
 * Builds the report export dialog on top of ReportExportState, which holds every rule while the
 * dialog only keeps widgets in step with it. The left side is a searchable report list and the
 * right side an options pane (title, period, detail, grouping chips, filter lists) built from the
 * state. Each user change goes into the state first and then through refreshOptions, which
 * rebuilds the options pane only when its shape key changes and otherwise just refreshes counts
 * and ticks. The date buttons run coroutines that open a date picker and write the picked day
 * back. showReportExportDialog opens the dialog, waits for it to finish and returns the choice the
 * dialog stored.
 */
#include "pages/reports/report_export_dialog.h"

#include "core/async.h"
#include "pages/reports/report_export_models.h"
#include "pages/selling/date_picker_dialog.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/retire_widget.h"
#include "ui/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace tessaly {

namespace {

// The two-column layout is used only when the available space is at least this wide and this high;
// otherwise everything stacks in one scrolling column 460 wide.
constexpr int kExportWideWidth = 760;
constexpr int kExportWideHeight = 530;
constexpr int kExportNarrowWidth = 460;
constexpr int kExportReportColumnWidth = 270;
constexpr int kExportFilterListHeight = 200;

// Day and month are padded to two digits and the year has four, in day/month/year order.
QString exportDateText(QDate date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QFrame* exportDivider(bool vertical)
{
    auto* line = new QFrame;
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    theme::setRole(line, "divider");
    return line;
}

// The placeholder doubles as the accessible name, since the field has no visible label of its own.
QLineEdit* exportSearchField(const QString& placeholder, const char* objectName)
{
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(objectName));
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setClearButtonEnabled(true);
    field->addAction(iconNamed(QStringLiteral("search"), theme::kMutedText), QLineEdit::LeadingPosition);
    field->setMinimumHeight(40);
    return field;
}

// A null role leaves the label unthemed and an empty object name leaves it unnamed, so plain lines
// can skip both.
QLabel* exportLine(const QString& text, const char* role, const QString& objectName = {})
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (role)
        theme::setRole(label, role);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

// Uses the owning window's size when there is one, else the primary screen's available size. With
// neither, it falls back to the wide thresholds, so the dialog takes the two-column layout.
QSize exportAvailableSpace(QWidget* window)
{
    if (window)
        return window->size();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableSize() : QSize(kExportWideWidth, kExportWideHeight);
}

}  // namespace

// The title reads inputs.languageCode before the move below, because the base class is built
// before any member; "en" gives English and any other code Indonesian.
ReportExportDialog::ReportExportDialog(QWidget* window, ReportExportDialogInputs inputs)
    : BackdropDialog(window, inputs.languageCode == QLatin1String("en") ? QStringLiteral("Export report")
                                                                        : QStringLiteral("Ekspor laporan")),
      m_inputs(std::move(inputs)),
      m_state(std::make_unique<ReportExportState>(
          ReportExportState::Inputs{m_inputs.start, m_inputs.end, m_inputs.cashier, m_inputs.options.initialReport,
                                    m_inputs.options.translate, m_inputs.today})),
      m_reportSearch(exportSearchField(QStringLiteral("Cari jenis laporan"), "reportSearch")),
      m_reportModel(new ReportListModel(*m_state, this)),
      m_reportList(new QListView),
      m_noReports(exportLine(
          pick(QStringLiteral("Tidak ada jenis laporan yang cocok."), QStringLiteral("No matching reports.")), "muted",
          QStringLiteral("noMatchingReports"))),
      m_optionsScroll(new QScrollArea),
      m_optionsHolder(nullptr),
      m_pdf(new QPushButton(QStringLiteral("Unduh PDF"))),
      m_excel(new QPushButton(QStringLiteral("Unduh Excel")))
{
    setObjectName(QStringLiteral("reportExportDialog"));
    const QSize space = exportAvailableSpace(window);
    // Both sides must pass their thresholds: a 1000×500 window is still narrow because 500 is
    // below 530.
    m_wide = space.width() >= kExportWideWidth && space.height() >= kExportWideHeight;

    m_reportList->setObjectName(QStringLiteral("reportList"));
    m_reportList->setModel(m_reportModel);
    m_reportList->setUniformItemSizes(true);
    m_reportList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_reportList->setIconSize(QSize(20, 20));
    // The chosen report is tinted, so that its radio circle (drawn in the primary colour) stays in sight.
    m_reportList->setStyleSheet(
        QStringLiteral("QListView::item:selected { background: #E3EAF7; color: %1; }").arg(theme::kText.name()));
    m_reportList->setAccessibleName(QStringLiteral("Jenis laporan"));
    // Keyboard moves arrive through currentChanged and mouse clicks through clicked; both can fire
    // for one click, but the state's selectReport returns false for a report already selected, so
    // the second call does nothing.
    connect(m_reportList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { reportChosenInList(current); });
    connect(m_reportList, &QListView::clicked, this, [this](const QModelIndex& index) { reportChosenInList(index); });
    connect(m_reportSearch, &QLineEdit::textChanged, this, &ReportExportDialog::reportSearchChanged);
    m_noReports->hide();

    auto* optionsArea = new QWidget;
    m_optionsHolder = new QVBoxLayout(optionsArea);
    m_optionsHolder->setContentsMargins(0, 0, 8, 0);
    m_optionsHolder->addStretch();
    m_optionsScroll->setObjectName(QStringLiteral("reportOptionsScroll"));
    m_optionsScroll->setWidgetResizable(true);
    m_optionsScroll->setFrameShape(QFrame::NoFrame);
    m_optionsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The body width is the card width for the chosen layout, as returned by fitCardToBody.
    const int bodyWidth = fitCardToBody(m_wide ? kExportWideWidth : kExportNarrowWidth);
    auto* body = new QWidget;
    if (m_wide) {
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        row->addWidget(buildReportColumn());
        row->addWidget(exportDivider(true));
        m_optionsScroll->setWidget(optionsArea);
        row->addWidget(m_optionsScroll, 1);
        // Body height is the available height less 230, kept within 300 to 440: a 900-high window
        // gives 440 and a 600-high window gives 370.
        body->setFixedSize(bodyWidth, std::clamp(space.height() - 230, 300, 440));
    } else {
        // In the narrow layout the report column, a horizontal divider and the options all sit in
        // one scroll area, so the whole page scrolls together.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(buildReportColumn());
        column->addWidget(exportDivider(false));
        column->addWidget(optionsArea);
        m_optionsScroll->setWidget(content);
        auto* whole = new QVBoxLayout(body);
        whole->setContentsMargins(0, 0, 0, 0);
        whole->addWidget(m_optionsScroll);
        // Height is the available height less 200, capped at 560 and never below 240: a 700-high
        // window gives 500 and a 400-high one gives 240.
        body->setFixedSize(bodyWidth, std::max(240, std::min(space.height() - 200, 560)));
    }
    setBody(body);

    auto* cancel = new QPushButton(pick(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("reportExportCancel"));
    theme::setRole(cancel, "text");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_pdf->setObjectName(QStringLiteral("reportExportPdf"));
    theme::setRole(m_pdf, "outlined");
    connect(m_pdf, &QPushButton::clicked, this, [this] { finishWith(QStringLiteral("pdf")); });
    m_excel->setObjectName(QStringLiteral("reportExportExcel"));
    theme::setRole(m_excel, "primary");
    connect(m_excel, &QPushButton::clicked, this, [this] { finishWith(QStringLiteral("xlsx")); });
    addButton(cancel);
    addButton(m_pdf);
    addButton(m_excel);
    setEnterRule(m_excel, true);

    // The list starts on the report the state picked, and refreshOptions then builds the first
    // options pane.
    const int selectedRow = m_reportModel->rowOf(m_state->selectedReport());
    m_reportList->setCurrentIndex(m_reportModel->index(selectedRow));
    refreshOptions();
    m_reportList->setFocus();
}

ReportExportDialog::~ReportExportDialog() = default;

// Only the exact code "en" selects the English text.
QString ReportExportDialog::pick(const QString& indonesian, const QString& english) const
{
    return m_inputs.languageCode == QLatin1String("en") ? english : indonesian;
}

QWidget* ReportExportDialog::buildReportColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_reportSearch);
    layout->addWidget(m_noReports);
    layout->addWidget(m_reportList, 1);
    // In the wide layout the column has a fixed width; in the narrow one the list gets a fixed
    // height so it does not take over the shared scroll area.
    if (m_wide)
        column->setFixedWidth(kExportReportColumnWidth);
    else
        m_reportList->setFixedHeight(180);
    return column;
}

// The state holds the search, so the model is reloaded from it. The selected report stays selected
// even when the search hides it; refreshOptions then disables downloading.
void ReportExportDialog::reportSearchChanged(const QString& text)
{
    m_state->setReportSearch(text);
    m_reportModel->reload();
    const int selectedRow = m_reportModel->rowOf(m_state->selectedReport());
    if (selectedRow >= 0) {
        // Signals are blocked so restoring the current row does not run reportChosenInList again.
        const QSignalBlocker quiet(m_reportList->selectionModel());
        m_reportList->setCurrentIndex(m_reportModel->index(selectedRow));
    }
    m_reportList->scrollToTop();
    // The empty note replaces nothing; it only appears above the list when no report matches.
    m_noReports->setVisible(m_reportModel->rowCount() == 0);
    refreshOptions();
}

// Rows without a report id (such as group headings, if the model has any) give an empty string and
// are ignored.
void ReportExportDialog::reportChosenInList(const QModelIndex& index)
{
    const QString id = index.data(ReportListModel::ReportIdRole).toString();
    if (!id.isEmpty())
        selectReport(id);
}

void ReportExportDialog::selectReport(const QString& id)
{
    // An unchanged selection keeps the options pane and its scroll position as they were.
    if (!m_state->selectReport(id))
        return;
    m_reportModel->refreshMarks();
    refreshOptions();
    // A new report starts its options at the top, not at the previous report's scroll offset.
    m_optionsScroll->verticalScrollBar()->setValue(0);
}

void ReportExportDialog::refreshOptions()
{
    // Downloads are allowed only while the selected report is still listed by the current search.
    const bool downloadable = m_state->matchesSearch(m_state->selectedReport());
    m_pdf->setEnabled(downloadable);
    m_excel->setEnabled(downloadable);
    // The shape key joins report, detail flag, grouping, filter keys in force and downloadability
    // with "|". Any change in these fields, such as ticking Detail, forces a rebuild; ticking a
    // filter name leaves it unchanged.
    const QString shape =
        QStringList{m_state->selectedReport(), QString::number(m_state->detail()),
                    m_state->grouping().value_or(QString()), m_state->filterKeysInForce().join(QLatin1Char(',')),
                    QString::number(downloadable)}
            .join(QLatin1Char('|'));
    // With the same shape the widgets are kept, so filter list scroll positions and typed filter
    // search survive; only counts and ticks are updated.
    if (shape == m_optionsShape) {
        refreshFilterLines();
        return;
    }
    m_optionsShape = shape;
    // The old pane is taken out and retired, and every pointer into it is cleared before
    // buildOptions sets new ones, so nothing refers to the discarded widgets.
    if (m_options) {
        m_optionsHolder->removeWidget(m_options);
        retireWidget(m_options);
    }
    m_filterModels.clear();
    m_filterNotes.clear();
    m_filterViews.clear();
    m_chosenLine = nullptr;
    m_productNote = nullptr;
    m_startButton = nullptr;
    m_endButton = nullptr;
    m_options = buildOptions();
    // Inserted at index 0 so the stretch added in the constructor stays below the options.
    m_optionsHolder->insertWidget(0, m_options);
    m_options->show();
    refreshFilterLines();
}

// Lays out, top to bottom: title, branch line, a note when the report is hidden by the search, the
// period, the Detail checkbox, grouping chips and the filter lists. Each part appears only when
// the state allows it.
QWidget* ReportExportDialog::buildOptions()
{
    const ReportExportState& state = *m_state;
    auto* options = new QWidget;
    options->setObjectName(QStringLiteral("reportOptions"));
    auto* layout = new QVBoxLayout(options);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* title = exportLine(state.translated(report_catalogue::reportTitle(state.selectedReport())), "title",
                             QStringLiteral("reportTitle"));
    layout->addWidget(title);
    QString branch = m_inputs.branchLabel;
    // Balance views have no period, so the branch line says the figures are current balances
    // instead.
    if (state.balancesView())
        branch += QStringLiteral(" · ") + pick(QStringLiteral("Saldo terkini"), QStringLiteral("Current balances"));
    layout->addWidget(exportLine(branch, "muted", QStringLiteral("reportBranchLine")));

    if (!state.matchesSearch(state.selectedReport()))
        layout->addWidget(exportLine(pick(QStringLiteral("Pilih jenis laporan dari hasil pencarian."),
                                          QStringLiteral("Select a report from the search results.")),
                                     "note", QStringLiteral("reportNotInSearch")));
    if (QWidget* period = buildPeriod())
        layout->addWidget(period);

    if (state.hasDetailForm()) {
        auto* detail = new QCheckBox(QStringLiteral("Detail"));
        detail->setObjectName(QStringLiteral("reportDetail"));
        detail->setChecked(state.detail());
        // Detail is part of the shape key, so toggling it rebuilds the pane, and this checkbox
        // with it.
        connect(detail, &QCheckBox::toggled, this, [this](bool on) {
            m_state->setDetail(on);
            refreshOptions();
        });
        layout->addWidget(detail);
        layout->addWidget(
            exportLine(state.detail() ? QStringLiteral("Rincian laporan") : QStringLiteral("Unduhan berisi rekap"),
                       "muted", QStringLiteral("reportDetailLine")));
    }

    const auto groupings = report_catalogue::groupingsOf(state.selectedReport());
    if (!groupings.isEmpty()) {
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(8, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto& grouping : groupings) {
            const QString key = grouping.first;
            auto* chip = new QPushButton(escapeMnemonic(QStringLiteral("Per ") + report_catalogue::filterLabel(key)));
            chip->setObjectName(QStringLiteral("groupingChip_") + key);
            chip->setCheckable(true);
            // A chip starts checked only when its key is the state's current grouping, so at most
            // one of them is checked.
            chip->setChecked(state.grouping() == key);
            theme::setRole(chip, "segment");
            // Checking a chip sets its key as the grouping and unchecking clears it; the rebuild
            // then redraws every chip from the state.
            connect(chip, &QPushButton::clicked, this, [this, key](bool checked) {
                m_state->setGrouping(checked ? std::optional<QString>(key) : std::nullopt);
                refreshOptions();
            });
            flow->addWidget(chip);
        }
        layout->addWidget(chips);
    }

    const QStringList keys = state.filterKeysInForce();
    if (!keys.isEmpty())
        layout->addWidget(buildFilters(keys));
    return options;
}

// Returns a year picker for the yearly closing, nothing for a balances view, and two date buttons
// for every other report.
QWidget* ReportExportDialog::buildPeriod()
{
    const ReportExportState& state = *m_state;
    if (state.selectedReport() == QLatin1String("closing-yearly")) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(exportLine(pick(QStringLiteral("Tahun laporan"), QStringLiteral("Report year")), "muted"));
        auto* years = new QComboBox;
        years->setObjectName(QStringLiteral("reportYear"));
        // Years run from the latest allowed year down to the earliest, each carrying its number as
        // data; earliest 2021 and latest 2024 list 2024, 2023, 2022, 2021.
        for (int year = state.latestDate().year(); year >= state.earliestDate().year(); --year)
            years->addItem(QString::number(year), year);
        // findData gives -1 when the state's year is not listed, which leaves the combo with no
        // current item.
        years->setCurrentIndex(years->findData(state.reportYear()));
        // activated fires only on user choice, and the year is not in the shape key, so the pane
        // is not rebuilt.
        connect(years, &QComboBox::activated, this,
                [this, years](int index) { m_state->setReportYear(years->itemData(index).toInt()); });
        layout->addWidget(years);
        return box;
    }
    if (state.balancesView())
        return nullptr;
    auto* dates = new QWidget;
    auto* row = new QHBoxLayout(dates);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_startButton = new QPushButton;
    m_startButton->setObjectName(QStringLiteral("reportStartDate"));
    m_endButton = new QPushButton;
    m_endButton->setObjectName(QStringLiteral("reportEndDate"));
    for (QPushButton* button : {m_startButton, m_endButton}) {
        theme::setRole(button, "outlined");
        button->setMinimumHeight(52);
        row->addWidget(button, 1);
    }
    connect(m_startButton, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("pick the report's start"), pickDate(true)); });
    connect(m_endButton, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("pick the report's end"), pickDate(false)); });
    showPeriod();
    return dates;
}

// Does nothing when the pane has no date buttons, as for the yearly closing or a balances view.
void ReportExportDialog::showPeriod()
{
    if (!m_startButton || !m_endButton)
        return;
    m_startButton->setText(pick(QStringLiteral("Tanggal awal"), QStringLiteral("Start date")) + QLatin1Char('\n') +
                           exportDateText(m_state->period().start));
    m_endButton->setText(pick(QStringLiteral("Tanggal akhir"), QStringLiteral("End date")) + QLatin1Char('\n') +
                         exportDateText(m_state->period().end));
}

// One chosen-count line and one shared search field serve every filter key; each key then gets a
// heading and either its list or an unavailable note.
QWidget* ReportExportDialog::buildFilters(const QStringList& keys)
{
    auto* filters = new QWidget;
    filters->setObjectName(QStringLiteral("reportFilters"));
    auto* layout = new QVBoxLayout(filters);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_chosenLine = exportLine({}, "muted", QStringLiteral("filterChosenLine"));
    layout->addWidget(m_chosenLine);
    // With one key the placeholder names it, such as "Cari " followed by its lowercased label;
    // with several it asks for a name in general.
    const QString placeholder = keys.size() == 1
                                    ? QStringLiteral("Cari ") + report_catalogue::filterLabel(keys.first()).toLower()
                                    : QStringLiteral("Cari nama untuk difilter");
    QLineEdit* search = exportSearchField(placeholder, "filterSearch");
    connect(search, &QLineEdit::textChanged, this, &ReportExportDialog::filterSearchChanged);
    layout->addWidget(search);

    for (const QString& key : keys) {
        layout->addWidget(exportLine(report_catalogue::filterLabel(key), "title"));
        const auto names = m_inputs.filterOptions.value(key);
        // A key with no offered names gets only a note and no model, so the three lists below
        // still line up index by index.
        if (names.isEmpty()) {
            layout->addWidget(
                exportLine(pick(QStringLiteral("Daftar belum tersedia"), QStringLiteral("List unavailable")), "muted",
                           QStringLiteral("filterUnavailable_") + key));
            continue;
        }
        auto* model = new ReportFilterModel(*m_state, key, names, filters);
        connect(model, &ReportFilterModel::chosenChanged, this, &ReportExportDialog::refreshFilterLines);
        auto* view = new QListView;
        view->setObjectName(QStringLiteral("filterList_") + key);
        view->setModel(model);
        view->setUniformItemSizes(true);
        view->setFixedHeight(kExportFilterListHeight);
        view->setAccessibleName(report_catalogue::filterLabel(key));
        auto* noMatch = exportLine(pick(QStringLiteral("Nama tidak ditemukan"), QStringLiteral("No matching names")),
                                   "muted", QStringLiteral("filterNoMatch_") + key);
        noMatch->hide();
        layout->addWidget(noMatch);
        layout->addWidget(view);
        m_filterModels.append(model);
        m_filterNotes.append(noMatch);
        m_filterViews.append(view);
    }
    // The product note is always created; refreshFilterLines decides whether it shows.
    m_productNote = exportLine(QStringLiteral("Filter produk menyertakan seluruh isi nota yang cocok."), "note",
                               QStringLiteral("productFilterNote"));
    layout->addWidget(m_productNote);
    return filters;
}

// The text goes through the state, and each model reads it back, so all lists filter by the same
// text.
void ReportExportDialog::filterSearchChanged(const QString& text)
{
    m_state->setFilterSearch(text);
    for (qsizetype list = 0; list < m_filterModels.size(); ++list) {
        ReportFilterModel* model = m_filterModels.at(list);
        model->setSearch(m_state->filterSearch());
        // A list with no matching rows is hidden and its own no-match note shown in its place.
        const bool none = model->rowCount() == 0;
        m_filterNotes.at(list)->setVisible(none);
        m_filterViews.at(list)->setVisible(!none);
    }
}

void ReportExportDialog::refreshFilterLines()
{
    // Nothing to update before a pane with filters exists, or when the pane has none.
    if (!m_chosenLine)
        return;
    const int chosen = m_state->chosenCount();
    // Three ticked ids read "3 dipilih" (or "3 selected"); none reads "Semua data", as no filter
    // narrows the report.
    m_chosenLine->setText(chosen > 0
                              ? QString::number(chosen) + pick(QStringLiteral(" dipilih"), QStringLiteral(" selected"))
                              : pick(QStringLiteral("Semua data"), QStringLiteral("All records")));
    for (ReportFilterModel* model : std::as_const(m_filterModels))
        model->refreshTicks();
    // The choice gives the effective report after the detail and grouping rules, plus the keys
    // with ticks; the format passed here does not matter.
    const ReportExportChoice current = m_state->choice(QStringLiteral("xlsx"));
    const bool productsChosen = std::any_of(current.filters.cbegin(), current.filters.cend(), [](const auto& filter) {
        return filter.first == QLatin1String("productIds");
    });
    const QString report = current.report;
    // The note shows only when product ids are ticked and the effective report is sales or
    // purchases.
    m_productNote->setVisible(productsChosen &&
                              (report == QLatin1String("sales") || report == QLatin1String("purchases")));
}

// Applies the same rule as the disabled buttons, so a report hidden by the search can never be
// returned.
void ReportExportDialog::finishWith(const QString& format)
{
    if (!m_state->matchesSearch(m_state->selectedReport()))
        return;
    m_result = m_state->choice(format);
    accept();
}

// The start picker ranges from the earliest allowed date, the end picker from the current start,
// both up to the latest date, opening on the current value. Both the dialog and the picker are
// watched through QPointer because either can be destroyed while the coroutine waits.
QCoro::Task<> ReportExportDialog::pickDate(bool isStart)
{
    const QPointer<ReportExportDialog> self(this);
    const ReportPeriod period = m_state->period();
    const QDate first = isStart ? m_state->earliestDate() : period.start;
    const QPointer<DatePickerDialog> picker =
        new DatePickerDialog(this,
                             isStart ? pick(QStringLiteral("Tanggal awal"), QStringLiteral("Start date"))
                                     : pick(QStringLiteral("Tanggal akhir"), QStringLiteral("End date")),
                             isStart ? QStringLiteral("reportStartDialog") : QStringLiteral("reportEndDialog"), first,
                             m_state->latestDate(), isStart ? period.start : period.end);
    picker->open();
    auto finishing = qCoro(picker.data(), &QDialog::finished);
    const int answer = co_await std::move(finishing);
    if (!picker)
        co_return;
    // The date is read before deleteLater, while the picker still exists.
    const QDate picked = picker->date();
    picker->deleteLater();
    // A cancelled picker, or a dialog closed or hidden meanwhile, leaves the period untouched.
    if (!self || answer != QDialog::Accepted || !isVisible())
        co_return;
    if (isStart)
        m_state->setStart(picked);
    else
        m_state->setEnd(picked);
    // The buttons are redrawn from the state, not from the picked value, so they show whatever the
    // state kept.
    showPeriod();
}

// Parents the dialog to the caller's top-level window, or to nothing without a context. It returns
// nothing when the dialog was destroyed while waiting; otherwise it returns the dialog's stored
// choice and deletes the dialog later.
QCoro::Task<std::optional<ReportExportChoice>> showReportExportDialog(QWidget* context, QString branchLabel,
                                                                      QDate start, QDate end, bool cashier,
                                                                      QString languageCode,
                                                                      ReportFilterOptions filterOptions,
                                                                      ReportExportDialogOptions options)
{
    ReportExportDialogInputs inputs;
    inputs.branchLabel = std::move(branchLabel);
    inputs.start = start;
    inputs.end = end;
    inputs.cashier = cashier;
    inputs.languageCode = std::move(languageCode);
    inputs.filterOptions = std::move(filterOptions);
    inputs.options = std::move(options);
    const QPointer<ReportExportDialog> dialog =
        new ReportExportDialog(context ? context->window() : nullptr, std::move(inputs));
    dialog->open();
    auto finishing = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(finishing);
    if (!dialog)
        co_return std::nullopt;
    std::optional<ReportExportChoice> choice = dialog->choice();
    dialog->deleteLater();
    co_return choice;
}

}  // namespace tessaly

#include "moc_report_export_dialog.cpp"
