/*
 * Lets the save button make one request at a time: a click sets `waiting_`, and the saver's
 * callback clears it and writes the outcome into the status line.
 */
#include "screens/ingame/replay_saver.h"

namespace ts {


std::string ButtonSaveReplay::Describe(const ReplaySaveResult& r) {
  if (r.ok) return "Replay saved: " + r.shownPath;
  return "Replay not saved: " + (r.error.empty() ? std::string("unknown error") : r.error);
}

void ButtonSaveReplay::OnEnable() {
  if (statusText && !waiting_) statusText->text = "";
}

void ButtonSaveReplay::Click() {
  ReplaySaver* saver = ReplaySaver::instance;
  if (waiting_) return;
  if (!saver) {
    if (statusText) statusText->text = "This run keeps no recording to save";
    return;
  }
  waiting_ = true;
  if (statusText) statusText->text = "Saving replay...";
  // The result can come in a later frame, so the callback checks its Ref before touching the
  // button.
  Ref<ButtonSaveReplay> self = this;
  saver->SaveReplay([self](const ReplaySaveResult& r) {
    if (!self) return;
    self->waiting_ = false;
    if (self->statusText) self->statusText->text = Describe(r);
  });
}

}  // namespace ts
