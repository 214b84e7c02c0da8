// A throwaway PostgreSQL server for one test process (scripts/pg_cluster.sh), with a fresh
// database per test. Tests skip with the reason when no server can be started.
#pragma once
#include <libpq-fe.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace testservice {

class PostgresServer {
 public:
  static PostgresServer& Shared() {
    static PostgresServer server;
    return server;
  }
  bool Up() const { return !uri_.empty(); }
  const std::string& Why() const { return why_; }

  // URI of a new empty database on the server; empty on failure.
  std::string NewDatabase() {
    std::string name = "t" + std::to_string(++databases_);
    PGconn* conn = PQconnectdb(uri_.c_str());
    PGresult* res = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    PQfinish(conn);
    if (!ok) return {};
    std::string uri = uri_;
    return uri.replace(uri.find("/postgres?"), 9, "/" + name);
  }

  ~PostgresServer() {
    if (!dir_.empty()) std::system(("bash " BUGPOST_PG_CLUSTER " stop " + dir_ + " >/dev/null 2>&1").c_str());
  }

 private:
  PostgresServer() {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("bash " BUGPOST_PG_CLUSTER " start 2>&1", "r"), pclose);
    std::string out;
    std::array<char, 512> buf{};
    while (pipe && std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    int status = pipe ? pclose(pipe.release()) : -1;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    std::size_t space = out.find(' ');
    if (status != 0 || out.rfind("/tmp/bugpost-pg.", 0) != 0 || space == std::string::npos) {
      why_ = "cannot start a PostgreSQL server (scripts/setup.sh installs it): " + out;
      return;
    }
    dir_ = out.substr(0, space);
    uri_ = out.substr(space + 1);
  }
  std::string dir_, uri_, why_;
  int databases_ = 0;
};

}  // namespace testservice
