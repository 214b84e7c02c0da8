/*
 * Finds a message's entry by walking the map chain from the most derived class to the base.
 */
#include "platform/mfc/CmdTarget.h"

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT nMessage, WPARAM wParam) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap()) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      // The whole wParam is compared with nID, so a command with a nonzero high word matches no
      // entry.
      if (e->nMessage == nMessage && (nMessage != WM_COMMAND || e->nID == wParam)) return e;
    }
  }
  return nullptr;
}
