#include "platform/sim/SimScripts.h"

#include "platform/sim/SimEvents.h"
#include "platform/sim/SimScriptInterpreter.h"
#include "platform/sim/SimScriptLexer.h"
#include "platform/sim/SimScriptParser.h"

namespace platform {

namespace {

PlistDictionary errorInformation(long number, const std::string& brief, const std::string& appName,
                                 std::size_t offset, std::size_t length) {
  PlistDictionary info;
  info[NSAppleScriptErrorMessage] =
      PlistValue(appName.empty() ? brief : appName + " got an error: " + brief);
  info[NSAppleScriptErrorBriefMessage] = PlistValue(brief);
  info[NSAppleScriptErrorNumber] = PlistValue(number);
  if (!appName.empty()) info[NSAppleScriptErrorAppName] = PlistValue(appName);
  info[NSAppleScriptErrorRange] =
      PlistValue(PlistDictionary{{"location", PlistValue(static_cast<long long>(offset))},
                                 {"length", PlistValue(static_cast<long long>(length))}});
  return info;
}

}  // namespace

namespace sim {

std::variant<std::shared_ptr<const CompiledAppleScript>, PlistDictionary> compileAppleScript(
    const std::string& source) {
  auto lexed = script::lex(source);
  if (auto* error = std::get_if<script::SyntaxError>(&lexed))
    return errorInformation(kAppleScriptSyntaxError, error->brief, {}, error->offset,
                            error->length);
  auto parsed = script::parse(std::move(std::get<std::vector<script::Token>>(lexed)));
  if (auto* error = std::get_if<script::SyntaxError>(&parsed))
    return errorInformation(kAppleScriptSyntaxError, error->brief, {}, error->offset,
                            error->length);
  auto compiled = std::make_shared<CompiledAppleScript>();
  compiled->statements = std::move(std::get<std::vector<script::Stmt>>(parsed));
  return std::shared_ptr<const CompiledAppleScript>(std::move(compiled));
}

void recordScriptRun(const std::string& source) {
  SimEvents::shared().record("script", source);
}

AppleScriptResult runAppleScript(const CompiledAppleScript& compiled) {
  AppleScriptResult out;
  auto ran = script::interpret(compiled.statements);
  if (auto* error = std::get_if<script::RunError>(&ran)) {
    out.errorInfo =
        errorInformation(error->number, error->brief, error->appName, error->offset, error->length);
    return out;
  }
  out.result = std::get<std::optional<AppleEventDescriptor>>(ran);
  return out;
}

}  // namespace sim

}  // namespace platform
