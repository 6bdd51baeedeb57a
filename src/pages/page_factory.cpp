#include "pages/page_factory.h"

#include "pages/pending_page.h"
#include "pages/selling/pos_page.h"

namespace tessaly {

QWidget* buildPage(int page, Workspace& workspace, ShellActions& actions, QWidget* parent)
{
    if (page == 0)
        return new PosPage(workspace, actions, parent);
    return new PendingPage(page, parent);
}

}  // namespace tessaly
