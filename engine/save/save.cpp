// Until saving exists the persistent files are not written and a right click
// is taken without a menu.
#include "engine/save/save.h"

#include "engine/shell/engine.h"

namespace velk::save {

void resetSaveBoot(Engine&) {}
void resetSaveRun(Engine&) {}
void writeSystemFiles(Engine&) {}
void rightClickMenu(Engine&, int) {}

}  // namespace velk::save
