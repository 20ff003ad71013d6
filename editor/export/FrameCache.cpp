/*
 * Keeps copies of finished frames in a folder of its own and serves them when the same photo is
 * wanted again with the same settings. Fetch and Keep turn the key into text with Identity, then
 * look it up in entries_ under lock_. The list recency_ holds the same texts, latest used first,
 * and Evict deletes from its back while bytes_ is over maxBytes_. EnsureFolder and Evict take no
 * lock themselves and rely on Keep holding it.
 */
#include "editor/export/FrameCache.h"

#include <sys/stat.h>

namespace kav {

namespace fs = std::filesystem;

std::string TFrameCache::Identity(const TFrameKey& key) {
  // The file's identity and change time too: a different picture of the same
  // size with its modification time set back (touch -r) is a different file or
  // a new change time, which no user program can set back.
  struct stat st {};
  // An empty identity means the photo is missing or no regular file; Fetch then reports a miss and
  // Keep stores nothing.
  if (::stat(key.photo.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  auto nanos = [](const timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); };
  return key.photo.string() + '\n' + std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
         std::to_string(st.st_size) + ' ' + nanos(st.st_mtim) + ' ' + nanos(st.st_ctim) + ' ' +
         std::to_string(key.rotation) + ' ' + std::to_string(key.crop.left) + ' ' + std::to_string(key.crop.top) + ' ' +
         std::to_string(key.crop.right) + ' ' + std::to_string(key.crop.bottom) + ' ' + std::to_string(key.width) +
         ' ' + std::to_string(key.height) + ' ' + std::to_string(key.quality);
}

bool TFrameCache::EnsureFolder() {
  if (!folder_.Empty()) return true;
  // A failure is remembered, so the folder is not tried again for each later frame.
  if (folderFailed_) return false;
  std::string error;
  folderFailed_ = !folder_.Create("frames-", error);
  return !folderFailed_;
}

bool TFrameCache::Fetch(const TFrameKey& key, const fs::path& target) {
  const std::string id = Identity(key);
  if (id.empty()) return false;
  std::lock_guard guard(lock_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return false;
  std::error_code ec;
  fs::copy_file(found->second.file, target, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  // The splice moves the node without copying it, so the iterator stored in the entry stays valid.
  recency_.splice(recency_.begin(), recency_, found->second.used);
  ++served_;
  return true;
}

int TFrameCache::Served() const {
  std::lock_guard guard(lock_);
  return served_;
}

void TFrameCache::Keep(const TFrameKey& key, const fs::path& frame) {
  const std::string id = Identity(key);
  if (id.empty()) return;
  std::lock_guard guard(lock_);
  if (entries_.contains(id) || !EnsureFolder()) return;
  std::error_code ec;
  const uint64_t bytes = fs::file_size(frame, ec);
  // A frame larger than the whole limit is not kept; otherwise Evict would empty the cache, the
  // new frame included.
  if (ec || bytes > maxBytes_) return;
  const fs::path file = folder_.Path() / (std::to_string(++serial_) + ".jpg");
  fs::copy_file(frame, file, fs::copy_options::overwrite_existing, ec);
  if (ec) return;
  // Pushed first because the entry stores the iterator to this node.
  recency_.push_front(id);
  entries_[id] = {file, bytes, recency_.begin()};
  bytes_ += bytes;
  Evict();
}

void TFrameCache::Evict() {
  // With a limit of 100, going from 90 to 120 and dropping an oldest frame of 40 leaves 80, and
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
