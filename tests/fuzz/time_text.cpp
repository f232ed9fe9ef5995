// libFuzzer target: a typed date and time, as the user types it.
#include "core/time_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseTimeText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
