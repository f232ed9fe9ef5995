#include "monitor/process_book.h"

#include "platform/accounts.h"
#include "platform/system_info.h"

namespace {

// Beyond this many known processes the book starts again: a busy machine
// runs far more processes than it keeps alive.
constexpr size_t kMostKnown = 4096;
// A chain of parents longer than this is cut: it cannot be a real one.
constexpr int kDeepestParent = 64;

} // namespace

const std::string& ProcessBook::RecordOf(int pid)
{
    if (m_known.size() > kMostKnown)
        m_known.clear();
    return Describe(pid, 0).record;
}

std::string ProcessBook::Ended(int pid)
{
    const std::string id = std::to_string(pid);
    return id + " 已结束" + '\0' + id;
}

const ProcessBook::Known& ProcessBook::Describe(int pid, int depth)
{
    // A process known already costs one read: its start time.
    const auto it = m_known.find(pid);
    if (it != m_known.end() && it->second.started != 0 && platform::ProcessStartTime(pid) == it->second.started)
        return it->second;
    const platform::ProcessFacts facts = platform::ReadProcessFacts(pid);
    const std::string id = std::to_string(pid);
    Known described;
    if (!facts.found) {
        described = {0, Ended(pid), id, {}};
    } else {
        // The parents first: the book may grow meanwhile.
        Known parent;
        if (facts.parent > 0 && depth < kDeepestParent)
            parent = Describe(facts.parent, depth + 1);
        const char nul = '\0';
        const std::string user = facts.uid ? platform::UserName(*facts.uid) : std::string();
        const std::string loginUser = facts.loginUid ? platform::UserName(*facts.loginUid) : std::string();
        described.started = facts.started;
        described.chain = facts.name + " " + id + (parent.chain.empty() ? "" : " ← " + parent.chain);
        described.lineage = nul + id + nul + facts.name + parent.lineage;
        described.record = id + " " + facts.name + (user.empty() ? "" : " (" + user + ")") + nul + id + nul
            + facts.name + nul + platform::ProcessExecutable(pid) + nul + (facts.uid ? std::to_string(*facts.uid) : "")
            + nul + user + nul + (facts.loginUid ? std::to_string(*facts.loginUid) : "") + nul + loginUser + nul
            + described.chain + parent.lineage;
    }
    return m_known[pid] = std::move(described);
}
