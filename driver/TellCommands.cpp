/*
 * Connects the script player to a program's scripting socket in two ways. The `--tell` client
 * (tellMain) sends one request and turns the reply into an exit status. A script's `tell quorvant`
 * sends the request from inside a run and keeps the reply in a function-local static, which
 * `expect reply` reads. `expect mail` rebuilds composed mails from the shared `mail` events after
 * a per-driver mark, and `expect user activity` compares the platform's report count with its own
 * mark. Both marks advance when checked, so each expect sees only what came after the previous
 * one.
 */
#include "driver/TellCommands.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/RunHome.h"
#include "platform/RunLoop.h"
#include "platform/ScriptCommands.h"
#include "platform/UserActivity.h"
#include "platform/sim/SimEvents.h"

namespace driver {

namespace {

// The reply to the last `tell`: none before the first one or when the
// request went unanswered.
std::optional<platform::ScriptReply>& lastReply() {
  // A function-local static is made on first use and lives for the whole process; runTell writes
  // it and expectReply only reads it.
  static std::optional<platform::ScriptReply> reply;
  return reply;
}

// A success with result `done` gives `VERB ok` followed by the quoted result, an empty result
// gives just `VERB ok`, and a failure gives `VERB error N` followed by the quoted error text.
std::string replyLine(const std::string& verb, const platform::ScriptReply& reply) {
  if (reply.ok() && !reply.result.empty())
    return verb + " ok " + platform::sim::SimEvents::quote(reply.result);
  if (reply.ok()) return verb + " ok";
  return verb + " error " + std::to_string(reply.errorNumber) + " " +
         platform::sim::SimEvents::quote(reply.errorString);
}

// The check admits only `tell quorvant VERB ["TEXT"]`, so the verb is always words[2] and the
// optional text is words[3].
bool runTell(Driver& driver, const ScriptCommand& c) {
  const std::string& verb = c.words[2];
  std::optional<std::string> parameter;
  if (c.words.size() == 4) parameter = c.words[3];
  auto path = platform::scriptingSocketPath();
  // Without a socket path no request is sent; the command fails through the driver with the path
  // error's text.
  if (!path) return driver.fail(c, path.error().description);
  // The request runs on this thread's run loop, which turns while we wait.
  auto reply = platform::sendScriptRequest(*path, verb, parameter,
                                           [] { platform::RunLoop::main().runDueItems(); });
  if (!reply) {
    // An unanswered request clears the stored reply, so a following `expect reply` reports `no
    // reply` instead of an older answer.
    lastReply().reset();
    return driver.fail(c, "tell " + verb + ": " + reply.error().description);
  }
  // A reply carrying a script error is still an answer: it is stored and recorded, and the command
  // itself succeeds.
  lastReply() = *reply;
  const std::string line = replyLine(verb, *reply);
  // The line's text is quoted and escaped already.
  platform::sim::SimEvents::shared().record("reply", line, line);
  return true;
}

// Compares strings. The check allows `ok` or a whole number, so `expect reply 5` expects `reply
// 5`, which holds for a reply with error number 5. A successful reply is found as `reply ok`.
ExpectOutcome expectReply(Driver&, const ScriptCommand& c) {
  const std::string expected = "reply " + c.words[2];
  if (!lastReply()) return ExpectOutcome{false, expected, "no reply"};
  const auto& reply = *lastReply();
  const std::string found = reply.ok() ? "reply ok" : "reply " + std::to_string(reply.errorNumber);
  return ExpectOutcome{found == expected, expected, found};
}

// A composed mail: its event and the text and image lines after it.
struct ComposedMail {
  std::string subject;
  std::vector<std::string> items;  // attached paths, texts, "image W x H"
};

// Walks the `mail` events after index in order. An event starting with a quote opens a new mail;
// `text "…"` and `image …` events attach to the last opened mail, and any seen before the first
// mail are dropped.
std::vector<ComposedMail> mailsSince(std::size_t index) {
  std::vector<ComposedMail> mails;
  for (const auto& event : platform::sim::SimEvents::shared().ofKindSince("mail", index)) {
    const std::string& t = event.text;
    if (t.rfind("text \"", 0) == 0 && !mails.empty()) {
      // Drops the 6-character `text "` prefix and the closing quote: `text "hi"` gives `hi`.
      mails.back().items.push_back(t.substr(6, t.size() - 7));
    } else if (t.rfind("image ", 0) == 0 && !mails.empty()) {
      mails.back().items.push_back(t);
    } else if (!t.empty() && t[0] == '"') {
      ComposedMail mail;
      // The subject ends at the first quote followed by a space, or at the last character when
      // there is none. Both `"Hi" /a.png to "x"` and `"Hi"` give subject `Hi`; the first leaves
      // rest `/a.png to "x"`.
      const std::size_t close = t.find("\" ", 1);
      const std::size_t end = close == std::string::npos ? t.size() - 1 : close;
      mail.subject = t.substr(1, end - 1);
      // Attached paths follow the subject, up to the recipients.
      std::string rest = close == std::string::npos ? std::string() : t.substr(close + 2);
      if (auto to = rest.find(" to \""); to != std::string::npos) rest.resize(to);
      // Recipients right after the subject leave rest as `to "x"`, which holds no attachment.
      if (rest.rfind("to \"", 0) == 0) rest.clear();
      // Everything between the subject and the recipients stays one item, exactly as written in
      // the event.
      if (!rest.empty()) mail.items.push_back(rest);
      mails.push_back(std::move(mail));
    }
  }
  return mails;
}

// The mark is an event index kept by the driver under this name. Mails recorded before it are not
// looked at again.
ExpectOutcome expectMail(Driver& driver, const ScriptCommand& c) {
  std::size_t& mark = driver.mark("expect mail");
  ComposedMail wanted;
  wanted.subject = c.words[2];
  wanted.items.assign(c.words.begin() + 3, c.words.end());
  auto describe = [](const ComposedMail& mail) {
    std::string s = "mail \"" + mail.subject + "\"";
    for (const auto& item : mail.items) s += " \"" + item + "\"";
    return s;
  };
  const auto mails = mailsSince(mark);
  std::string found;
  for (const auto& mail : mails) {
    // With no items listed, only the subject must match; with items, the mail's items must equal
    // them in order and number.
    bool itemsMatch = wanted.items.empty() || mail.items == wanted.items;
    if (mail.subject == wanted.subject && itemsMatch) {
      // Moves the mark past every event recorded so far, not only this mail, so mails already
      // logged after it are skipped by the next `expect mail` too.
      mark = platform::sim::SimEvents::shared().count();
      return ExpectOutcome{true, describe(wanted), describe(mail)};
    }
    // Gathers each non-matching mail so that a failure shows what was composed instead.
    found += (found.empty() ? "" : "; ") + describe(mail);
  }
  return ExpectOutcome{false, describe(wanted), found.empty() ? "no mail" : found};
}

// Holds when the report count grew since the previous check. The mark moves to the current count
// either way, so a second check with no new report fails.
ExpectOutcome expectUserActivity(Driver& driver, const ScriptCommand&) {
  std::size_t& mark = driver.mark("expect user activity");
  const std::size_t now = platform::userActivityReportCount();
  const bool held = now > mark;
  mark = now;
  return ExpectOutcome{held, "user activity", held ? "user activity" : "no user activity"};
}

}  // namespace

int tellMain(int argc, char** argv) {
  std::optional<std::string> home;
  // argv starts after `--tell`, so `--home DIR` is consumed by shifting argv two words; one or two
  // words (verb and optional text) must remain.
  if (argc >= 1 && std::string(argv[0]) == "--home") {
    if (argc < 2) {
      std::cerr << "usage: quorvant --tell [--home DIR] VERB [TEXT]\n";
      return 2;
    }
    home = argv[1];
    argc -= 2;
    argv += 2;
  }
  if (argc < 1 || argc > 2) {
    std::cerr << "usage: quorvant --tell [--home DIR] VERB [TEXT]\n";
    return 2;
  }
  std::optional<std::string> parameter;
  if (argc == 2) parameter = argv[1];
  // The runtime folder the run on that home uses; QUORVANT_RUNTIME_DIR
  // names it outright when no home is given.
  const std::string folder = runtimeFolderFor(home.value_or(std::string()));
  // Exit status 2 covers usage errors, a missing runtime folder and a failed socket lookup or
  // request; 1 is kept for a reply that carries a script error.
  if (::access(folder.c_str(), F_OK) != 0) {
    std::cerr << "quorvant: nothing runs on " << describeHome(home.value_or(std::string()))
              << " (no folder " << folder << ")\n";
    return 2;
  }
  // Set before the socket path is looked up, so that lookup uses this home's runtime folder.
  setenv("QUORVANT_RUNTIME_DIR", folder.c_str(), 1);
  auto path = platform::scriptingSocketPath();
  if (!path) {
    std::cerr << "quorvant: " << path.error().description << "\n";
    return 2;
  }
  // Passes no run-loop callback, unlike runTell: this client process has no run of its own to keep
  // turning while it waits.
  auto reply = platform::sendScriptRequest(*path, argv[0], parameter);
  if (!reply) {
    std::cerr << "quorvant: " << reply.error().description << "\n";
    return 2;
  }
  // A success prints its result only when it is not empty; a script error prints its number and
  // text on stderr.
  if (reply->ok()) {
    if (!reply->result.empty()) std::cout << "quorvant: " << reply->result << "\n";
    return 0;
  }
  std::cerr << "quorvant: error " << reply->errorNumber << ": " << reply->errorString << "\n";
  return 1;
}

// Each entry pairs a check, which returns an empty string when the words fit or a usage message
// when they don't, with the function that performs it.
void addTellCommands(CommandTable& table) {
  table.add(CommandEntry{"tell", "quorvant VERB [\"TEXT\"]",
                         "another program sends this program the script command VERB (with TEXT)",
                         [](const ScriptCommand& c) {
                           // The second word must be `quorvant`; three words are a bare verb, four
                           // add its text.
                           if (c.words.size() < 3 || c.words.size() > 4 || c.words[1] != "quorvant")
                             return usageOf(c);
                           // In the four-word form the text must be written in quotes, so a bare
                           // word after the verb is refused.
                           if (c.words.size() == 4 && !lastScriptWordIsQuoted(c.text))
                             return usageOf(c);
                           return std::string();
                         },
                         runTell});
  table.add(ExpectEntry{"reply", "ok|N",
                        "the last `tell` was answered without an error, or with error N",
                        [](const ScriptCommand& c) {
                          if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
                          const std::string& w = c.words[2];
                          if (w == "ok") return std::string();
                          auto n = parseScriptNumber(w);
                          // Error numbers must be whole: `3` passes, while `2.5` fails because it
                          // differs from its int conversion.
                          return n && *n == static_cast<int>(*n) ? std::string() : usageOf(c);
                        },
                        expectReply});
  table.add(ExpectEntry{
      "mail", "\"SUBJECT\" [\"ITEM\"...]",
      "a mail with that subject (and exactly those attachments, texts and `image W x H`) was "
      "composed since the last `expect mail`",
      [](const ScriptCommand& c) { return checkWordCount(c, 1, 64); }, expectMail});
  table.add(ExpectEntry{"user", "activity",
                        "the program reported user activity since the last `expect user activity`",
                        [](const ScriptCommand& c) {
                          if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
                          return c.words[2] == "activity" ? std::string() : usageOf(c);
                        },
                        expectUserActivity});
}

}  // namespace driver
