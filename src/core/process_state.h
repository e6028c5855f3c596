// Process-wide singletons (configuration, store, translations) register how
// to drop themselves, so a restore or a test can start them afresh from the
// files in the working directory.
#pragma once

namespace vlx::core {

void register_reset(void (*reset)());
// Drops every registered singleton; each is rebuilt on its next use.
void reset_process_state();

}  // namespace vlx::core
