// libFuzzer target: what the index reads that others may have written: a
// request from a client, an answer from a service, a snapshot file; a
// snapshot taken is then searched.
#include "core/name_filter.h"
#include "index/file_index.h"
#include "index/index_protocol.h"
#include "index/index_query.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SizeTimeCriteria criteria;
    std::string relative;
    DecodeRequest(bytes, criteria, relative);
    DecodeAnswer(bytes, "/srv/");

    FileIndex index;
    if (index.Load(bytes)) {
        SizeTimeCriteria everything;
        everything.m_path = "/srv/";
        everything.filter = {"", false};
        QueryIndex(index, FileIndex::kTop, everything, [](FileIndex::Id, const std::string&) { return true; },
                   [](const IndexRow&) {});
        index.Load(index.Save());
    }
    return 0;
}
