// Who is at the other end of a loopback connection, from the kernel's table.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/PeerOwner.h"

namespace kav {

TEST(PeerOwner, ReadsTheClientSocketsOwnerFromTheTable) {
  // The server's own accepted socket (uid 1000) and the client's (uid 1001),
  // a listener, a socket to another address, and a line cut short.
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:9C40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 11 1 0 100 0 0 10 0\n"
      "   1: 0100007F:9C40 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 12 1 0 20 4 30 10 -1\n"
      "   2: 0100007F:D431 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1001        0 13 1 0 20 4 30 10 -1\n"
      "   3: 0A00020F:D432 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1002        0 14 1 0 20 4 30 10 -1\n"
      "   4: 0100007F:D433 0100007F:9C40 01\n";
  EXPECT_EQ(LoopbackPeerOwner(table, 0xD431, 0x9C40), 1001u);
  EXPECT_EQ(LoopbackPeerOwner(table, 0xD432, 0x9C40), std::nullopt);  // not from 127.0.0.1
  EXPECT_EQ(LoopbackPeerOwner(table, 0xD433, 0x9C40), std::nullopt);  // no owner given
  EXPECT_EQ(LoopbackPeerOwner(table, 0xD431, 0x9C41), std::nullopt);
  EXPECT_EQ(LoopbackPeerOwner("", 1, 2), std::nullopt);
}

// A real connection on this machine: the client is this process's user.
TEST(PeerOwner, FindsThisUserOnARealConnection) {
  const int server = ::socket(AF_INET, SOCK_STREAM, 0), client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 1), 0);
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  sockaddr_in mine{};
  length = sizeof mine;
  ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length), 0);
  EXPECT_EQ(LoopbackPeerOwner(ntohs(mine.sin_port), ntohs(address.sin_port)), ::getuid());
  ::close(client);
  ::close(server);
}

}  // namespace kav
