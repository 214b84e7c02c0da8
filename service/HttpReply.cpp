/*
 * Builds JSON bodies for answers and refusals. QueueReply hands an HttpReply to libmicrohttpd
 * either as a copied memory buffer or as an open file descriptor.
 */
#include "service/HttpReply.h"

#include <json/json.h>
#include <microhttpd.h>
#include <unistd.h>

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  // Empty indentation makes the writer put the whole value on one line.
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

HttpReply JsonRefusal(unsigned status, const std::string& reason) {
  Json::Value body;
  body["errno"] = status;
  body["error"] = reason;
  HttpReply reply = JsonReply(body);
  reply.status = status;
  reply.refusal = reason;
  return reply;
}

HttpReply JsonReply(const Json::Value& value) {
  HttpReply reply;
  reply.contentType = "application/json";
  reply.body = CompactJson(value);
  return reply;
}

bool QueueReply(MHD_Connection* connection, HttpReply reply) {
  MHD_Response* response = nullptr;
  if (reply.fileFd >= 0) {
    response = MHD_create_response_from_fd64(reply.fileSize, reply.fileFd);
    // When the response could not be made, the library never took the descriptor, so it is closed
    // here.
    if (!response) ::close(reply.fileFd);
  } else {
    response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
  }
  if (!response) return false;
  if (!reply.contentType.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
  for (const auto& [name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  MHD_Result queued = MHD_queue_response(connection, reply.status, response);
  // Only our reference is released here; the queued connection keeps the response until it is
  // sent.
  MHD_destroy_response(response);
  return queued == MHD_YES;
}
