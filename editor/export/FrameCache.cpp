/*
 * Keeps the raw pixels of finished frames on disk and hands them back while the photo file and the
 * frame's settings stay the same. Fetch and Keep both reduce a key to one string, which indexes
 * the map of entries and also stands in the recency list. A hit moves that string to the front,
 * and Evict removes from the back once the total passes the limit. One mutex guards the map, the
 * list and the counts.
 */
#include "editor/export/FrameCache.h"

#include <sys/stat.h>

#include <fstream>

#include "common/AtomicFile.h"

namespace kav {

namespace fs = std::filesystem;

std::string TFrameCache::Identity(const TFrameKey& key) {
  // The file's identity and change time too: a different picture of the same
  // size with its modification time set back (touch -r) is a different file or
  // a new change time, which no user program can set back.
  struct stat st {};
  // A missing photo or a folder has no identity: Fetch then finds nothing and Keep stores nothing.
  if (::stat(key.photo.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  auto nanos = [](const timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); };
  return key.photo.string() + '\n' + std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
         std::to_string(st.st_size) + ' ' + nanos(st.st_mtim) + ' ' + nanos(st.st_ctim) + ' ' +
         std::to_string(key.rotation) + ' ' + std::to_string(key.crop.left) + ' ' + std::to_string(key.crop.top) + ' ' +
         std::to_string(key.crop.right) + ' ' + std::to_string(key.crop.bottom) + ' ' + std::to_string(key.crop.subX) + ' ' +
         std::to_string(key.crop.subY) + ' ' + std::to_string(key.width) +
         ' ' + std::to_string(key.height) + '\n' + key.variant;
}

bool TFrameCache::EnsureFolder() {
  if (!folder_.Empty()) return true;
  // A failed creation is remembered, so later frames do not try again and Keep stores nothing from
  // then on.
  if (folderFailed_) return false;
  std::string error;
  folderFailed_ = !folder_.Create("frames-", error);
  return !folderFailed_;
}

IKImage TFrameCache::Fetch(const TFrameKey& key) {
  const std::string id = Identity(key);
  if (id.empty()) return IKImage();
  std::lock_guard guard(lock_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return IKImage();
  const TEntry& entry = found->second;
  Bitmap24 pixels(entry.width, entry.height);
  std::ifstream in(entry.file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(pixels.Data()), static_cast<std::streamsize>(entry.bytes))) return IKImage();
  // Splicing relinks the list node in place, so the iterator held in the entry stays valid.
  recency_.splice(recency_.begin(), recency_, found->second.used);
  ++served_;
  return IKDibFromBitmap(pixels);
}

int TFrameCache::Served() const {
  std::lock_guard guard(lock_);
  return served_;
}

void TFrameCache::Keep(const TFrameKey& key, const IKImage& frame) {
  const std::string id = Identity(key);
  if (id.empty() || frame.Empty()) return;
  const Bitmap24 pixels = IKBitmapFromDib(frame);
  const uint64_t bytes = pixels.Stride() * static_cast<uint64_t>(pixels.Height());
  std::lock_guard guard(lock_);
  // A frame larger than the whole limit is refused here, so Evict never has to drop the frame just
  // added.
  if (entries_.contains(id) || bytes > maxBytes_ || !EnsureFolder()) return;
  const fs::path file = folder_.Path() / (std::to_string(++serial_) + ".rgb");
  std::string error;
  // The map, the list and the total change only once the file is written; a failed write leaves
  // them as they were.
  if (!WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(pixels.Data()), bytes), error)) return;
  recency_.push_front(id);
  entries_[id] = {file, pixels.Width(), pixels.Height(), bytes, recency_.begin()};
  bytes_ += bytes;
  Evict();
}

void TFrameCache::Evict() {
  // With a limit of 100 bytes, a third frame of 40 makes 120; dropping the oldest leaves 80 and
  // the loop ends.
  while (bytes_ > maxBytes_ && !recency_.empty()) {
    const auto last = entries_.find(recency_.back());
    std::error_code ec;
    fs::remove(last->second.file, ec);
    bytes_ -= last->second.bytes;
    entries_.erase(last);
    recency_.pop_back();
  }
}

uint64_t TFrameCache::Bytes() const {
  std::lock_guard guard(lock_);
  return bytes_;
}

int TFrameCache::Count() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(entries_.size());
}

}  // namespace kav
