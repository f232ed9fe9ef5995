/*
 * Keeps a whole file tree in flat arrays. Each file or folder is an entry numbered by its
 * position, and each folder points to a slot holding its children's numbers in name order. Names
 * sit in one shared byte pool, and devices sit in a small table that entries refer to by index.
 * Put, Move and Remove keep the sorted lists exact as changes arrive, while Append adds children
 * unsorted for a bulk listing, sorted later by Seal or the first Children call. Each slot also
 * carries an upper bound of the newest times below its folder, raised on changes and made exact by
 * Renumber. Renumber drops freed numbers, so an Id held from before it no longer names the same
 * entry; Load checks a whole snapshot before replacing the index.
 */
#include "index/file_index.h"

#include "core/file_matching.h"

#include <algorithm>
#include <cstring>

namespace {

// Fill keeps a mode's file-type bits shifted down by 12, and type comparisons mask kBorn off
// before testing against this.
constexpr uint8_t kFolderType = S_IFDIR >> 12;
// A device is stored as a one-byte index into m_devices; the value kMostDevices marks one not in
// the table, which Load accepts and IdOf turns into 0.
constexpr size_t kMostDevices = 255; // past it, ids carry device 0 and a deletion refuses them

// The snapshot: a header, then the columns as they lie in memory.
constexpr char kMagic[8] = {'V', 'L', 'I', 'X', '0', '0', '0', '2'};
// Written byte for byte by Save; Load requires the file to be exactly this header plus the three
// counted parts.
struct Header {
    char magic[8];
    uint64_t entries;
    uint64_t namesSize;
    uint64_t devices;
};

} // namespace

// Starts with the top alone, a nameless folder with its own slot, so every lookup has a folder to
// begin at.
FileIndex::FileIndex()
{
    m_entries.push_back({});
    m_entries[kTop].type = kFolderType;
    m_entries[kTop].children = NewSlot();
}

// A reused slot's list was emptied and marked sorted by Free, so only its time bound needs
// clearing; a new slot grows the three per-slot vectors together, keeping them one length.
FileIndex::Id FileIndex::NewSlot()
{
    if (!m_freeSlots.empty()) {
        const Id slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_newest[slot] = {};
        return slot;
    }
    m_children.emplace_back();
    m_sorted.push_back(true);
    m_newest.emplace_back();
    return static_cast<Id>(m_children.size() - 1);
}

TimeValue FileIndex::NewestBelow(Id folder, bool modified) const
{
    // `folder` must be a folder, as other entries have no slot; after removals the bound may still
    // be above every time left below it, until Renumber.
    const Newest& newest = m_newest[m_entries[folder].children];
    return modified ? newest.modified : newest.created;
}

void FileIndex::RaiseNewest(Id folder, TimeValue modified, TimeValue created)
{
    // Each folder's bound is at least that of any folder below it: where
    // one is high enough, so are those above.
    for (Id at = folder; at != kNone; at = m_entries[at].parent) {
        Newest& newest = m_newest[m_entries[at].children];
        // Example: a file modified at 500 in a folder bounded at 300, whose parent is bounded at
        // 700: the folder rises to 500, and if the parent's creation bound holds too, the walk
        // stops there.
        if (newest.modified >= modified && newest.created >= created)
            return;
        newest.modified = std::max(newest.modified, modified);
        newest.created = std::max(newest.created, created);
    }
}

// What `id` brings to the folders above it: its own times and, for a
// folder, those of what it holds.
void FileIndex::RaiseNewestFor(Id id)
{
    const Entry& at = m_entries[id];
    TimeValue modified = at.modified;
    TimeValue created = Created(id);
    // A folder also hands up its slot's bound, so a moved or refilled folder lifts its new
    // ancestors for everything it holds.
    if (at.children != kNone) {
        modified = std::max(modified, m_newest[at.children].modified);
        created = std::max(created, m_newest[at.children].created);
    }
    RaiseNewest(at.parent, modified, created);
}

platform::FileId FileIndex::IdOf(Id id) const
{
    const Entry& e = m_entries[id];
    // The type goes back to mode bits by Fill's shift; birth nanoseconds are given only when kBorn
    // says born holds them, otherwise the id gets 0.
    return {e.device < m_devices.size() ? m_devices[e.device] : 0, static_cast<uint32_t>(e.type & ~kBorn) << 12,
            e.inode, (e.type & kBorn) ? e.born : 0};
}

bool FileIndex::IsSameObject(Id id, const platform::FileId& now) const
{
    const platform::FileId was = IdOf(id);
    // The device is not compared, only inode, type and birth time.
    return was.inode == now.inode && was.type == now.type && was.bornNs == now.bornNs;
}

std::vector<FileIndex::Id>::const_iterator FileIndex::PlaceOf(const std::vector<Id>& children,
                                                              std::string_view name) const
{
    // Binary search by name: the list must be sorted, which Children ensures for the lists it
    // hands out.
    return std::lower_bound(children.begin(), children.end(), name,
                            [this](Id child, std::string_view n) { return Name(child) < n; });
}

TimeValue FileIndex::Created(Id id) const
{
    const Entry& e = m_entries[id];
    // Without kBorn, Fill stored the created time already in seconds.
    if (!(e.type & kBorn))
        return e.born;
    constexpr int64_t kNs = 1000000000;
    const int64_t below = e.born % kNs; // the nanoseconds, counted up from the second before
    // Example: born -1,500,000,000 ns gives below -500,000,000 and seconds -2, so -2 s plus
    // 500,000,000 ns is passed on, the same instant as -1.5 s.
    const int64_t seconds = e.born / kNs - (below < 0);
    return FileTimeToSeconds({seconds, static_cast<uint32_t>(below < 0 ? below + kNs : below)});
}

const std::vector<FileIndex::Id>& FileIndex::Children(Id folder)
{
    const Id slot = m_entries[folder].children;
    // Lists left unsorted by Append are sorted on first read, so callers get name order.
    if (!m_sorted[slot])
        Seal(folder);
    return m_children[slot];
}

FileIndex::Id FileIndex::Find(Id folder, std::string_view name)
{
    const std::vector<Id>& children = Children(folder);
    const auto at = PlaceOf(children, name);
    return at != children.end() && Name(*at) == name ? *at : kNone;
}

FileIndex::Id FileIndex::FindPath(std::string_view relative)
{
    Id at = kTop;
    for (std::string_view part : platform::SplitPath(relative)) {
        // A path that runs through a file names nothing.
        if (!IsFolder(at))
            return kNone;
        at = Find(at, part);
        if (at == kNone)
            return at;
    }
    return at;
}

FileIndex::Id FileIndex::Put(Id folder, const platform::FolderEntry& entry, bool* made)
{
    if (made)
        *made = false;
    // Find also seals the folder's list, so the insert below lands in name order.
    const Id found = Find(folder, entry.name);
    if (found != kNone) {
        // The same object under the same name keeps its number and, for a folder, its children;
        // another object there is removed with everything below it and a new entry is made.
        if (IsSameObject(found, entry.id)) {
            Fill(m_entries[found], entry);
            RaiseNewestFor(found);
            return found;
        }
        Remove(found);
    }
    const Id id = NewEntry(folder, entry); // may add a slot: the list is taken after
    if (made)
        *made = true;
    std::vector<Id>& children = m_children[m_entries[folder].children];
    children.insert(PlaceOf(children, Name(id)), id);
    RaiseNewestFor(id);
    return id;
}

FileIndex::Id FileIndex::Append(Id folder, const platform::FolderEntry& entry)
{
    // Nothing checks for a name already present, so the caller must not add one twice; the list is
    // sorted by the next Children or SealAll.
    const Id id = NewEntry(folder, entry);
    const Id slot = m_entries[folder].children;
    m_children[slot].push_back(id);
    m_sorted[slot] = false;
    RaiseNewestFor(id);
    return id;
}

void FileIndex::Seal(Id folder)
{
    const Id slot = m_entries[folder].children;
    std::vector<Id>& children = m_children[slot];
    std::sort(children.begin(), children.end(), [this](Id a, Id b) { return Name(a) < Name(b); });
    // Sealed lists are mostly read from then on, so spare capacity left by appending is given
    // back.
    children.shrink_to_fit();
    m_sorted[slot] = true;
}

void FileIndex::SealAll()
{
    for (Id id = 0; id < m_entries.size(); ++id)
        if (m_entries[id].children != kNone && !m_sorted[m_entries[id].children])
            Seal(id);
}

void FileIndex::Renumber()
{
    // Sealed first, so new numbers follow name order within each folder.
    SealAll();
    std::vector<Entry> entries;
    entries.reserve(m_count + 1);
    entries.push_back(m_entries[kTop]);
    // Each folder's entries get consecutive numbers, then each sub-folder's
    // in turn: a level per folder, no recursion.
    std::vector<std::vector<Id>> children(1);
    struct Level {
        Id from;   // its old number
        Id to;     // its new one
        size_t next;
    };
    std::vector<Level> levels {{kTop, kTop, 0}};
    entries[kTop].children = 0;
    while (!levels.empty()) {
        Level& level = levels.back();
        const std::vector<Id>& old = m_children[m_entries[level.from].children];
        // On its first visit a folder's children are all copied next to each other, each with its
        // new parent and no slot yet.
        if (level.next == 0 && !old.empty()) {
            std::vector<Id>& made = children[entries[level.to].children];
            made.reserve(old.size());
            for (Id child : old) {
                made.push_back(static_cast<Id>(entries.size()));
                entries.push_back(m_entries[child]);
                entries.back().parent = level.to;
                entries.back().children = kNone;
            }
        }
        if (level.next == old.size()) {
            levels.pop_back();
            continue;
        }
        const size_t at = level.next++;
        const Id from = old[at];
        // A file needs no level; a sub-folder gets the next new slot and its children are numbered
        // before any later sibling's. Example: top holding folder a and file b, a holding c: a is
        // 1, b is 2, c is 3.
        if (m_entries[from].children == kNone)
            continue;
        // `at` is the child's position in the old list, so the same position in the new list holds
        // its new number.
        const Id to = children[entries[level.to].children][at];
        entries[to].children = static_cast<Id>(children.size());
        children.emplace_back();
        levels.push_back({from, to, 0});
    }
    // Freed entries were never reached and are left behind, so the free lists are emptied along
    // with them.
    m_entries = std::move(entries);
    m_children = std::move(children);
    m_sorted.assign(m_children.size(), true);
    m_freeEntries.clear();
    m_freeSlots.clear();
    CompactNames();
    // Made exact again: an entry is numbered after its folder, so going
    // back from the last, a folder's bound is whole before it is handed up.
    m_newest.assign(m_children.size(), {});
    for (Id id = static_cast<Id>(m_entries.size()) - 1; id != kTop; --id) {
        const Entry& at = m_entries[id];
        Newest& above = m_newest[m_entries[at.parent].children];
        above.modified = std::max(above.modified, at.modified);
        above.created = std::max(above.created, Created(id));
        if (at.children != kNone) {
            above.modified = std::max(above.modified, m_newest[at.children].modified);
            above.created = std::max(above.created, m_newest[at.children].created);
        }
    }
}

FileIndex::Id FileIndex::NewEntry(Id folder, const platform::FolderEntry& entry)
{
    Id id;
    if (!m_freeEntries.empty()) {
        id = m_freeEntries.back();
        m_freeEntries.pop_back();
    } else {
        id = static_cast<Id>(m_entries.size());
        m_entries.emplace_back();
    }
    Entry& at = m_entries[id];
    // Cleared first so that Fill sees no slot and gives a folder a fresh one; a name is pooled
    // anew even when the same bytes already exist.
    at = {};
    at.parent = folder;
    at.nameAt = PoolName(entry.name);
    at.nameSize = static_cast<uint16_t>(entry.name.size());
    Fill(at, entry);
    ++m_count;
    return id;
}

void FileIndex::Fill(Entry& at, const platform::FolderEntry& entry)
{
    const uint8_t type = static_cast<uint8_t>((entry.id.type >> 12) & 0xF);
    const bool folder = type == kFolderType;
    // A folder filled again keeps its slot, and with it its children.
    if (folder && at.children == kNone)
        at.children = NewSlot();
    at.type = type | (entry.id.bornNs != 0 ? kBorn : 0);
    at.size = entry.size;
    at.inode = entry.id.inode;
    // born holds birth nanoseconds when known, otherwise the created time in seconds; kBorn tells
    // Created and IdOf which.
    at.born = entry.id.bornNs != 0 ? entry.id.bornNs : FileTimeToSeconds(entry.created);
    at.modified = FileTimeToSeconds(entry.modified);
    // A linear search of at most 255 devices; one beyond that gets the marker kMostDevices.
    const auto device = std::find(m_devices.begin(), m_devices.end(), entry.id.device);
    if (device != m_devices.end())
        at.device = static_cast<uint8_t>(device - m_devices.begin());
    else if (m_devices.size() < kMostDevices) {
        at.device = static_cast<uint8_t>(m_devices.size());
        m_devices.push_back(entry.id.device);
    } else
        at.device = kMostDevices;
}

void FileIndex::Remove(Id id)
{
    // Removing kNone, the top or an entry already freed (type 0) does nothing.
    if (id == kTop || id == kNone || m_entries[id].type == 0)
        return;
    const Id parent = m_entries[id].parent;
    std::vector<Id>& siblings = m_children[m_entries[parent].children];
    // Only the removed entry leaves its parent's list; entries below go with their own slots,
    // which Free empties.
    const auto listed = std::find(siblings.begin(), siblings.end(), id);
    if (listed != siblings.end())
        siblings.erase(listed);
    // Below it, a level at a time: no recursion however deep.
    std::vector<Id> pending {id};
    while (!pending.empty()) {
        const Id at = pending.back();
        pending.pop_back();
        if (m_entries[at].children != kNone)
            for (Id child : m_children[m_entries[at].children])
                pending.push_back(child);
        Free(at);
    }
    // Example: with a 3 MiB pool, 2 MiB dead rebuilds it; 1 MiB dead waits.
    if (m_deadNameBytes > (1u << 20) && m_deadNameBytes > m_names.size() / 2)
        CompactNames();
}

void FileIndex::RemoveBelow(Id folder)
{
    if (!IsFolder(folder))
        return;
    // A copy, since Remove erases each child from this very list while the loop runs.
    const std::vector<Id> children = m_children[m_entries[folder].children];
    for (Id child : children)
        Remove(child);
}

std::string FileIndex::PathOf(Id id) const
{
    std::vector<Id> chain;
    // Parts joined by '/' with no leading slash; the top gives an empty path.
    for (Id at = id; at != kTop && at != kNone; at = m_entries[at].parent)
        chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += Name(*it);
    }
    return path;
}

void FileIndex::Free(Id id)
{
    Entry& at = m_entries[id];
    if (at.children != kNone) {
        // Swapped with an empty vector so the memory goes at once; marked sorted because NewSlot
        // hands the slot out again as an empty list.
        std::vector<Id>().swap(m_children[at.children]);
        m_sorted[at.children] = true;
        m_freeSlots.push_back(at.children);
    }
    m_deadNameBytes += at.nameSize;
    // Type 0 is what Remove, CompactNames and Load take as a free entry.
    at = {};
    m_freeEntries.push_back(id);
    --m_count;
}

bool FileIndex::IsWithin(Id id, Id folder) const
{
    // An entry counts as within itself.
    for (Id at = id; at != kNone; at = m_entries[at].parent)
        if (at == folder)
            return true;
    return false;
}

bool FileIndex::Move(Id id, Id folder, std::string_view name)
{
    // Moving the top, or a folder into itself or below itself, is refused.
    if (id == kTop || IsWithin(folder, id))
        return false;
    const Id there = Find(folder, name);
    if (there == id)
        return true;
    // What is there goes, unless it holds what moves: the index is then
    // behind, and the caller looks again.
    if (there != kNone && IsWithin(id, there))
        return false;
    // Remove ignores kNone, so with nothing at the name this does nothing.
    Remove(there);
    std::vector<Id>& from = m_children[m_entries[m_entries[id].parent].children];
    from.erase(std::find(from.begin(), from.end(), id));
    Entry& at = m_entries[id];
    // A new name is pooled and the old bytes counted dead; the number, children and times stay.
    if (Name(id) != name) {
        m_deadNameBytes += at.nameSize;
        at.nameAt = PoolName(name);
        at.nameSize = static_cast<uint16_t>(name.size());
    }
    at.parent = folder;
    std::vector<Id>& to = m_children[m_entries[folder].children];
    // Find above sealed the target list, so this keeps name order; the old parent's bound is not
    // lowered.
    to.insert(PlaceOf(to, name), id);
    RaiseNewestFor(id);
    return true;
}

uint32_t FileIndex::PoolName(std::string_view name)
{
    const auto at = static_cast<uint32_t>(m_names.size());
    // Names are stored without terminators; each entry keeps its own offset and length.
    m_names.append(name);
    return at;
}

// Names of entries gone are dropped from the pool once they are half of it.
void FileIndex::CompactNames()
{
    std::string names;
    names.reserve(m_names.size() - m_deadNameBytes);
    for (Entry& at : m_entries) {
        // The top is always kept; entries freed by Free own no bytes.
        if (at.type == 0 && &at != &m_entries[kTop])
            continue;
        const uint32_t start = static_cast<uint32_t>(names.size());
        names.append(m_names, at.nameAt, at.nameSize);
        at.nameAt = start;
    }
    m_names.swap(names);
    m_deadNameBytes = 0;
}

std::string FileIndex::Save() const
{
    // Folders' entries are stored by their parents: the children lists are
    // made again on load.
    Header header {};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.entries = m_entries.size();
    header.namesSize = m_names.size();
    header.devices = m_devices.size();
    std::string bytes;
    bytes.reserve(sizeof header + m_entries.size() * sizeof(Entry) + m_names.size() + m_devices.size() * 4);
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    // Entries are written as raw bytes, so only a build with the same Entry layout and byte order
    // reads them back.
    bytes.append(reinterpret_cast<const char*>(m_entries.data()), m_entries.size() * sizeof(Entry));
    bytes.append(m_names);
    // Four bytes per device, as Load's length check expects.
    bytes.append(reinterpret_cast<const char*>(m_devices.data()), m_devices.size() * sizeof(uint32_t));
    return bytes;
}

bool FileIndex::Load(std::string_view bytes)
{
    Header header;
    if (bytes.size() < sizeof header)
        return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    // Bounding namesSize and devices here, and checking entries * sizeof(Entry) by division below,
    // keeps the exact length sum from wrapping.
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.entries == 0 || header.entries >= kNone
        || header.devices > kMostDevices || header.namesSize > bytes.size())
        return false;
    const uint64_t entryBytes = header.entries * sizeof(Entry);
    if (entryBytes / sizeof(Entry) != header.entries
        || bytes.size() - sizeof header != entryBytes + header.namesSize + header.devices * 4)
        return false;
    // Built apart and moved in only at the end, so a rejected snapshot leaves this index
    // unchanged.
    FileIndex loaded;
    loaded.m_entries.resize(header.entries);
    std::memcpy(loaded.m_entries.data(), bytes.data() + sizeof header, entryBytes);
    loaded.m_names.assign(bytes.substr(sizeof header + entryBytes, header.namesSize));
    loaded.m_devices.resize(header.devices);
    if (header.devices != 0) // an index of nothing knows no device
        std::memcpy(loaded.m_devices.data(), bytes.data() + sizeof header + entryBytes + header.namesSize,
                    header.devices * 4);
    // Every entry checked before any is used: names within the pool, each
    // parent a folder that comes to the top without a cycle.
    loaded.m_children.assign(1, {});
    loaded.m_sorted.assign(1, false);
    for (Id id = 0; id < header.entries; ++id) {
        Entry& at = loaded.m_entries[id];
        // Stored slot numbers are ignored: folders get new slots here, filled from the parents'
        // side below.
        at.children = kNone;
        if (at.type == 0 && id != kTop) {
            loaded.m_freeEntries.push_back(id);
            continue;
        }
        // The top's own device is never described.
        if (uint64_t(at.nameAt) + at.nameSize > header.namesSize
            || (id != kTop && at.device >= header.devices && at.device != kMostDevices))
            return false;
        if ((at.type & ~kBorn) == kFolderType) {
            at.children = static_cast<Id>(loaded.m_children.size());
            loaded.m_children.emplace_back();
            loaded.m_sorted.push_back(false);
        }
    }
    Entry& top = loaded.m_entries[kTop];
    if ((top.type & ~kBorn) != kFolderType || top.parent != kNone)
        return false;
    for (Id id = 1; id < header.entries; ++id) {
        const Entry& at = loaded.m_entries[id];
        if (at.type == 0)
            continue;
        // A parent must be an existing folder, and every entry but the top needs a name.
        if (at.parent >= header.entries || !loaded.IsFolder(at.parent) || at.nameSize == 0)
            return false;
        loaded.m_children[loaded.m_entries[at.parent].children].push_back(id);
        ++loaded.m_count;
    }
    // Each entry reached from the top once: no cycle, nothing left out.
    std::vector<Id> pending {kTop};
    size_t reached = 0;
    while (!pending.empty()) {
        const Id at = pending.back();
        pending.pop_back();
        if (loaded.m_entries[at].children == kNone)
            continue;
        for (Id child : loaded.m_children[loaded.m_entries[at].children]) {
            ++reached;
            pending.push_back(child);
        }
    }
    if (reached != loaded.m_count)
        return false;
    // Renumber then sorts the lists, drops freed numbers, compacts the pool and computes exact
    // time bounds.
    loaded.Renumber();
    *this = std::move(loaded);
    return true;
}
