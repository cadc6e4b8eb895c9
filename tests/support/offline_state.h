#pragma once

// A PcState with no backend over a store of its own, restored: where tests of the screens' state
// start when no server takes part.

#include "state/pc_state.h"
#include "state/preferences_store.h"

#include <QString>

#include <memory>

namespace testsupport {

// The store lives in `dataDir` without the Secret Service; `options` is set to it, for tests
// that open the same store themselves.
std::unique_ptr<PcState> offlineState(const QString &dataDir, PreferencesStore::Options &options);

} // namespace testsupport
