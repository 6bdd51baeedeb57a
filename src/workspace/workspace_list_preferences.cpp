/*
 * Keeps each list page's selection, view mode and sort order in the window's data, and stores the
 * view mode and sort order per signed-in user in the settings store. The setters change the window
 * first and hand the save to runAction without awaiting it. loadListPreferences reads both
 * settings of every page at once and applies them in one state change.
 */
#include "workspace/workspace.h"

#include "core/async.h"
#include "data/database/settings_store.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/list_sort.h"

#include <QPointer>

#include <exception>
#include <vector>

namespace tessaly {

namespace {

// Only a stored "list" turns list mode on when read back; any other text leaves the page in card
// mode.
const QString kListModeValue = QStringLiteral("list");
const QString kCardModeValue = QStringLiteral("card");

// Settings keys are per user and page: user "USR-001" with page "p" gives "list_view_USR-001_p".
QString listViewKey(const QString& userId, const QString& page)
{
    return QStringLiteral("list_view_") + userId + QLatin1Char('_') + page;
}

QString listSortKey(const QString& userId, const QString& page)
{
    return QStringLiteral("list_sort_") + userId + QLatin1Char('_') + page;
}

}  // namespace

// operator[] creates the list's set on first use; inserting a present id or removing an absent one
// leaves it as it was.
void Workspace::toggleSelection(const QString& listKey, const QString& itemId, bool selected)
{
    update([&listKey, &itemId, selected](WorkspaceData& data) {
        QSet<QString>& ids = data.selections[listKey];
        if (selected)
            ids.insert(itemId);
        else
            ids.remove(itemId);
    });
}

bool Workspace::showsListView(const QString& page) const
{
    return m_data.listViewPages.contains(page);
}

// Pages with no stored or chosen sort get kDefaultSortCode.
QString Workspace::listSort(const QString& page) const
{
    return m_data.listSorts.value(page, kDefaultSortCode);
}

void Workspace::setListView(const QString& page, bool listMode)
{
    update([&page, listMode](WorkspaceData& data) {
        if (listMode)
            data.listViewPages.insert(page);
        else
            data.listViewPages.remove(page);
    });
    // The save is not awaited, so the shown mode never waits on it.
    SettingsStore settings(database());
    runAction(QStringLiteral("save the list view"), settings.saveSetting(listViewKey(m_data.signedInUserId, page),
                                                                         listMode ? kListModeValue : kCardModeValue));
}

void Workspace::setListSort(const QString& page, const QString& sortCode)
{
    // Unlike a read-back value, this code is not checked with isSortCode.
    update([&page, &sortCode](WorkspaceData& data) { data.listSorts.insert(page, sortCode); });
    SettingsStore settings(database());
    runAction(QStringLiteral("save the list order"),
              settings.saveSetting(listSortKey(m_data.signedInUserId, page), sortCode));
}

// Only adds list pages and sorts, never removes them, so a stored "card" does not undo a mode set
// earlier in this period.
QCoro::Task<> Workspace::loadListPreferences()
{
    QPointer<Workspace> self(this);
    SettingsStore settings(database());
    const QString userId = m_data.signedInUserId;
    const QStringList& pages = listPage::all();
    // The views of every page, then their orders: all twelve reads start at once.
    std::vector<QCoro::Task<std::optional<QString>>> readings;
    // Views fill indexes 0 to n-1 and sorts n to 2n-1; with six pages the sort of page 2 sits at
    // index 8.
    for (const QString& page : pages)
        readings.push_back(settings.setting(listViewKey(userId, page)));
    for (const QString& page : pages)
        readings.push_back(settings.setting(listSortKey(userId, page)));

    std::exception_ptr failure;
    QList<std::optional<QString>> values;
    // Every reading is awaited even after a failure, and only the first exception is kept.
    for (auto& reading : readings) {
        try {
            values.append(co_await std::move(reading));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            // A placeholder keeps later values at their index.
            values.append(std::nullopt);
        }
    }
    // Without all twelve the defaults stay.
    if (failure)
        std::rethrow_exception(failure);
    if (!self)
        co_return;
    update([&pages, &values](WorkspaceData& data) {
        for (qsizetype index = 0; index < pages.size(); ++index) {
            const std::optional<QString>& view = values.at(index);
            const std::optional<QString>& sort = values.at(pages.size() + index);
            // An absent value never equals kListModeValue, so it leaves the page as it is.
            if (view == kListModeValue)
                data.listViewPages.insert(pages.at(index));
            // An unknown code is ignored, and the page keeps its current or default sort.
            if (sort && isSortCode(*sort))
                data.listSorts.insert(pages.at(index), *sort);
        }
    });
}

}  // namespace tessaly
