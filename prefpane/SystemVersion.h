#pragma once
// The system version as the pane reads it from the version text ("Version
// 10.12.6 (Build 16G29)"): the first blank-separated piece with a dot gives
// major, minor and revision; text without one counts as 10.8.0.
#include <cstdint>
#include <string>

// Fills the outputs that are given (each may be null); a part the dotted
// piece lacks leaves its output alone. Each part is its leading digits,
// saturated at 65535.
void systemVersionFromString(const std::string& text, std::uint16_t* major, std::uint16_t* minor,
                             std::uint16_t* revision);
// The same for the running system.
void systemVersion(std::uint16_t* major, std::uint16_t* minor, std::uint16_t* revision);

bool isMountainLionOrEarlierVersion(std::uint16_t major, std::uint16_t minor);
bool isYosemiteOrLaterVersion(std::uint16_t major, std::uint16_t minor);
