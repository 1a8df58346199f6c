#pragma once
// The names of the badge images the Decorate submenu offers.
#include <optional>
#include <string>
#include <vector>

// The bundle's images of type "png" whose names begin with "Badge", in the
// bundle's listing order ("BadgeZNone.png", no badge, among them).
std::vector<std::string> decorationBadgeNames();
// Tests offer other badges; nullopt goes back to the bundle's.
void setDecorationBadgeNamesForTesting(std::optional<std::vector<std::string>> names);
