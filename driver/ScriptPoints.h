#pragma once
// The points of script commands (`move`, `click`, `press`, `drag`, `drop`):
// either X Y, a whole point of the screen in script coordinates, or a part
// of a row of the shown panel, named by what the user sees there:
//   row N title|gear|delete|add|handle   the row's title, its gear, its
//                                        delete, add and move buttons
//   row N item M                         the row's M-th item
//   notice                               the notice or prompt shown in front
//   chooser item M                       the M-th item of the item chooser shown
// A row part stands for the script point at its middle as laid out now.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace driver {

class Driver;

// How the point forms read in usage lines.
inline const char* const kScriptPointForms =
    "X Y|row N title|gear|delete|add|handle|item M|notice|chooser item M";

// How many words the point starting at words[first] takes (2 for X Y, 3 or
// 4 for a row part, 1 for the notice, 3 for a chooser item); 0 when no point form starts there.
std::size_t scriptPointLength(const std::vector<std::string>& words, std::size_t first);

// What to add to a usage message when no point form starts at words[first]:
// " (numbers)" for X Y, the row forms for a `row` that does not fit them.
std::string scriptPointHint(const std::vector<std::string>& words, std::size_t first);

// A point whose words scriptPointLength accepted, in global coordinates
// (the pointer in the middle of the script point); nullopt with `missing`
// naming what is not there (no panel shown, no such row, item or part).
std::optional<platform::Point> resolveScriptPoint(Driver& driver,
                                                  const std::vector<std::string>& words,
                                                  std::size_t first, std::string* missing);

}  // namespace driver
