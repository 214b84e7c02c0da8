// bugpost-service --listen HOST:PORT --data DIR [options]; `--help` lists them.
// Prints "listening on HOST:PORT" (the real port when PORT is 0) once it serves; stops on
// SIGINT or SIGTERM.
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>

#include "service/AdminApi.h"
#include "service/BugService.h"

namespace {

// Printed to stdout for --help, and to stderr on any usage error.
const char kUsage[] =
    "usage: bugpost-service --listen HOST:PORT --data DIR [options]\n"
    "  --index sqlite:PATH|postgresql://...  report index (default sqlite:DIR/index.sqlite)\n"
    "  --max-store BYTES          total size of stored reports; uploads past it get 507 (default 16 GiB, 0: none)\n"
    "  --max-body BYTES           largest upload body; larger get 413 (default 2 GiB)\n"
    "  --admin-token-file FILE    token for GET /reports...; without it the listing is off\n"
    "  --tls-cert FILE --tls-key FILE   serve HTTPS with this PEM certificate chain and key\n"
    "  --threads N                server threads (default 4)\n"
    "  --max-connections N        open connections in all (default 1000)\n"
    "  --per-ip-connections N     open connections of one address; more get 429 (default 32, 0: none)\n"
    "  --per-ip-rate N            requests per second of one address; more get 429 (default 20, 0: none)\n"
    "  --per-ip-burst N           requests one address may send at once (default 100)\n"
    "  --timeout SECONDS          close connections idle this long (default 30)\n"
    "  --max-header-bytes BYTES   request line and headers; more get 431 (default 32768)\n"
    "  --max-headers N            header fields; more get 431 (default 100)\n";

// Usage errors exit with 2, set apart from start-up failures, which exit with 1.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Reads the whole file as bytes; fails only when it cannot be opened.
bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  // A leading '-' is refused because strtoull would otherwise accept it. Trailing characters, a
  // range error or a value above T's maximum also fail; e.g. "65536" fails for a 16-bit port.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  if (*end || errno != 0 || n > std::numeric_limits<T>::max()) {
    return false;
  }
  out = static_cast<T>(n);
  return true;
}

// Every connection and every upload in flight holds descriptors; the soft limit of 1024 would
// cap the service below its connection limit.
void RaiseDescriptorLimit() {
  rlimit limit{};
  // The soft limit is raised only up to the hard limit, and a failure is ignored.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ServiceOptions options;
  bool haveListen = false;
  std::string certFile, keyFile, tokenFile;
  // Every option except --help takes the next argument as its value; a missing value, an unknown
  // option or a bad value ends with the usage text.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    bool ok = true;
    if (arg == "--listen") {
      // The last colon splits host from port, so "[::1]:8080" gives host "::1" once the brackets
      // are stripped; a leading colon means an empty host and is refused.
      std::size_t colon = value.rfind(':');
      if (colon == std::string::npos || colon == 0) return Usage();
      options.host = value.substr(0, colon);
      if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']')
        options.host = options.host.substr(1, options.host.size() - 2);
      std::uint16_t port = 0;
      // Port 0 is accepted and asks for any free port.
      ok = ParseNumber(value.substr(colon + 1), port);
      options.port = port;
      haveListen = true;
    } else if (arg == "--data") {
      options.dataDir = value;
    } else if (arg == "--index") {
      options.indexUrl = value;
    } else if (arg == "--max-store") {
      ok = ParseNumber(value, options.maxStoreBytes);
    } else if (arg == "--max-body") {
      ok = ParseNumber(value, options.maxBodyBytes) && options.maxBodyBytes > 0;
    } else if (arg == "--admin-token-file") {
      tokenFile = value;
    } else if (arg == "--tls-cert") {
      certFile = value;
    } else if (arg == "--tls-key") {
      keyFile = value;
    } else if (arg == "--threads") {
      ok = ParseNumber(value, options.threads) && options.threads > 0;
    } else if (arg == "--max-connections") {
      ok = ParseNumber(value, options.maxConnections) && options.maxConnections > 0;
    } else if (arg == "--per-ip-connections") {
      ok = ParseNumber(value, options.perAddressConnections);
    } else if (arg == "--per-ip-rate" || arg == "--per-ip-burst") {
      unsigned n = 0;
      // Both options parse into one unsigned value and then assign it to whichever field the flag
      // names.
      ok = ParseNumber(value, n);
      (arg == "--per-ip-rate" ? options.perAddressRate : options.perAddressBurst) = n;
    } else if (arg == "--timeout") {
      ok = ParseNumber(value, options.idleTimeoutSeconds) && options.idleTimeoutSeconds > 0;
    } else if (arg == "--max-header-bytes") {
      // Values under 1024 are refused as well as bad numbers.
      ok = ParseNumber(value, options.maxHeaderBytes) && options.maxHeaderBytes >= 1024;
    } else if (arg == "--max-headers") {
      ok = ParseNumber(value, options.maxHeaders) && options.maxHeaders > 0;
    } else {
      ok = false;
    }
    if (!ok) return Usage();
  }
  // --listen and --data are required, and a certificate and a key must be given together.
  if (!haveListen || options.dataDir.empty() || certFile.empty() != keyFile.empty()) return Usage();
  if (!certFile.empty() && (!ReadWhole(certFile, options.tlsCertPem) || !ReadWhole(keyFile, options.tlsKeyPem))) {
    std::fprintf(stderr, "bugpost-service: cannot read %s or %s\n", certFile.c_str(), keyFile.c_str());
    return 1;
  }
  std::string why;
  if (!tokenFile.empty() && !LoadAdminToken(tokenFile, options.adminToken, why)) {
    std::fprintf(stderr, "bugpost-service: %s\n", why.c_str());
    return 1;
  }
  RaiseDescriptorLimit();

  // Signals are taken by one thread with sigwait, so stopping never runs inside a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before the service starts its threads, so new threads inherit the mask and the two
  // signals are left for sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, a write to a closed connection returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  BugService service(options);
  if (!service.Start(why)) {
    std::fprintf(stderr, "bugpost-service: %s\n", why.c_str());
    return 1;
  }
  // Printed only after Start succeeds, with the port actually bound, so a reader of stdout knows
  // the service accepts connections.
  std::printf("listening on %s:%d\n", options.host.c_str(), service.Port());
  std::fflush(stdout);

  // The thread gets its own copy of the set; the first SIGINT or SIGTERM asks the service to stop,
  // which lets Wait return.
  std::thread stopper([&service, stopSignals] {
    int received = 0;
    sigwait(&stopSignals, &received);
    service.RequestStop();
  });
  service.Wait();
  stopper.join();
  return 0;
}
