#pragma once

// The test knobs: failures and latency injected per path, values of the configuration, the
// announcement, the upgrade notice and the home data changed at run time, and a record of the
// last decrypted requests with their secrets blanked out.

#include "core/json.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace devserver {

struct Fault {
    // "" (latency only), "envelope", "http500", "garbage", "array", or one that shapes the real
    // answer's body: "truncate" (cut off half-way), "huge" (50 MB without a length), "declared"
    // (a length of 10 GiB, then nothing more).
    std::string mode;
    int latencyMs = 0;
    int code = 500;
    std::string message = "服务器繁忙，请稍后再试";
    // How many more requests it applies to; negative means until cleared.
    int remaining = -1;
};

class AdminState {
public:
    // A path ending in "*" matches every path that starts with the part before it.
    void setFault(const std::string &path, const Fault &fault);
    void clearFaults();
    // The fault for a request to `path`, counting it against the fault's remaining uses.
    std::optional<Fault> takeFault(const std::string &path);

    // Merges `values` into the named section; a null value removes the key.
    void patch(const std::string &section, const Json &values);
    void resetPatches();
    Json apply(const std::string &section, Json seed) const;

    void record(Json entry);
    Json lastRequests(int count) const;
    void clearRequests();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
    std::map<std::string, Json> m_patches;
    std::deque<Json> m_requests;
    std::int64_t m_sequence = 0;
};

// A copy with every "password" and "auth_token" value, at any depth, replaced by "***".
Json redactSecrets(const Json &value);

} // namespace devserver
