#pragma once
// Reads SWF files (plain, or zlib-compressed "CWS"): the header and the tag
// list, whose records the record types read. Every malformed input gives
// `false` with a reason, never a read past the end.
#include <cstdint>
#include <string>
#include <vector>

#include "swf/SwfRecords.h"

namespace kav {

// The largest movie the reader inflates; a compressed file claiming more is refused.
constexpr uint32_t MaxSwfLength = 256u << 20;

bool ReadSwf(const std::vector<uint8_t>& bytes, SwfFile& out, std::string& error);
bool ReadSwfFile(const std::string& path, SwfFile& out, std::string& error);

}  // namespace kav
