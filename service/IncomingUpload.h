// One signed upload in flight: the multipart body is parsed as it arrives, the params part is
// kept in memory (bounded), and the two file parts stream into the store's staging files with
// their SHA-256 computed on the way. Nothing of a refused upload stays on disk. One server thread
// at a time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sys/types.h>
#include <sys/socket.h>
#include <string>

#include "service/ReportStore.h"
#include "service/Sha256.h"
#include "service/UploadChecks.h"

#include <microhttpd.h>

class IncomingUpload {
 public:
  struct Outcome {
    unsigned status = 500;  // 200: stored as `record`
    std::string reason;
    ReportRecord record;
  };

  IncomingUpload(ReportStore& store, std::string signature, SignedTime time, std::uint64_t maxBodyBytes);
  ~IncomingUpload();
  IncomingUpload(const IncomingUpload&) = delete;
  IncomingUpload& operator=(const IncomingUpload&) = delete;

  // False when the request is not a multipart form.
  bool Begin(MHD_Connection* connection);
  // False once the body has passed the size limit: the caller drops the connection.
  bool Feed(const char* data, std::size_t size);
  // After the whole body: true when the upload may be stored, with its record (all but the id)
  // in `out.record`; otherwise `out` is the refusal.
  bool Check(Outcome& out);
  // Stores a checked upload. Blocking, or without blocking: `done` then runs exactly once, on a
  // thread of the store (or on this one when the store is stopping).
  Outcome Commit(ReportRecord record);
  void CommitAsync(ReportRecord record, std::function<void(Outcome)> done);

 private:
  struct FilePart {
    std::FILE* file = nullptr;
    std::uint64_t size = 0;
    Sha256 sha;
    bool seen = false;
    bool failed = false;
  };

  static MHD_Result OnData(void* self, MHD_ValueKind kind, const char* key, const char* filename,
                           const char* contentType, const char* transferEncoding, const char* data,
                           std::uint64_t offset, std::size_t size);
  void StartPart(const std::string& key, const char* filename);
  bool OpenFile(FilePart& part, const std::string& path);
  void Refuse(unsigned status, std::string reason);
  static Outcome Result(ReportStore::CommitResult result, ReportRecord record, const std::string& id);

  ReportStore& store_;
  std::string signature_;
  SignedTime time_;
  std::uint64_t maxBodyBytes_;
  MHD_PostProcessor* parser_ = nullptr;
  bool parserFailed_ = false;
  std::uint64_t received_ = 0;

  StagedUpload staged_;
  bool staging_ = false;
  bool committed_ = false;
  bool pausedMidBody_ = false;

  std::string params_;
  bool paramsSeen_ = false;
  FilePart files_[2];
  int slot_ = -1;  // 0 params, 1 file_1, 2 file_2, -1 a part that is ignored

  unsigned refusalStatus_ = 0;
  std::string refusal_;
};
