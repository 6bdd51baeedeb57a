/*
 * Supplies the two Qt list models of the report export dialog. Both read a ReportExportState held
 * by reference, so the state must outlive them. ReportListModel flattens the catalogue's report
 * groups into one list of heading rows and report rows that match the state's search, and marks
 * the selected report by its decoration. ReportFilterModel holds one filter's ids and names, shows
 * the rows whose lower-cased name contains a search text, and reads and writes ticks through the
 * state. Searches reset the models in full, while mark or tick refreshes emit dataChanged over
 * every shown row.
 */
#include "pages/reports/report_export_models.h"

#include "pages/reports/report_export_catalogue.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QFont>

namespace tessaly {

ReportListModel::ReportListModel(const ReportExportState& state, QObject* parent)
    : QAbstractListModel(parent), m_state(state)
{
    // Fills the rows at once, so the model is usable before any search is typed.
    reload();
}

void ReportListModel::reload()
{
    // A full reset is needed because groups and headings can appear or vanish with the search,
    // which per-row signals could not describe.
    beginResetModel();
    m_lines.clear();
    for (const ReportGroup& group : report_catalogue::reportGroups()) {
        QList<Line> matching;
        for (const QString& id : group.ids) {
            if (m_state.matchesSearch(id))
                matching.append({false, id, m_state.translated(report_catalogue::reportTitle(id))});
        }
        // A group with no matching report gets no heading. Example: a group with ids a and b where
        // only b matches gives its heading, then b. A search that matches nothing leaves zero
        // rows.
        if (matching.isEmpty())
            continue;
        // Heading rows carry an empty id. rowOf, data and flags tell them apart by the heading
        // flag, not by the id.
        m_lines.append({true, {}, m_state.translated(group.name)});
        m_lines.append(matching);
    }
    endResetModel();
}

int ReportListModel::rowOf(const QString& id) const
{
    // A linear scan that skips headings, so an id never maps to a heading row.
    for (int row = 0; row < m_lines.size(); ++row) {
        if (!m_lines.at(row).heading && m_lines.at(row).id == id)
            return row;
    }
    return -1;
}

void ReportListModel::refreshMarks()
{
    // With no rows, index(-1) would be invalid, so no signal is sent. Only the decoration role is
    // named, since a new selection changes only the radio marks.
    if (!m_lines.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_lines.size()) - 1), {Qt::DecorationRole});
}

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    // Guards against indexes left over from before a reset shrank the list.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line& line = m_lines.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return line.text;
        case ReportIdRole:
            return line.id;
        case Qt::DecorationRole:
            if (line.heading)
                return {};
            return iconNamed(line.id == m_state.selectedReport() ? QStringLiteral("radio_button_checked")
                                                                 : QStringLiteral("radio_button_unchecked"),
                             theme::kPrimary);
        case Qt::FontRole:
            if (line.heading) {
                QFont font;
                // Headings use the default font, scaled to 85% and made bold. Example: a 10 pt
                // default gives 8.5 pt.
                font.setPointSizeF(font.pointSizeF() * 0.85);
                font.setBold(true);
                return font;
            }
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const
{
    // Headings get no flags at all, so views neither select nor activate them.
    if (!index.isValid() || index.row() >= m_lines.size() || m_lines.at(index.row()).heading)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

ReportFilterModel::ReportFilterModel(ReportExportState& state, QString filterKey,
                                     const QList<std::pair<QString, QString>>& names, QObject* parent)
    : QAbstractListModel(parent), m_state(state), m_filterKey(std::move(filterKey))
{
    m_ids.reserve(names.size());
    m_names.reserve(names.size());
    m_lowerNames.reserve(names.size());
    for (const auto& [id, name] : names) {
        m_ids.append(id);
        m_names.append(name);
        // Names are lower-cased once here, so each search compares without converting every name
        // again.
        m_lowerNames.append(name.toLower());
    }
    // An empty search shows every row, so m_shown starts as 0 to n-1.
    setSearch({});
}

void ReportFilterModel::setSearch(const QString& lowerText)
{
    beginResetModel();
    m_shown.clear();
    for (int row = 0; row < m_lowerNames.size(); ++row) {
        // A substring match on the pre-lowered names. The caller passes text that is already
        // lower-cased. Example: "sus" matches a name stored as "susu segar".
        if (lowerText.isEmpty() || m_lowerNames.at(row).contains(lowerText))
            m_shown.append(row);
    }
    endResetModel();
}

void ReportFilterModel::refreshTicks()
{
    // Covers only the shown rows. Hidden rows are read again when a later search resets the model.
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {Qt::CheckStateRole});
}

int ReportFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ReportFilterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    // View rows map through m_shown to positions in the id and name lists.
    const int row = m_shown.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return m_names.at(row);
        case FilterIdRole:
            return m_ids.at(row);
        case Qt::CheckStateRole:
            // The tick comes from the shared state, not from this model, so every filter model and
            // the dialog see one set of choices.
            return m_state.isChosen(m_filterKey, m_ids.at(row)) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

bool ReportFilterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_shown.size())
        return false;
    // Any value other than Qt::Checked counts as unticking.
    const bool chosen = value.toInt() == Qt::Checked;
    // The state can refuse the change. Then no signal is sent and the view keeps the old tick.
    if (!m_state.setChosen(m_filterKey, m_ids.at(m_shown.at(index.row())), chosen))
        return false;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // The other lists' enabled flags depend on the total chosen count, so listeners need to hear
    // of every change.
    Q_EMIT chosenChanged();
    return true;
}

Qt::ItemFlags ReportFilterModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return Qt::NoItemFlags;
    const bool ticked = m_state.isChosen(m_filterKey, m_ids.at(m_shown.at(index.row())));
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
    // Ticked rows stay enabled so they can always be unticked. Unticked rows are enabled only
    // while chosenCount, which takes no filter key, is below kMaxChosenIds.
    if (ticked || m_state.chosenCount() < ReportExportState::kMaxChosenIds)
        flags |= Qt::ItemIsEnabled;
    return flags;
}

}  // namespace tessaly

#include "moc_report_export_models.cpp"
