#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace tessaly {

class ReportExportState;

// The report list of the export dialog: per report group with a matching id its name as a heading (not
// selectable), then the matching reports with a radio mark, filled for the selected one.
class ReportListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int ReportIdRole = Qt::UserRole + 1;

    explicit ReportListModel(const ReportExportState& state, QObject* parent = nullptr);

    // Re-reads the matching reports (after a search) and the selection.
    void reload();
    // The row of a report, -1 when it is not listed.
    int rowOf(const QString& id) const;
    // The radio marks follow the selected report.
    void refreshMarks();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Line {
        bool heading = false;
        QString id;
        QString text;
    };
    const ReportExportState& m_state;
    QList<Line> m_lines;
};

// The names of one filter list with a tick box each, limited to those containing the search text. Unticked rows
// are disabled while the most ids are chosen.
class ReportFilterModel final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int FilterIdRole = Qt::UserRole + 1;

    ReportFilterModel(ReportExportState& state, QString filterKey, const QList<std::pair<QString, QString>>& names,
                      QObject* parent = nullptr);

    const QString& filterKey() const { return m_filterKey; }
    bool hasNames() const { return !m_ids.isEmpty(); }
    // Shows the names that contain the (trimmed, lower-case) text.
    void setSearch(const QString& lowerText);
    // Every row may have changed its tick or whether it can be ticked.
    void refreshTicks();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // A tick was added or taken away.
    void chosenChanged();

private:
    ReportExportState& m_state;
    QString m_filterKey;
    QStringList m_ids;
    QStringList m_names;
    QStringList m_lowerNames;
    QList<int> m_shown;
};

}  // namespace tessaly
