/*
 * Takes and gives back the node lock file LOCKED.: Take creates it exclusively and marks it held,
 * the destructor removes it only while held, and HandOver clears that mark so the file outlives
 * the object.
 */
#include "door/app/node_lock.h"

#include <cerrno>

#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"

namespace splbay {

NodeLock::~NodeLock() {
  if (held_) g_platform.files->Remove(path_);
}

bool NodeLock::Take(int location) {
  LocalTime now = g_platform.clock->Now();
  path_ = ResolveDosPath("LOCKED.");
  int err = g_platform.files->CreateExclusive(
      path_, "LOCKED ON " + DateMMDDYYYY(now) + " AT " + TimeHHMMSS(now) + "\r\n");
  // An existing file means another node holds the lock, which is a refusal, not an error.
  if (err == EEXIST) return false;
  if (err != 0) throw FileError(err, location, "LOCKED");
  held_ = true;
  return true;
}

void NodeLock::HandOver() {
  held_ = false;
}

}  // namespace splbay
