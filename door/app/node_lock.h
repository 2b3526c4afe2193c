// The node lock LOCKED.: one restore at a time across all nodes of the door's directory.
#pragma once

#include <string>

namespace splbay {

// Owns LOCKED. from its creation until RESTORE.BAT is written. Every way out before that (a
// run-time error, the session ending) gives the lock back, so that no node is locked out by a
// request that never reaches the tape; once handed over, RESTORE.BAT's own lines remove it.
class NodeLock {
 public:
  NodeLock() = default;
  ~NodeLock();
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

  // Creates LOCKED. with its one line, unless a node holds it already (false). The test and the
  // creation are one step: of two nodes confirming at once, only one gets the lock. Any other
  // failure is a run-time error at `location`.
  bool Take(int location);
  // RESTORE.BAT is written: the lock stays for the tape run.
  void HandOver();

 private:
  std::string path_;
  bool held_ = false;
};

}  // namespace splbay
