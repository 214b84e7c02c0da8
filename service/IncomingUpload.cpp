/*
 * Streams one signed multipart upload through libmicrohttpd's post processor. Begin creates the
 * parser, Feed passes body chunks and enforces the size cap, and OnData routes each part either
 * into an in-memory params buffer or into a staged file while hashing it. Errors found mid-stream
 * are only recorded, and the first one wins, so the body keeps draining. Check then ends the
 * parse, reports the recorded refusal, validates params and signature, and fills a ReportRecord.
 * Commit or CommitAsync hands the staging to the store; if neither ran, the destructor aborts it.
 */
#include "service/IncomingUpload.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>

#include "report/Signature.h"

namespace {

// Params stay in memory and are capped here, while file parts go to disk and are bounded only by
// maxBodyBytes.
constexpr std::size_t kMaxParamsBytes = 64 * 1024;
// Taken from the connection's memory pool, which the server bounds per connection.
constexpr std::size_t kParserBuffer = 16 * 1024;

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

IncomingUpload::IncomingUpload(ReportStore& store, std::string signature, SignedTime time, std::uint64_t maxBodyBytes)
    : store_(store), signature_(std::move(signature)), time_(std::move(time)), maxBodyBytes_(maxBodyBytes) {}

IncomingUpload::~IncomingUpload() {
  if (parser_) MHD_destroy_post_processor(parser_);
  // Closes files left open by a refused or abandoned upload; Check nulls the ones it has already
  // closed.
  for (FilePart& part : files_) {
    if (part.file) std::fclose(part.file);
  }
  if (staging_ && !committed_) store_.Abort(staged_);
}

bool IncomingUpload::Begin(MHD_Connection* connection) {
  const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
  // The library also parses url-encoded forms; an upload is multipart only.
  if (!type || strncasecmp(type, "multipart/form-data", 19) != 0) return false;
  parser_ = MHD_create_post_processor(connection, kParserBuffer, &OnData, this);
  return parser_ != nullptr;
}

bool IncomingUpload::Feed(const char* data, std::size_t size) {
  received_ += size;
  // The running total is checked before parsing, so the chunk that crosses the limit is never
  // parsed.
  if (received_ > maxBodyBytes_) return false;
  // After the parser fails, later chunks are still counted against the limit but no longer parsed.
  if (!parserFailed_ && MHD_post_process(parser_, data, size) != MHD_YES) parserFailed_ = true;
  return true;
}

void IncomingUpload::Refuse(unsigned status, std::string reason) {
  // Keeps the first reason; later refusals of the same body are ignored.
  if (!refusal_.empty()) return;
  refusalStatus_ = status;
  refusal_ = std::move(reason);
}

bool IncomingUpload::OpenFile(FilePart& part, const std::string& path) {
  // O_EXCL fails on a path that already exists instead of writing into it.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
  if (fd < 0) return false;
  part.file = ::fdopen(fd, "wb");
  if (!part.file) {
    ::close(fd);
    return false;
  }
  std::setvbuf(part.file, nullptr, _IOFBF, 64 * 1024);
  return true;
}

void IncomingUpload::StartPart(const std::string& key, const char* filename) {
  // slot_ -1 makes OnData drop the data of unknown parts and of every part after a refusal.
  slot_ = -1;
  if (!refusal_.empty()) return;
  if (key == "params") {
    if (paramsSeen_) return Refuse(400, "duplicate part params");
    paramsSeen_ = true;
    slot_ = 0;
    return;
  }
  if (key != "file_1" && key != "file_2") return;
  int index = key == "file_1" ? 0 : 1;
  FilePart& part = files_[index];
  if (part.seen) return Refuse(400, "duplicate part " + key);
  if (!filename || !IsSafeClientName(filename)) return Refuse(400, "unsafe file name in part " + key);
  std::string why;
  // The staging is created at the first file part, so a body with no file parts never creates one.
  if (!staging_) {
    if (!store_.Stage(staged_, why)) return Refuse(500, "cannot store the report");
    staging_ = true;
  }
  if (!OpenFile(part, index == 0 ? staged_.file1Path : staged_.file2Path)) {
    return Refuse(500, "cannot store the report");
  }
  part.seen = true;
  slot_ = index + 1;
}

MHD_Result IncomingUpload::OnData(void* self, MHD_ValueKind, const char* key, const char* filename, const char*,
                                 const char*, const char* data, std::uint64_t offset, std::size_t size) {
  IncomingUpload& s = *static_cast<IncomingUpload*>(self);
  // The library calls again for the same part with a growing offset; only offset 0 starts a part.
  if (offset == 0) s.StartPart(key ? key : "", filename);
  if (!s.refusal_.empty() || size == 0) return MHD_YES;
  if (s.slot_ == 0) {
    if (s.params_.size() + size > kMaxParamsBytes) {
      s.Refuse(400, "params too large");
    } else {
      s.params_.append(data, size);
    }
  } else if (s.slot_ > 0) {
    FilePart& part = s.files_[s.slot_ - 1];
    // After a write error the part is still hashed and counted but no longer written; Check turns
    // the failed flag into a 500.
    if (!part.failed && std::fwrite(data, 1, size, part.file) != size) part.failed = true;
    part.sha.Update(data, size);
    part.size += size;
    // pausedMidBody_ limits this flush and pause point to once per upload, at the first file data.
    if (!s.pausedMidBody_) {
      s.pausedMidBody_ = true;
      std::fflush(part.file);
      TestPausePoint("mid-body");
    }
  }
  return MHD_YES;
}

bool IncomingUpload::Check(Outcome& out) {
  auto refuse = [&out](unsigned status, std::string reason) {
    out.status = status;
    out.reason = std::move(reason);
    return false;
  };
  // Ends the parse; a body cut short or malformed shows here.
  if (MHD_destroy_post_processor(parser_) != MHD_YES) parserFailed_ = true;
  parser_ = nullptr;
  if (!refusal_.empty()) return refuse(refusalStatus_, refusal_);
  if (parserFailed_) return refuse(400, "malformed multipart body");
  if (!paramsSeen_) return refuse(400, "missing part params");
  std::string why;
  std::optional<ParamsNames> names = CheckParams(params_, why);
  if (!names) return refuse(400, why);
  if (!files_[0].seen) return refuse(400, "missing part file_1");
  if (!files_[1].seen) return refuse(400, "missing part file_2");
  // The signature covers only the params text and the signed time; the file contents enter the
  // record as sizes and SHA-256 hashes.
  if (MakeSignature(params_, time_.timeText) != signature_) return refuse(403, "bad signature");
  // Files are closed only once every check has passed, and a failed fclose counts as a storage
  // failure because buffered data may not have reached the disk.
  for (FilePart& part : files_) {
    bool ok = !part.failed && std::fclose(part.file) == 0;
    part.file = nullptr;
    if (!ok) return refuse(500, "cannot store the report");
  }

  ReportRecord& record = out.record;
  record.received = NowSeconds();
  record.name = names->reportName;
  record.signature = signature_;
  record.paramsSize = static_cast<std::int64_t>(params_.size());
  record.file1Size = static_cast<std::int64_t>(files_[0].size);
  record.file2Size = static_cast<std::int64_t>(files_[1].size);
  record.file1Sha256 = files_[0].sha.FinishHex();
  record.file2Sha256 = files_[1].sha.FinishHex();
  return true;
}

IncomingUpload::Outcome IncomingUpload::Result(ReportStore::CommitResult result, ReportRecord record,
                                             const std::string& id) {
  Outcome out;
  switch (result) {
    case ReportStore::CommitResult::Stored:
      out.status = 200;
      out.record = std::move(record);
      // Only a stored report gets an id; every other result carries just a status and a reason.
      out.record.id = id;
      break;
    case ReportStore::CommitResult::Replay:
      out.status = 409;
      out.reason = "replay of an accepted report";
      break;
    case ReportStore::CommitResult::Full:
      out.status = 507;
      out.reason = "report storage is full";
      break;
    case ReportStore::CommitResult::Failed:
      out.status = 500;
      out.reason = "cannot store the report";
      break;
  }
  return out;
}

IncomingUpload::Outcome IncomingUpload::Commit(ReportRecord record) {
  committed_ = true;  // the store owns the staging from here, whatever the result
  return Result(store_.Commit(staged_, record), record, staged_.id);
}

void IncomingUpload::CommitAsync(ReportRecord record, std::function<void(Outcome)> done) {
  committed_ = true;
  std::string id = staged_.id;
  // The callback captures record and id by value, so it reads nothing from this object when the
  // store calls it.
  store_.CommitAsync(staged_, record,
                     [record, id, done = std::move(done)](ReportStore::CommitResult result) {
                       done(Result(result, record, id));
                     });
}
