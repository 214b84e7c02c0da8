// A small blocking HTTP client for tests, over libcurl: one request per call, status, headers
// and body returned, nothing interpreted. Any thread.
#pragma once
#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace testhttp {

// One field of a multipart form; contentType is applied to the part only when it is nonempty.
struct Part {
  std::string name;
  std::string content;
  std::string filename;  // empty: a plain field
  std::string contentType;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent when `parts` is empty and the method is not GET
  std::string contentType;
  std::vector<Part> parts;           // a multipart/form-data body
  std::string caFile;                // trust this certificate (PEM) for https
  std::string sourceAddress;         // bind the client socket to this local address
  long timeoutSeconds = 60;
};

struct Answer {
  CURLcode code = CURLE_FAILED_INIT;  // CURLE_OK when an answer arrived
  long status = 0;
  std::string headers;  // raw header block, lower-cased
  std::string body;
  // Finds "\n" + name + ":" in the lower-cased block, so name must be given in lower case. The
  // "\n" that Send puts first lets the first header match too. Returns the text after leading
  // spaces up to '\r'; for example "\ncontent-length: 12\r\n" with "content-length" gives "12". An
  // absent header gives "".
  std::string Header(const std::string& name) const {
    std::string key = "\n" + name + ":";
    std::size_t at = headers.find(key);
    if (at == std::string::npos) return {};
    std::size_t from = headers.find_first_not_of(' ', at + key.size());
    return headers.substr(from, headers.find('\r', from) - from);
  }
};

// libcurl write callback. Returning size * count tells libcurl that every byte was taken; any
// other count would abort the transfer.
inline std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Lowers only the text before the first colon, so names match Header while values keep their case.
// A line without a colon, such as the status line, is lowered whole.
inline std::size_t AppendLower(char* data, std::size_t size, std::size_t count, void* out) {
  std::string line(data, size * count);
  std::size_t colon = line.find(':');
  for (std::size_t i = 0; i < line.size() && i < colon; ++i) line[i] = static_cast<char>(std::tolower(line[i]));
  static_cast<std::string*>(out)->append(line);
  return size * count;
}

inline Answer Send(const Request& r) {
  Answer a;
  // The unique_ptr cleans up the easy handle on every return path, including the early one below.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) return a;
  CURL* c = easy.get();
  a.headers = "\n";
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, r.timeoutSeconds);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &AppendLower);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &a.headers);
  if (!r.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile.c_str());
  if (!r.sourceAddress.empty()) curl_easy_setopt(c, CURLOPT_INTERFACE, ("host!" + r.sourceAddress).c_str());
  // The mime handle must outlive curl_easy_perform. It is released on scope exit and, being
  // declared after easy, before the easy handle.
  std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(nullptr, &curl_mime_free);
  if (!r.parts.empty()) {
    mime.reset(curl_mime_init(c));
    for (const Part& p : r.parts) {
      curl_mimepart* part = curl_mime_addpart(mime.get());
      curl_mime_name(part, p.name.c_str());
      curl_mime_data(part, p.content.data(), p.content.size());
      if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
      if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  } else if (r.method != "GET") {
    // POSTFIELDS reads r.body in place during the transfer. The explicit size lets bodies
    // containing NUL bytes go out whole.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
  }
  // Other methods go through CUSTOMREQUEST; GET is curl's default and POST follows from the post
  // options above.
  if (r.method != "GET" && r.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  std::vector<std::string> lines = r.headers;
  if (!r.contentType.empty()) lines.push_back("Content-Type: " + r.contentType);
  curl_slist* list = nullptr;
  for (const std::string& h : lines) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  a.code = curl_easy_perform(c);
  // The header list is freed only after perform, since libcurl reads it during the transfer.
  curl_slist_free_all(list);
  // status stays 0 when no answer arrived; code then tells why.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  return a;
}

inline Answer Get(const std::string& url, std::vector<std::string> headers = {}) {
  Request r;
  r.url = url;
  r.headers = std::move(headers);
  return Send(r);
}

}  // namespace testhttp
