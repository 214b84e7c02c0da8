/*
 * Chooses the index kind by URL prefix; a bare "sqlite:" with no path, like any other prefix,
 * yields null with `why` set.
 */
#include "service/ReportIndex.h"

std::unique_ptr<ReportIndex> ReportIndex::Open(const std::string& url, std::string& why) {
  if (url.rfind("sqlite:", 0) == 0 && url.size() > 7) return OpenSqliteIndex(url.substr(7), why);
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresIndex(url, why);
  why = "the index must be sqlite:PATH or postgresql://...";
  return nullptr;
}
