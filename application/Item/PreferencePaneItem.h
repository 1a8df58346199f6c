#pragma once
// Preference panes installed on the system and for the user.
#include <string>
#include <vector>

class PreferencePaneItem {
 public:
  // Full paths of the entries of the system's pane folder (primary) and of
  // the local and the user's pane folders (secondary), in listing order and
  // unfiltered; a folder that cannot be listed gives nothing. Either list
  // may be null.
  static void preferencePaneItemsPrimary(std::vector<std::string>* primary,
                                         std::vector<std::string>* secondary);
};
