// The probe's time to a verdict against a refused loopback port, against the bare non-blocking connect and
// poll (the goal: within 1.3 times it), and against the same connect and poll with the lookups of the echo
// service and the TCP protocol at each attempt.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>

#include "Wsock.h"
#include "measure.h"

namespace {

// 0 when the connection was refused, as the probe would find.
int connectAndPoll(const sockaddr_in& a, int protocol) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) return -1;
  int error = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLIN | POLLOUT, 0};
      poll(&p, 1, 10000);
      socklen_t len = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    }
  }
  close(fd);
  return error == ECONNREFUSED ? 0 : 1;
}

int withLookups() {
  const servent* s = getservbyname("echo", "tcp");
  if (!s) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = quint16(s->s_port);
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  const protoent* p = getprotobyname("tcp");
  if (!p) return -1;
  return connectAndPoll(a, p->p_proto);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (withLookups() != 0 || ProbeAddress("127.0.0.1") != 0) {
    std::fprintf(stderr, "bench_probe: the echo port of 127.0.0.1 must refuse connections\n");
    return 1;
  }
  sockaddr_in bare{};
  bare.sin_family = AF_INET;
  bare.sin_port = htons(7);
  bare.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int failures = 0;
  std::vector<bench::Variant> v{
      {"probe_refused_loopback", [&] { failures += ProbeAddress("127.0.0.1") != 0; }, {}},
      {"connect_poll_with_lookups", [&] { failures += withLookups() != 0; }, {}},
      {"connect_poll_bare", [&] { failures += connectAndPoll(bare, 0) != 0; }, {}},
  };
  bench::Measure(v, 21, 300);
  if (failures) {
    std::fprintf(stderr, "bench_probe: %d attempts were not refused\n", failures);
    return 1;
  }
  bench::Report(v[0], v[2]);
  bench::Report(v[0], v[1]);
  return 0;
}
