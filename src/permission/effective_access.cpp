#include "permission/effective_access.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "permission/access_match.h"
#include "platform/accounts.h"
#include "platform/fs_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>

namespace {

using Tag = platform::AccessRule::Tag;

constexpr unsigned kRead = 4, kWrite = 2, kExecute = 1;

std::string PermsText(unsigned perms)
{
    return {perms & kRead ? 'r' : '-', perms & kWrite ? 'w' : '-', perms & kExecute ? 'x' : '-'};
}

// Names looked up once per thread: a walk asks for the same few again and
// again, and each lookup may read the account files.
const std::string& NameOf(uint32_t id, bool group)
{
    thread_local std::unordered_map<uint64_t, std::string> names;
    const uint64_t key = (uint64_t(group) << 32) | id;
    auto [it, added] = names.try_emplace(key);
    if (added)
        it->second = group ? platform::GroupName(id) : platform::UserName(id);
    return it->second;
}

struct Bits {
    bool allowed = false;
    std::string reason;
};

// The permission bits an operation asks of the entry itself (delete asks
// them of the folder holding it).
unsigned WantedOf(Operation operation)
{
    switch (operation) {
    case Operation::Read: return kRead;
    case Operation::Write: return kWrite;
    case Operation::Execute: return kExecute;
    case Operation::Create: return kWrite | kExecute;
    case Operation::Delete: return 0;
    }
    return 0;
}

// The access check of acl(5): the owner entry; a named user's entry with
// the mask; the owning group's and named groups' entries, any one of those
// that match granting it (with the mask), none falling through to other;
// other. As the kernel does, a list whose mask is empty is not read at all
// (the mode's group and other bits decide). uid 0 reads and writes
// everything, searches every folder and runs a file with any execute bit.
Bits CheckBits(const Credentials& who, const ObjectFacts& object, unsigned wanted)
{
    if (who.IsRoot()) {
        if ((wanted & kExecute) && !object.isFolder && !(object.mode & 0111))
            return {false, "超级用户：没有执行位"};
        return {true, "超级用户"};
    }
    const auto mask = std::find_if(object.rules.begin(), object.rules.end(),
                                   [](const platform::AccessRule& rule) { return rule.tag == Tag::Mask; });
    const unsigned maskPerms = mask == object.rules.end() ? 07 : mask->perms;
    const std::string maskText = mask == object.rules.end() ? "" : "（掩码 " + PermsText(maskPerms) + "）";
    auto masked = [&](const platform::AccessRule& rule, const std::string& named) {
        return Bits {(rule.perms & maskPerms & wanted) == wanted, named + " " + PermsText(rule.perms) + maskText};
    };
    for (const platform::AccessRule& rule : object.rules)
        if (rule.tag == Tag::Owner && who.uid == object.uid)
            return {(rule.perms & wanted) == wanted, "所有者 " + NameOf(object.uid, false) + " " + PermsText(rule.perms)};
    // The kernel reads an access list only while its mask grants something:
    // with an empty mask, owning group and other decide by the mode alone.
    if (mask != object.rules.end() && maskPerms == 0) {
        if (std::find(who.groups.begin(), who.groups.end(), object.gid) != who.groups.end())
            return {wanted == 0, "所属组 " + NameOf(object.gid, true) + " ---（掩码 ---）"};
        const unsigned other = object.mode & 07;
        return {(other & wanted) == wanted, "其他 " + PermsText(other) + "（掩码为空，访问列表不计）"};
    }
    for (const platform::AccessRule& rule : object.rules)
        if (rule.tag == Tag::User && who.uid == rule.id)
            return masked(rule, "用户 " + NameOf(rule.id, false));
    std::optional<Bits> firstGroup;
    for (const platform::AccessRule& rule : object.rules) {
        const bool group = rule.tag == Tag::OwningGroup || rule.tag == Tag::Group;
        if (!group || std::find(who.groups.begin(), who.groups.end(), rule.id) == who.groups.end())
            continue;
        Bits bits = masked(rule, (rule.tag == Tag::OwningGroup ? "所属组 " : "组 ") + NameOf(rule.id, true));
        if (bits.allowed)
            return bits;
        if (!firstGroup)
            firstGroup = std::move(bits);
    }
    if (firstGroup)
        return *firstGroup;
    for (const platform::AccessRule& rule : object.rules)
        if (rule.tag == Tag::Other)
            return {(rule.perms & wanted) == wanted, "其他 " + PermsText(rule.perms)};
    return {false, "其他 ---"};
}

// A refusal beyond the list: what the list granted is not given.
Verdict RefusedBeyond(const std::string& reason)
{
    return {false, true, reason};
}

// What refuses any change to the object itself, whatever the list grants: a
// read-only mount, the immutable flag. True when `verdict` became that.
bool RefuseChange(const ObjectFacts& object, Verdict& verdict)
{
    if (object.mount.readOnly)
        verdict = RefusedBeyond("只读挂载");
    else if (object.immutable)
        verdict = RefusedBeyond("不可修改标记");
    else
        return false;
    return true;
}

} // namespace

std::optional<Credentials> CredentialsOf(const std::string& account)
{
    const AccountIdentity identity = ResolveAccount(account);
    if (identity.everyone)
        return Credentials {};
    if (identity.uid) {
        if (auto groups = platform::GroupsOfUser(*identity.uid))
            return Credentials {identity.uid, std::move(*groups)};
        if (!identity.gid || *identity.gid == *identity.uid)
            return Credentials {identity.uid, {}}; // a user id with no account
    }
    if (identity.gid)
        return Credentials {std::nullopt, {*identity.gid}};
    return std::nullopt;
}

Verdict Decide(Operation operation, const Credentials& who, const ObjectFacts& entry, const FolderAccess& folder)
{
    Verdict verdict;
    auto fromBits = [&](const Bits& bits) { verdict = {bits.allowed, false, bits.reason}; };
    switch (operation) {
    case Operation::Read:
        fromBits(CheckBits(who, entry, kRead));
        break;
    case Operation::Write:
        fromBits(CheckBits(who, entry, kWrite));
        if (verdict.allowed && !RefuseChange(entry, verdict) && entry.appendOnly)
            verdict.reason += "，只能追加（追加标记）";
        break;
    case Operation::Execute:
        fromBits(CheckBits(who, entry, kExecute));
        if (verdict.allowed && !entry.isFolder && entry.mount.noExec)
            verdict = RefusedBeyond("不可执行挂载");
        break;
    case Operation::Create:
        if (!entry.isFolder)
            return {};
        fromBits(CheckBits(who, entry, kWrite | kExecute));
        if (verdict.allowed)
            RefuseChange(entry, verdict);
        break;
    case Operation::Delete: {
        // Removing or replacing a name changes the folder holding it.
        const ObjectFacts& above = folder.facts;
        const Bits bits = CheckBits(who, above, kWrite | kExecute);
        verdict = {bits.allowed, false, "上级文件夹：" + bits.reason};
        if (!verdict.allowed)
            break;
        const bool sticky = (above.mode & S_ISVTX) && !who.IsRoot() && who.uid != entry.uid && who.uid != above.uid;
        if (above.mount.readOnly)
            verdict = RefusedBeyond("只读挂载");
        else if (above.immutable)
            verdict = RefusedBeyond("上级文件夹有不可修改标记");
        else if (above.appendOnly)
            verdict = RefusedBeyond("上级文件夹只能追加（追加标记）");
        else if (entry.immutable)
            verdict = RefusedBeyond("不可修改标记");
        else if (entry.appendOnly)
            verdict = RefusedBeyond("追加标记");
        else if (sticky)
            verdict = RefusedBeyond("粘滞位：只有所有者 " + NameOf(entry.uid, false) + " 可删除");
        else if (entry.isFolder && entry.mountRoot)
            verdict = RefusedBeyond("挂载点");
        break;
    }
    }
    if (!folder.reachable)
        verdict = {false, verdict.allowed || verdict.surprising, folder.blocked};
    return verdict;
}

FolderAccess EnterFolder(const Credentials& who, const ObjectFacts& facts, const std::function<std::string()>& path,
                         const FolderAccess* above)
{
    FolderAccess access {facts, true, {}};
    if (above && !above->reachable) {
        access.reachable = false;
        access.blocked = above->blocked;
    } else if (!CheckBits(who, facts, kExecute).allowed) {
        access.reachable = false;
        access.blocked = "上级文件夹 " + EscapeControls(WithoutFolderSlash(path())) + " 不可进入";
    }
    return access;
}

bool FileMayGiveRow(Operation operation, const Credentials& who, const FolderAccess& folder)
{
    switch (operation) {
    case Operation::Create: return false;
    case Operation::Delete: return CheckBits(who, folder.facts, kWrite | kExecute).allowed;
    default: return true;
    }
}

bool ListCanMatter(Operation operation, const Credentials& who, const platform::FolderEntry& entry)
{
    // Without the list, the mode's group bits are the mask's: what neither
    // they nor other's bits hold, no entry of a list can grant but the
    // owner's, and the owner's are the mode's.
    const unsigned wanted = WantedOf(operation);
    if (entry.isFolder || who.IsRoot() || who.uid == entry.uid || wanted == 0)
        return entry.isFolder;
    return (((entry.mode >> 3) & wanted) == wanted) || ((entry.mode & wanted) == wanted);
}

bool ReadFacts(int folderFd, const platform::FolderEntry& entry, const platform::MountFlags& folderMount,
               ObjectFacts& facts, bool readList)
{
    facts.mode = entry.mode;
    facts.uid = entry.uid;
    facts.gid = entry.gid;
    facts.isFolder = entry.isFolder;
    facts.immutable = entry.immutable;
    facts.appendOnly = entry.appendOnly;
    facts.mountRoot = entry.mountRoot;
    facts.mount = entry.isFolder && entry.mountRoot ? platform::MountFlagsAt(folderFd, entry.name) : folderMount;
    if (readList)
        return platform::ReadAccessRules(folderFd, entry.name, entry, facts.rules);
    platform::ModeAccessRules(entry, facts.rules);
    return true;
}

std::optional<FolderAccess> FolderAccessOf(const Credentials& who, const std::string& path)
{
    // Down from "/", as the kernel walks a path, links followed.
    platform::UniqueFd at = platform::OpenPath("/", O_PATH | O_DIRECTORY);
    std::string walked = "/";
    std::optional<FolderAccess> access;
    auto enter = [&]() {
        platform::FolderEntry entry;
        if (!at.IsOpen() || !platform::DescribeEntry(at.Get(), ".", entry))
            return false;
        ObjectFacts facts;
        if (!ReadFacts(at.Get(), entry, platform::MountFlagsOf(at.Get()), facts, true))
            return false;
        access = EnterFolder(who, facts, [&] { return walked; }, access ? &*access : nullptr);
        return true;
    };
    if (!enter())
        return std::nullopt;
    for (const std::string_view part : platform::SplitPath(path)) {
        walked += std::string(part) + "/";
        at = platform::OpenPath(walked, O_PATH | O_DIRECTORY);
        if (!enter())
            return std::nullopt;
    }
    return access;
}
