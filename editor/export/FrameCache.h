#pragma once
// Frames already made, kept for the next export of the same project: a second
// HTML preview, or a page set after a PC export, takes them instead of
// decoding every photo again. A frame is found only by everything that decides
// it (the photo's path, file identity, size, modification and change times, the rotation, the crop,
// the frame's size, and what was done to it after: its backdrop keyed, with
// which setting), so an edited photo or a moved box makes it anew. Frames
// are kept as their pixels, exactly, so each output encodes them in its own
// format as if just made; they live as raw files in a private folder of this
// process (not in the editor's memory), bounded in size (the least recently
// used go first), removed with the cache.
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/ImageKit7.h"
#include "common/JobFolder.h"

namespace kav {

struct TFrameKey {
  std::filesystem::path photo;
  int32_t rotation = 0;
  IKRect crop;
  int32_t width = 0, height = 0;
  std::string variant;  // what was done to the frame after it was made (its backdrop keyed); empty: nothing
};

class TFrameCache {
 public:
  static constexpr uint64_t DefaultBytes = 256ull << 20;
  explicit TFrameCache(uint64_t maxBytes = DefaultBytes) : maxBytes_(maxBytes) {}
  TFrameCache(const TFrameCache&) = delete;
  TFrameCache& operator=(const TFrameCache&) = delete;

  // The cached frame of `key`, its pixels as they were kept; empty when there
  // is none (or the photo changed since, or the read failed).
  IKImage Fetch(const TFrameKey& key);
  // Keeps the pixels of the finished `frame` for `key`; a failure only means
  // the next export makes it again.
  void Keep(const TFrameKey& key, const IKImage& frame);

  uint64_t Bytes() const;
  // Where the frames are kept; empty until the first is.
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  int Count() const;
  // How many frames were served instead of made.
  int Served() const;

 private:
  struct TEntry {
    std::filesystem::path file;
    int32_t width = 0, height = 0;
    uint64_t bytes = 0;
    std::list<std::string>::iterator used;  // place in the recency list
  };
  // What decides the frame, as one string; empty when the photo is not there.
  static std::string Identity(const TFrameKey& key);
  bool EnsureFolder();
  void Evict();

  uint64_t maxBytes_;
  mutable std::mutex lock_;
  int served_ = 0;
  TJobFolder folder_;
  bool folderFailed_ = false;
  uint64_t bytes_ = 0;
  uint64_t serial_ = 0;
  std::unordered_map<std::string, TEntry> entries_;
  std::list<std::string> recency_;  // most recently used first
};

}  // namespace kav
