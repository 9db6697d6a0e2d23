#pragma once

namespace slm {

// Where a logged row stands with the broker (the store's `published` column).
enum class PublishState {
    NoBroker,   // NULL: recorded while no broker was configured; never sent
    Waiting,    // 0: waits for the broker's acknowledgement
    Published,  // 1: the broker acknowledged it
};

}  // namespace slm
