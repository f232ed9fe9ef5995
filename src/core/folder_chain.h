#pragma once

#include <memory>
#include <string>
#include <vector>

// The path of a folder kept as a chain of places, each holding its name and
// the place of the folder above it (`above`, empty at the top): a deep tree
// then costs its names once, not a whole path per level. The top's name is
// the start of the path ("/srv/www/", or "" for a path relative to it); the
// path made ends in "/" unless it is empty.
template <class Place>
std::string ChainPath(const Place& place)
{
    std::vector<const Place*> chain;
    size_t size = 0;
    for (const Place* at = &place; at; at = at->above.get()) {
        chain.push_back(at);
        size += at->name.size() + 1;
    }
    std::string path;
    path.reserve(size);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += (*it)->name;
        if (!path.empty() && path.back() != '/')
            path += '/';
    }
    return path;
}

// Lets go of a place's `above` one level at a time: when the last holder of
// a deep chain goes, releasing it level by level from inside each place's
// destructor would take a stack frame per level. Call from the destructor.
template <class Place>
void ReleaseChain(std::shared_ptr<Place>& above)
{
    while (above && above.use_count() == 1) {
        std::shared_ptr<Place> next = std::move(above->above);
        above = std::move(next);
    }
    above.reset();
}
