/*
 * Connects a master list's part-click signal to the party actions. Part "ID" copies the full id,
 * part "Foto" opens the photo preview over the list, and any other part is ignored.
 */
#include "pages/parties/party_row_clicks.h"

#include "pages/master_data/party_photo_index.h"
#include "pages/parties/party_cells.h"
#include "platform/platform_plugins.h"
#include "ui/lists/master_list.h"
#include "ui/photo_preview.h"
#include "workspace/workspace.h"

namespace tessaly {

void answerPartyRowClicks(MasterList* list, Workspace& workspace, ShellActions& shell, const PartyPhotoIndex* photos,
                          const QString& kind)
{
    // The list is the connection's context, so the handler is dropped along with the list.
    // workspace, shell and the photo index are used by reference and must outlive it, and photos
    // must be non-null whenever a "Foto" part can be clicked.
    QObject::connect(list, &MasterList::rowPartClicked, list,
                     [list, &workspace, &shell, photos, kind](const QString& id, const QString& part) {
                         if (part == QLatin1String("ID"))
                             copyPartyId(*workspace.plugins().services, shell, id);
                         else if (part == QLatin1String("Foto"))
                             showPhotoPreview(list, photos->photoOf(id), QStringLiteral("Foto ") + kind);
                     });
}

}  // namespace tessaly
