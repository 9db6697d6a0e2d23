/*
 * Looks up a key description by index in kMeterKeys. An index outside 0..5 gives nullptr.
 */
#include "core/protocol/meter_commands.h"

namespace slm {

const MeterKeySpec* meterKey(int index)
{
    if (index < 0 || index >= static_cast<int>(kMeterKeys.size()))
        return nullptr;
    return &kMeterKeys[static_cast<std::size_t>(index)];
}

}  // namespace slm
