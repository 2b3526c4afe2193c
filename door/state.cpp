#include "door/state.h"

namespace splbay {

Platform platform;
SessionRecord session;
KitState kit;
OutputState output;
AppState app;
LocalScreenState local_screen;

void ResetState() {
  session = SessionRecord{};
  kit = KitState{};
  output = OutputState{};
  app = AppState{};
  ResetDropRecords();
  ResetLocalScreen();
}

}  // namespace splbay
