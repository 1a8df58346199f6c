#pragma once
// Test-only reach into the clipboard history's windows between threads: a
// test holds one side there to see what the other does meanwhile.
#include <functional>

class ClipboardManagerTesting {
 public:
  // Called on the main thread when a removal or a cull has taken the clips
  // on their way and is about to list the history folder. Empty: none.
  static void setHistoryListingObserver(std::function<void()> observer);
  // Called on the quitting thread when a manager let go starts to wait for
  // the clips on their way. Empty: none.
  static void setQuitWaitObserver(std::function<void()> observer);
};
