/*
 * Keeps the state a test can change on a running server, and the request log it can read back.
 * Faults are used up as requests take them, while patches stay and are laid over a copy of the
 * seed at each apply(). One mutex guards all three stores for the length of each method, and
 * results leave as copies.
 */
#include "admin.h"

namespace devserver {

namespace {

constexpr size_t kRequestLogSize = 500;

} // namespace

void AdminState::setFault(const std::string &path, const Fault &fault)
{
    std::lock_guard lock(m_mutex);
    // A fault with no mode and no delay would do nothing, so setting one clears that path.
    if (fault.mode.empty() && fault.latencyMs <= 0)
        m_faults.erase(path);
    else
        m_faults[path] = fault;
}

void AdminState::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::optional<Fault> AdminState::takeFault(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    auto found = m_faults.find(path);
    if (found == m_faults.end()) {
        for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
            const std::string &key = it->first;
            if (!key.empty() && key.back() == '*'
                && path.compare(0, key.size() - 1, key, 0, key.size() - 1) == 0) {
                found = it;
                break;
            }
        }
    }
    if (found == m_faults.end())
        return std::nullopt;
    // Copied first, because the last use erases the entry. With remaining at 2, two calls return
    // the fault and a third finds nothing.
    Fault fault = found->second;
    if (found->second.remaining > 0 && --found->second.remaining == 0)
        m_faults.erase(found);
    return fault;
}

void AdminState::patch(const std::string &section, const Json &values)
{
    std::lock_guard lock(m_mutex);
    Json &current = m_patches[section];
    if (!current.is_object())
        current = Json::object();
    // Nulls are stored as well: apply() needs them to know which seed keys to drop.
    for (auto it = values.begin(); it != values.end(); ++it)
        current[it.key()] = it.value();
}

void AdminState::resetPatches()
{
    std::lock_guard lock(m_mutex);
    m_patches.clear();
}

Json AdminState::apply(const std::string &section, Json seed) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_patches.find(section);
    if (found == m_patches.end())
        return seed;
    for (auto it = found->second.begin(); it != found->second.end(); ++it) {
        if (it.value().is_null())
            seed.erase(it.key());
        else
            seed[it.key()] = it.value();
    }
    return seed;
}

void AdminState::record(Json entry)
{
    std::lock_guard lock(m_mutex);
    // Clearing the log does not restart the numbering. After 501 records the log holds 2 to 501.
    entry["seq"] = ++m_sequence;
    m_requests.push_back(std::move(entry));
    while (m_requests.size() > kRequestLogSize)
        m_requests.pop_front();
}

Json AdminState::lastRequests(int count) const
{
    std::lock_guard lock(m_mutex);
    Json out = Json::array();
    // A negative count gives an empty list.
    const size_t n = std::min(m_requests.size(), size_t(std::max(count, 0)));
    for (size_t i = m_requests.size() - n; i < m_requests.size(); ++i)
        out.push_back(m_requests[i]);
    return out;
}

void AdminState::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

Json redactSecrets(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "password" || it.key() == "auth_token")
                out[it.key()] = "***";
            else
                out[it.key()] = redactSecrets(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &element : value)
            out.push_back(redactSecrets(element));
        return out;
    }
    return value;
}

} // namespace devserver
