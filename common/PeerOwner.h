#pragma once
// Who is at the other end of a loopback connection. Any local user can reach
// 127.0.0.1 and read every process's command line, so an address or a key is
// no secret between users of one machine; the kernel's table of TCP sockets
// names the user owning each socket, the client's included.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kav {

// The user owning the client socket of the loopback connection from
// `peerPort` to `serverPort`, as a /proc/net/tcp table lists it; nullopt when
// the table has no such socket.
std::optional<uint32_t> LoopbackPeerOwner(std::string_view table, uint16_t peerPort, uint16_t serverPort);

// The same from this machine's own table.
std::optional<uint32_t> LoopbackPeerOwner(uint16_t peerPort, uint16_t serverPort);

}  // namespace kav
