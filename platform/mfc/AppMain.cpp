#include "platform/mfc/AppMain.h"

#include <cstdio>
#include <exception>

#include "platform/mfc/WinApp.h"

// The command line is read from the process itself when asked for.
int AfxMain(int, char**) {
  try {
    return AfxWinMain();
  } catch (const std::exception& e) {  // a last stop, so that the program ends instead of aborting
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
  }
  return 1;
}
