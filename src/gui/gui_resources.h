#pragma once

namespace slm {

// Registers the icons compiled into the GUI library (a static library's resources are not
// registered on their own). Idempotent; call before the first icon is loaded.
void ensureGuiResources();

}  // namespace slm
