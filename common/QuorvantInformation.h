#pragma once
// The information pasteboard: the application publishes whether it has
// accessibility access; the preference pane reads it. Any program may write
// the board, so the reader takes only a plain dictionary with a number entry.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline const std::string QuorvantInformationPasteboardName = "QuorvantInformation";
inline const std::string QuorvantInformationType = "QuorvantInformationType";
inline const std::string QuorvantInformationHasAccessibilityAccessKey =
    "QuorvantInformationHasAccessibilityAccessKey";

// Ours is a few hundred bytes; anything far larger is not.
inline constexpr std::size_t kQuorvantInformationMaximumSize = 16 * 1024;

// The access the data states; nullopt when it is not ours (too large, not a
// keyed archive of a plain dictionary, no number under the key).
std::optional<bool> accessibilityAccessFromInformationData(std::string_view data);
// The same, read from the pasteboard.
std::optional<bool> accessibilityAccessFromInformationPasteboard();
