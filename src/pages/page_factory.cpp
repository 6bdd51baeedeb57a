#include "pages/page_factory.h"

#include "pages/pending_page.h"

namespace tessaly {

QWidget* buildPage(int page, Workspace& /*workspace*/, ShellActions& /*actions*/, QWidget* parent)
{
    return new PendingPage(page, parent);
}

}  // namespace tessaly
