#pragma once

// The page image protocol between the application and the renderer. Both
// programs include this one header, so the names and keys cannot drift apart.

#include <string_view>

inline constexpr std::string_view QuorvantLumoscribeBundleIdentifier = "velmora.Lumoscribe";

inline constexpr std::string_view LumoscribeRequestNotification = "LumoscribeRequestNotification";
inline constexpr std::string_view WebPageImageCompleteNotification =
    "WebPageImageCompleteNotification";
inline constexpr std::string_view LumoscribeRequestURLStringKey = "LumoscribeRequestURLString";
inline constexpr std::string_view LumoscribeRequestWidthKey = "LumoscribeRequestWidth";
inline constexpr std::string_view LumoscribeRequestHeightKey = "LumoscribeRequestHeight";
inline constexpr std::string_view LumoscribeRequestMessageKey = "LumoscribeRequestMessage";
inline constexpr std::string_view LumoscribeRequestImageDataKey = "LumoscribeRequestImageData";
