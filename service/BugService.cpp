/*
 * Runs the HTTP service on libmicrohttpd. It accepts signed multipart report uploads, answers a
 * time query and passes admin reads on to AdminApi. OnRequest creates a RequestState on the first
 * call and runs FirstCall: rate limit, header limits, encoding, route, signature and time, then
 * the multipart start. Later calls go to BodyCall, which feeds the body, checks it, and commits it
 * on the store's threads while the connection is suspended. After the resume, BodyCall answers
 * through AnswerUpload. OnConnection counts connections per address and OnCompleted frees the
 * state. Start builds the store, admin side, limits and daemon in that order. Wait blocks until
 * RequestStop, lets commits in flight finish, then stops the daemon.
 */
#include "service/BugService.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "service/AdminApi.h"
#include "service/ClientLimits.h"
#include "service/HttpReply.h"
#include "service/ReportStore.h"
#include "service/ServiceLog.h"
#include "service/UploadChecks.h"
#include "service/IncomingUpload.h"

namespace {

// Everything after this prefix is the upload's signature.
constexpr char kUploadPrefix[] = "/resty/v1.0.0/driver/ostrel/uploadBugFile/";
constexpr std::size_t kLoggedPathBytes = 200;
// Body bytes read and thrown away after an answer, or for a request that is not an upload, are
// capped; past this the connection is closed.
constexpr std::uint64_t kMaxDiscardedBytes = 64 * 1024;

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string AddressText(const sockaddr* address) {
  // "?" stands when the address is missing or belongs to neither family.
  char text[INET6_ADDRSTRLEN] = "?";
  if (!address) return text;
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

std::string ClientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return AddressText(info ? info->client_addr : nullptr);
}

struct HeaderTally {
  unsigned count = 0;
  std::size_t bytes = 0;
};

MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* tally = static_cast<HeaderTally*>(cls);
  ++tally->count;
  // Four bytes per header stand for ": " and the line end. Example: key "Host" (4) and value "a.b"
  // (3) add 11.
  tally->bytes += (key ? std::strlen(key) : 0) + (value ? std::strlen(value) : 0) + 4;
  return MHD_YES;
}

// What one request carries between the library's calls.
struct RequestState {
  std::string method;
  std::string path;
  // Set by Answer as soon as any reply is queued; later body bytes are then discarded.
  bool replied = false;
  // Set only when a successful upload answer was built, for OnCompleted's pause point.
  bool stored = false;
  std::unique_ptr<IncomingUpload> upload;
  // Set when the connection is suspended for an asynchronous commit; the outcome field shows it
  // has come back.
  bool committing = false;
  std::uint64_t discarded = 0;
  std::optional<IncomingUpload::Outcome> outcome;  // set by the store before it resumes the request
};

}  // namespace

struct BugService::Impl {
  ServiceOptions options;
  std::unique_ptr<ReportStore> store;
  std::unique_ptr<AdminApi> admin;
  std::unique_ptr<ClientLimits> limits;
  MHD_Daemon* daemon = nullptr;
  sockaddr_storage bindAddress{};
  int port = 0;
  std::mutex stopMutex;
  std::condition_variable stopWake;
  // Set by RequestStop; stopping (below) is set by Wait under flightMutex and sends later commits
  // down the synchronous path.
  bool stopRequested = false;
  // Commits under way on the store's threads; the server library must not stop while a
  // connection waits suspended for one.
  std::mutex flightMutex;
  std::condition_variable flightDone;
  unsigned inFlight = 0;
  bool stopping = false;

  void Log(const std::string& line) {
    WriteLogLine(options.log, line);
  }

  // Marks the request answered before queueing the reply; every status of 400 or above is logged
  // with a path cut to kLoggedPathBytes.
  MHD_Result Answer(MHD_Connection* connection, RequestState& state, HttpReply reply) {
    state.replied = true;
    if (reply.status >= 400) {
      Log("refused " + std::to_string(reply.status) + " " + reply.refusal + ": " + state.method + " " +
          state.path.substr(0, kLoggedPathBytes));
    }
    return QueueReply(connection, std::move(reply)) ? MHD_YES : MHD_NO;
  }

  MHD_Result Refuse(MHD_Connection* connection, RequestState& state, unsigned status, const std::string& reason) {
    return Answer(connection, state, JsonRefusal(status, reason));
  }

  // What the URL alone tells: the signature's shape and its time. Empty when acceptable.
  std::string CheckSignedTime(const std::string& signature, unsigned& status, std::optional<SignedTime>& time) {
    // The time must lie within maxClockSkewSeconds either way. Example: skew limit 300, now 1000,
    // signed at 650 gives 350 and "stale time"; signed at 1250 gives -250 and passes.
    time = ParseSignature(signature);
    if (!time) {
      status = 403;
      return "bad signature";
    }
    std::int64_t skew = NowSeconds() - time->seconds;
    if (skew > options.maxClockSkewSeconds || skew < -options.maxClockSkewSeconds) {
      status = 403;
      return "stale time";
    }
    return {};
  }

  MHD_Result FirstCall(MHD_Connection* connection, RequestState& state);
  MHD_Result BodyCall(MHD_Connection* connection, RequestState& state, const char* data, std::size_t* size);
  MHD_Result RouteGet(MHD_Connection* connection, RequestState& state);
  MHD_Result AnswerUpload(MHD_Connection* connection, RequestState& state, const IncomingUpload::Outcome& outcome);

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char*, const char* data, std::size_t* size, void** context);
  static void OnCompleted(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode code);
  static void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                           MHD_ConnectionNotificationCode code);
};

MHD_Result BugService::Impl::FirstCall(MHD_Connection* connection, RequestState& state) {
  // Admit returns the seconds to wait; any positive value refuses with 429 and Retry-After before
  // anything else is looked at.
  if (int wait = limits->Admit(ClientAddress(connection)); wait > 0) {
    HttpReply reply = JsonRefusal(429, "too many requests from this address");
    reply.headers.emplace_back("Retry-After", std::to_string(wait));
    return Answer(connection, state, std::move(reply));
  }
  HeaderTally tally;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &CountHeader, &tally);
  // The path is counted into the header bytes, so a long URL uses up the same budget.
  if (tally.count > options.maxHeaders || tally.bytes + state.path.size() > options.maxHeaderBytes) {
    return Refuse(connection, state, 431, "request headers over the limit");
  }
  // Bodies are stored exactly as sent; inflating one could turn a small request into gigabytes.
  const char* encoding = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_ENCODING);
  // No header or "identity" passes; any other encoding is refused.
  if (encoding && strcasecmp(encoding, "identity") != 0) {
    return Refuse(connection, state, 415, "content encoding not accepted");
  }

  if (state.method == "GET") {
    // Answered on the next call, once the library has the whole request: an answer queued
    // this early would cost the connection its keep-alive.
    return MHD_YES;
  }
  // Every method except GET and POST, and any POST outside the upload prefix, gets 404.
  if (state.method != "POST" || state.path.rfind(kUploadPrefix, 0) != 0) {
    return Refuse(connection, state, 404, "not found");
  }

  // sizeof includes the terminator, hence the -1. A slash in the rest means a deeper path than an
  // upload.
  std::string signature = state.path.substr(sizeof kUploadPrefix - 1);
  if (signature.find('/') != std::string::npos) return Refuse(connection, state, 404, "no such upload path");
  const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  // A declared length over the limit is refused before any body is read. Text that does not parse
  // becomes 0 and passes here; Feed still applies the limit while the body streams in.
  if (length && std::strtoull(length, nullptr, 10) > options.maxBodyBytes) {
    return Refuse(connection, state, 413, "request body over the limit");
  }
  unsigned status = 0;
  std::optional<SignedTime> time;
  std::string refusal = CheckSignedTime(signature, status, time);
  if (!refusal.empty()) return Refuse(connection, state, status, refusal);
  state.upload = std::make_unique<IncomingUpload>(*store, signature, *time, options.maxBodyBytes);
  // Begin rejects a request that is not a multipart form before any body arrives.
  if (!state.upload->Begin(connection)) return Refuse(connection, state, 400, "not a multipart form");
  // No answer yet: the library now asks for the body (100 Continue where the client waits for it).
  return MHD_YES;
}

MHD_Result BugService::Impl::RouteGet(MHD_Connection* connection, RequestState& state) {
  if (state.path == "/getTime.php") {
    HttpReply reply;
    reply.contentType = "text/plain";
    // The body is the server's epoch seconds, with no newline.
    reply.body = std::to_string(NowSeconds());
    return Answer(connection, state, std::move(reply));
  }
  if (AdminApi::IsAdminPath(state.path)) {
    // Absent headers and query arguments come back as null, as Handle expects.
    return Answer(connection, state,
                  admin->Handle(state.path,
                                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION),
                                MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "after"),
                                MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "limit")));
  }
  return Refuse(connection, state, 404, "not found");
}

MHD_Result BugService::Impl::BodyCall(MHD_Connection* connection, RequestState& state, const char* data,
                                      std::size_t* size) {
  // The library delivers body chunks with *size above zero; setting it to 0 tells the library
  // everything was consumed. A call with size 0 marks the end of the request.
  if (*size > 0) {
    std::size_t n = *size;
    *size = 0;
    if (state.replied || !state.upload) {
      // A body nobody reads: tolerated briefly, never streamed without end.
      state.discarded += n;
      return state.discarded <= kMaxDiscardedBytes ? MHD_YES : MHD_NO;
    }
    // Feed fails when the streamed body passes the limit; the upload and its staging are dropped
    // and reading stops.
    if (!state.upload->Feed(data, n)) {
      // Over the limit without a declared length: say so if the library still lets us, and
      // stop reading either way.
      Refuse(connection, state, 413, "request body over the limit");
      state.upload.reset();
      return MHD_NO;
    }
    return MHD_YES;
  }
  // Calls after an answer do nothing.
  if (state.replied) return MHD_YES;
  if (state.method == "GET") return RouteGet(connection, state);
  // Called again once the store has decided, after the connection was resumed.
  if (state.outcome) {
    state.upload.reset();
    return AnswerUpload(connection, state, *state.outcome);
  }
  // A call while a commit is still out, or with no upload, refuses with 500.
  if (!state.upload || state.committing) return Refuse(connection, state, 500, "internal error");
  IncomingUpload::Outcome checked;
  // A failed check answers with its own status and drops the staging.
  if (!state.upload->Check(checked)) {
    state.upload.reset();
    return AnswerUpload(connection, state, checked);
  }
  bool async = false;
  {
    // Once Wait has set stopping, no new commit is counted; it runs synchronously on this thread
    // instead, so inFlight can only fall while Wait waits for zero.
    std::lock_guard<std::mutex> lock(flightMutex);
    if (!stopping) {
      ++inFlight;
      async = true;
    }
  }
  if (!async) return AnswerUpload(connection, state, state.upload->Commit(checked.record));
  // The commit waits on the disk, grouped with other uploads' commits; meanwhile this thread
  // serves its other connections.
  state.committing = true;
  // Suspended before the commit starts, so the callback's resume can never come before the
  // suspend.
  MHD_suspend_connection(connection);
  RequestState* waiting = &state;
  // Runs on a store thread. It stores the outcome and resumes the connection, and the library then
  // calls back with size 0, which reaches the outcome branch. The count drops only after the
  // resume, so Wait cannot stop the daemon while a resume is still due.
  state.upload->CommitAsync(checked.record, [this, connection, waiting](IncomingUpload::Outcome outcome) {
    waiting->outcome = std::move(outcome);
    MHD_resume_connection(connection);  // `waiting` may be gone from here on
    {
      std::lock_guard<std::mutex> lock(flightMutex);
      --inFlight;
    }
    flightDone.notify_all();
  });
  return MHD_YES;
}

MHD_Result BugService::Impl::AnswerUpload(MHD_Connection* connection, RequestState& state,
                                          const IncomingUpload::Outcome& outcome) {
  if (outcome.status != 200) return Refuse(connection, state, outcome.status, outcome.reason);
  const ReportRecord& r = outcome.record;
  HttpReply reply;
  reply.contentType = "application/json";
  // The body carries exactly what IsAnswerAccepted and AnswerReportId read: errno as the integer
  // 200, result.data as "ok", and the id.
  reply.body = R"({"errno":200,"result":{"data":"ok","id":")" + r.id + R"("}})";
  state.stored = true;
  Log("stored " + r.id + " (" + r.name + ", " + std::to_string(r.file1Size) + " + " + std::to_string(r.file2Size) +
      " bytes)");
  return Answer(connection, state, std::move(reply));
}

MHD_Result BugService::Impl::OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                       const char*, const char* data, std::size_t* size, void** context) {
  Impl& s = *static_cast<Impl*>(cls);
  try {
    auto* state = static_cast<RequestState*>(*context);
    // A null context marks a request's first call; the state created here lives until OnCompleted.
    if (!state) {
      state = new RequestState;
      *context = state;
      state->method = method ? method : "";
      state->path = url ? url : "";
      return s.FirstCall(connection, *state);
    }
    return s.BodyCall(connection, *state, data, size);
  } catch (const std::exception& e) {
    // A failure of ours costs this one connection, never the server thread.
    s.Log(std::string("internal error: ") + e.what());
    return MHD_NO;
  }
}

void BugService::Impl::OnCompleted(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode code) {
  auto* state = static_cast<RequestState*>(*context);
  *context = nullptr;
  if (!state) return;
  // Logs uploads that ended without any answer, with the library's reason.
  if (state->upload && !state->replied) {
    const char* why = code == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED ? "timed out" : "connection ended";
    try {
      static_cast<Impl*>(cls)->Log(std::string("dropped an unfinished upload (") + why + "): " + state->method + " " +
                                   state->path.substr(0, kLoggedPathBytes));
    } catch (const std::exception&) {
    }
  }
  // Read before the state is freed. The pause point runs only when a stored report's answer was
  // sent in full.
  bool answeredStore = state->stored && code == MHD_REQUEST_TERMINATED_COMPLETED_OK;
  delete state;  // an unfinished upload drops its staging here
  if (answeredStore) TestPausePoint("after-answer");
}

void BugService::Impl::OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                                    MHD_ConnectionNotificationCode code) {
  Impl& s = *static_cast<Impl*>(cls);
  try {
    // Each connection gets its own address string, counted open here; any later notification
    // counts it closed and frees it. Exceptions are swallowed so none escapes into the library.
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* address = new std::string(ClientAddress(connection));
      *socketContext = address;
      s.limits->Opened(*address);
    } else if (auto* address = static_cast<std::string*>(*socketContext)) {
      s.limits->Closed(*address);
      delete address;
      *socketContext = nullptr;
    }
  } catch (const std::exception&) {
  }
}

BugService::BugService(ServiceOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

BugService::~BugService() { Stop(); }

bool BugService::Start(std::string& why) {
  Impl& s = *impl_;
  const ServiceOptions& o = s.options;
  StoreOptions storeOptions;
  storeOptions.dataDir = o.dataDir;
  storeOptions.indexUrl = o.indexUrl;
  storeOptions.maxStoreBytes = o.maxStoreBytes;
  storeOptions.log = [&s](const std::string& line) { s.Log(line); };
  // The store opens first; its failure reason comes back in why.
  s.store = ReportStore::Open(storeOptions, why);
  if (!s.store) return false;
  s.admin = std::make_unique<AdminApi>(*s.store, o.adminToken);
  // The library closes connections past twice the soft limit at accept, so one address
  // cannot take every slot even with connections that never send a request.
  s.limits = std::make_unique<ClientLimits>(o.perAddressConnections, o.perAddressRate, o.perAddressBurst);

  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only the first resolved address is used. No service is given, so the port is written into the
  // address after the copy.
  if (getaddrinfo(o.host.c_str(), nullptr, &hints, &found) != 0 || !found) {
    why = "cannot resolve the listen address " + o.host;
    return false;
  }
  std::memcpy(&s.bindAddress, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  bool ipv6 = s.bindAddress.ss_family == AF_INET6;
  auto port = htons(static_cast<std::uint16_t>(o.port));
  if (ipv6) {
    reinterpret_cast<sockaddr_in6*>(&s.bindAddress)->sin6_port = port;
  } else {
    reinterpret_cast<sockaddr_in*>(&s.bindAddress)->sin_port = port;
  }

  // TLS is on when either PEM is set, and then both are required.
  bool tls = !o.tlsCertPem.empty() || !o.tlsKeyPem.empty();
  if (tls && (o.tlsCertPem.empty() || o.tlsKeyPem.empty())) {
    why = "TLS needs both a certificate and a key";
    return false;
  }
  if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
    why = "this build of libmicrohttpd has no TLS";
    return false;
  }

  // Suspend and resume must be allowed for the asynchronous commit in BodyCall.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (ipv6) flags |= MHD_USE_IPv6;
  if (tls) flags |= MHD_USE_TLS;
  // Room for the headers we accept, the multipart parser's buffer and the read buffer.
  std::size_t memoryLimit = 2 * o.maxHeaderBytes + 64 * 1024;
  // A soft limit of 0 leaves the library's per-address limit unset.
  unsigned hardPerAddress = o.perAddressConnections == 0 ? 0 : 2 * o.perAddressConnections;
  std::vector<MHD_OptionItem> items = {
      {MHD_OPTION_SOCK_ADDR, 0, &s.bindAddress},
      {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(o.threads == 0 ? 1 : o.threads), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(o.maxConnections), nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(hardPerAddress), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(o.idleTimeoutSeconds), nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(memoryLimit), nullptr},
      {MHD_OPTION_LISTEN_BACKLOG_SIZE, static_cast<intptr_t>(SOMAXCONN), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::OnCompleted), &s},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Impl::OnConnection), &s},
  };
  if (tls) {
    items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(o.tlsCertPem.c_str())});
    items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(o.tlsKeyPem.c_str())});
  }
  items.push_back({MHD_OPTION_END, 0, nullptr});
  s.daemon = MHD_start_daemon(flags, static_cast<std::uint16_t>(o.port), nullptr, nullptr, &Impl::OnRequest, &s,
                              MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
  if (!s.daemon) {
    why = "cannot listen on " + o.host + ":" + std::to_string(o.port) + (tls ? " (or the TLS key pair is unusable)" : "");
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_BIND_PORT);
  // When the configured port is 0 the system picks one, and this records the port actually bound.
  s.port = info ? info->port : o.port;
  return true;
}

int BugService::Port() const { return impl_->port; }

void BugService::Wait() {
  Impl& s = *impl_;
  // Returns at once if the service never started or has already stopped.
  if (!s.daemon) return;
  {
    std::unique_lock<std::mutex> lock(s.stopMutex);
    s.stopWake.wait(lock, [&s] { return s.stopRequested; });
  }
  {
    std::unique_lock<std::mutex> lock(s.flightMutex);
    s.stopping = true;
    // The daemon stops only once no suspended connection still waits on a commit.
    s.flightDone.wait(lock, [&s] { return s.inFlight == 0; });
  }
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
}

void BugService::RequestStop() {
  std::lock_guard<std::mutex> lock(impl_->stopMutex);
  impl_->stopRequested = true;
  impl_->stopWake.notify_all();
}

void BugService::Stop() {
  RequestStop();
  Wait();
}

std::string BugService::ReportFolder(const std::string& id) const { return impl_->options.dataDir + "/reports/" + id; }
