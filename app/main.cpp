// The one application object of the program, and its entry.
#include "app/BugpostApp.h"
#include "platform/a11y/bridge.h"
#include "platform/backend/select.h"
#include "platform/mfc/AppMain.h"

CBugpostApp theApp;

int main(int argc, char** argv) {
  // Chosen when the first window needs a screen: a refused start opens no display.
  bp::backend::InstallDefault();
  // Screen readers see the dialog when the desktop runs an accessibility bus.
  bp::a11y::AccessibilityBridge accessibility;
  return AfxMain(argc, argv);
}
