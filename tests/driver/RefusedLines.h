#pragma once
// Script lines the parser must refuse, each with a piece of its message.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "driver/DesktopScript.h"

struct RefusedLine {
  const char* line;
  const char* message;
};

inline void expectRefused(std::initializer_list<RefusedLine> cases) {
  for (const auto& c : cases) {
    auto result = driver::parseDesktopScript(c.line, "s");
    ASSERT_FALSE(result.ok()) << c.line;
    EXPECT_NE(result.error().description.find(c.message), std::string::npos)
        << c.line << ": " << result.error().description;
  }
}
