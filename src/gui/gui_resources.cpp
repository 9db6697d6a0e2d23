/*
 * Registers the icon resources once, on the first call.
 */
#include "gui/gui_resources.h"

#include <QtGlobal>

// Outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void registerIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace slm {

void ensureGuiResources()
{
    static const bool registered = [] {
        registerIcons();
        return true;
    }();
    (void)registered;
}

}  // namespace slm
