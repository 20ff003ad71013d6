#include "common/PeerOwner.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kav {

namespace {

// "0100007F:1F90" → its port, when the address is 127.0.0.1 in the table's byte order.
std::optional<uint16_t> LoopbackPort(std::string_view field) {
  const size_t colon = field.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  uint32_t address = 0;
  unsigned port = 0;
  const std::string_view a = field.substr(0, colon), p = field.substr(colon + 1);
  if (std::from_chars(a.data(), a.data() + a.size(), address, 16).ec != std::errc() ||
      std::from_chars(p.data(), p.data() + p.size(), port, 16).ec != std::errc() || port > 0xFFFF)
    return std::nullopt;
  // The table prints the address as the machine stores it: 127.0.0.1 reads
  // 0100007F on little-endian machines and 7F000001 on big-endian ones.
  if (address != 0x0100007F && address != 0x7F000001) return std::nullopt;
  return static_cast<uint16_t>(port);
}

}  // namespace

std::optional<uint32_t> LoopbackPeerOwner(std::string_view table, uint16_t peerPort, uint16_t serverPort) {
  size_t at = table.find('\n');  // past the heading
  while (at != std::string_view::npos && at < table.size()) {
    const size_t end = table.find('\n', at + 1);
    const std::string_view line = table.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
    at = end;
    // sl local rem st queues timer retransmits uid ...
    std::string_view fields[8];
    size_t count = 0, p = 0;
    while (count < 8) {
      while (p < line.size() && line[p] == ' ') ++p;
      if (p >= line.size()) break;
      const size_t q = line.find(' ', p);
      fields[count++] = line.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p);
      p = q == std::string_view::npos ? line.size() : q;
    }
    if (count < 8) continue;
    const auto local = LoopbackPort(fields[1]), remote = LoopbackPort(fields[2]);
    if (!local || !remote || *local != peerPort || *remote != serverPort) continue;
    uint32_t uid = 0;
    if (std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), uid).ec != std::errc()) continue;
    return uid;
  }
  return std::nullopt;
}

std::optional<uint32_t> LoopbackPeerOwner(uint16_t peerPort, uint16_t serverPort) {
  // /proc files state no size: read as a stream, up to a generous bound.
  const int fd = ::open("/proc/net/tcp", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string table;
  char piece[65536];
  ssize_t n = 0;
  while (table.size() < (size_t{64} << 20) && (n = ::read(fd, piece, sizeof piece)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    table.append(piece, static_cast<size_t>(n));
  }
  ::close(fd);
  return LoopbackPeerOwner(table, peerPort, serverPort);
}

}  // namespace kav
