#pragma once

#include <QString>

namespace tessaly {

class MasterList;
class PartyPhotoIndex;
class ShellActions;
class Workspace;

// Answers the clicks on the parts of the customers' or suppliers' rows: a click on the id copies the full id
// ("ID disalin"), a click on the avatar's photo shows it in the preview titled "Foto " + kind.
void answerPartyRowClicks(MasterList* list, Workspace& workspace, ShellActions& shell, const PartyPhotoIndex* photos,
                          const QString& kind);

}  // namespace tessaly
