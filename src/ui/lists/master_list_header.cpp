/*
 * Builds the list-mode column header: one elided label per column of the page, plus a summary
 * label and a status label, all placed by arrange. arrange runs on resize, on show, on a change of
 * the contents rect and on the window's resize. It decides from the header's and the window's
 * widths whether the columns fit, places the labels in the same cells the rows use, and emits
 * showsColumnsChanged only when that answer changes. showEvent hooks the current window so its
 * resizes are heard.
 */
#include "ui/lists/master_list_header.h"

#include "ui/elided_label.h"
#include "ui/lists/master_columns.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kHeight = 44;
// 48 is the same lead as in masterColumnsArea; the summary starts a further 56 pixels in.
constexpr int kSummaryIndent = 48 + 56;
constexpr int kStatusWidth = 150;

}  // namespace

MasterListHeader::MasterListHeader(const QString& page, QWidget* parent)
    : QFrame(parent),
      m_page(page),
      m_summary(new QLabel(masterHeaderSummary(page), this)),
      m_status(new QLabel(QStringLiteral("Status dan Tindakan"), this))
{
    setObjectName(QStringLiteral("masterListHeader"));
    setFixedHeight(kHeight);
    const QList<MasterColumn> columns = masterColumns(page);
    // Labels are made in column order, so m_columnLabels and the cells from masterColumnCells
    // share their indexes; a page without columns gets none.
    for (qsizetype index = 0; index < columns.size(); ++index) {
        auto* label = new ElidedLabel(this);
        label->setFullText(columns.at(index).label);
        theme::setRole(label, "columnLabel");
        label->setAlignment(Qt::AlignVCenter |
                            (masterColumnAlignsRight(columns, index) ? Qt::AlignRight : Qt::AlignLeft));
        m_columnLabels.append(label);
    }
    m_summary->setObjectName(QStringLiteral("headerSummary"));
    m_status->setObjectName(QStringLiteral("headerStatus"));
    m_status->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    for (QLabel* label : {m_summary, m_status})
        theme::setRole(label, "columnLabel");
}

void MasterListHeader::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The contents rect changes when MasterList sets the right margin for the rows' scroll bar.
    if (event->type() == QEvent::ContentsRectChange)
        arrange();
}

bool MasterListHeader::eventFilter(QObject* watched, QEvent* event)
{
    // The window's width alone can decide whether columns show, so its resize re-arranges even
    // when the header keeps its size.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        arrange();
    return QFrame::eventFilter(watched, event);
}

void MasterListHeader::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    arrange();
}

void MasterListHeader::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The header follows the window's width as well as its own.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    arrange();
}

void MasterListHeader::arrange()
{
    const bool shows = showsMasterColumns(m_page, width(), window()->width());
    // The right margin is the rows' scroll bar, which the cells do not reach over.
    const QRect band(0, 0, contentsRect().right() + 1, kHeight - 1);
    const QList<QRect> cells = masterColumnCells(masterColumns(m_page), masterColumnsArea(band));
    for (qsizetype index = 0; index < m_columnLabels.size(); ++index) {
        // Hidden labels still get their cells, so they are in place as soon as they show.
        m_columnLabels.at(index)->setVisible(shows);
        m_columnLabels.at(index)->setGeometry(cells.at(index));
    }
    m_summary->setVisible(!shows);
    m_status->setVisible(!shows);
    const QRect area = masterColumnsArea(band);
    // The status label's right edge sits on the area's right edge; with a band 985 wide the area
    // ends at 976 and the label starts at 827.
    m_status->setGeometry(area.right() + 1 - kStatusWidth, 0, kStatusWidth, band.height());
    // The summary runs from 104 to one grid step short of the status label and collapses to zero
    // width rather than go negative.
    m_summary->setGeometry(kSummaryIndent, 0, std::max(0, m_status->x() - kSummaryIndent - theme::kGrid),
                           band.height());
    // m_showsColumns starts false, so the first arrange with room emits true and one without room
    // emits nothing.
    if (shows != m_showsColumns) {
        m_showsColumns = shows;
        Q_EMIT showsColumnsChanged(shows);
    }
}

}  // namespace tessaly

#include "moc_master_list_header.cpp"
