#pragma once
// The domain of the errors this program makes itself.
#include <string>

inline const std::string QuorvantErrorDomain = "Quorvant";
