/*
 * Fills in the caller's store options, hands them to a state built without a backend, and runs its
 * restore to the end before returning it.
 */
#include "support/offline_state.h"

#include "support/task_runner.h"

namespace testsupport {

std::unique_ptr<PcState> offlineState(const QString &dataDir, PreferencesStore::Options &options)
{
    options.dataDir = dataDir;
    options.useSecretService = false;
    auto pc = std::make_unique<PcState>(PcApi(std::nullopt));
    pc->setStoreOptions(options);
    runTask(pc->restore());
    return pc;
}

} // namespace testsupport
