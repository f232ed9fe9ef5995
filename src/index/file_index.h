#pragma once

#include "core/time_text.h"
#include "platform/folder_listing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every entry below one folder, as a size/time search needs it: name,
// folder, kind, size, the created and modified times and what it is (its
// FileId); not the access time, which reading a file changes unreported.
// Kept in entries of 48 bytes with the names in one pool; each folder's
// entries are kept sorted by name for the live updates to find them. Not
// safe for use by several threads at once: its owner locks.
class FileIndex {
public:
    using Id = uint32_t;
    static constexpr Id kNone = UINT32_MAX;
    static constexpr Id kTop = 0; // the indexed folder itself

    struct Entry {
        uint64_t size = 0;
        uint64_t inode = 0;
        // The birth time in ns where the file system keeps one (kBorn in
        // `type`), else the created time as the walk compares it.
        int64_t born = 0;
        TimeValue modified = 0; // as the walk compares it (FileTimeToSeconds)
        Id parent = kNone;
        Id children = kNone; // a folder's slot in m_children
        uint32_t nameAt = 0;
        uint16_t nameSize = 0;
        uint8_t type = 0;   // the S_IFMT bits >> 12, and kBorn; 0 for a free entry
        uint8_t device = 0; // in m_devices
    };
    static constexpr uint8_t kBorn = 0x80;

    FileIndex();

    bool IsFolder(Id id) const { return (m_entries[id].type & ~kBorn) == (S_IFDIR >> 12); }
    const Entry& At(Id id) const { return m_entries[id]; }
    // The created time as the walk compares it.
    TimeValue Created(Id id) const;
    std::string_view Name(Id id) const { return {m_names.data() + m_entries[id].nameAt, m_entries[id].nameSize}; }
    platform::FileId IdOf(Id id) const;
    // Whether the object `now` describes is the one known as `id` (a name
    // may be given to another object meanwhile).
    bool IsSameObject(Id id, const platform::FileId& now) const;
    // Entries below the top.
    size_t Count() const { return m_count; }
    // The entries of a folder, in name order.
    const std::vector<Id>& Children(Id folder);
    // The newest modified or created time of anything below `folder`, or
    // a later one: never lowered as entries go, so nothing below is newer.
    // A search since a time passes over folders that hold nothing since.
    TimeValue NewestBelow(Id folder, bool modified) const;

    // The entry `name` in `folder`; kNone when there is none.
    Id Find(Id folder, std::string_view name);
    // The entry at `relative` below the top ("" for the top); kNone when
    // there is none.
    Id FindPath(std::string_view relative);
    // What `entry` says of the object under its name in `folder`: kept
    // when it is the same object (its sub-entries with it), else what was
    // there goes with what it held. Its id.
    Id Put(Id folder, const platform::FolderEntry& entry, bool* made = nullptr);
    // As Put, while a folder is being filled, no lookup: its names come
    // once each and are sorted by Seal.
    Id Append(Id folder, const platform::FolderEntry& entry);
    // Sorts what Append added to `folder`, or to every folder.
    void Seal(Id folder);
    void SealAll();
    // Sorts every folder and numbers the entries again in the order a
    // search goes through them (depth first, by name), so a search reads
    // them one after the other. Ids given out before mean nothing after.
    void Renumber();
    // Forgets `id` and everything below it; or only what is below it.
    void Remove(Id id);
    void RemoveBelow(Id folder);
    // The path of `id` relative to the top ("" for the top).
    std::string PathOf(Id id) const;
    // `id` is now `name` in `folder`, with what it holds; what was there
    // goes. Refused (false) when `folder` lies below `id`.
    bool Move(Id id, Id folder, std::string_view name);
    // Whether `id` is `folder` or lies below it.
    bool IsWithin(Id id, Id folder) const;

    // The snapshot file's bytes, and an index made from them (false when
    // they are not a whole snapshot of this version).
    std::string Save() const;
    bool Load(std::string_view bytes);

private:
    Id NewEntry(Id folder, const platform::FolderEntry& entry);
    // `folder` and the folders above it now hold something of these times.
    void RaiseNewest(Id folder, TimeValue modified, TimeValue created);
    void RaiseNewestFor(Id id);
    Id NewSlot();
    void Fill(Entry& at, const platform::FolderEntry& entry);
    void Free(Id id);
    uint32_t PoolName(std::string_view name);
    // Where `name` is, or would go, in a sorted list of entries.
    std::vector<Id>::const_iterator PlaceOf(const std::vector<Id>& children, std::string_view name) const;
    void CompactNames();

    std::vector<Entry> m_entries;
    std::vector<std::vector<Id>> m_children;
    std::vector<bool> m_sorted; // by slot
    struct Newest {
        TimeValue modified = INT64_MIN;
        TimeValue created = INT64_MIN;
    };
    std::vector<Newest> m_newest; // by slot
    std::vector<Id> m_freeEntries;
    std::vector<Id> m_freeSlots;
    std::string m_names;
    size_t m_deadNameBytes = 0;
    std::vector<uint32_t> m_devices;
    size_t m_count = 0;
};
