// Share links: the service configuration and its checks, the request the
// HTTP client gets, the reply read from it, and every answer of the
// simulated service played end to end through the cloud folder manager.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "DropboxManager/CloudServiceConfiguration.h"
#include "DropboxManager/CreateShareLinkOperation.h"
#include "DropboxManager/DropboxManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimCloudService.h"
#include "platform/sim/SimInput.h"

namespace share_link_tests {

namespace fs = std::filesystem;
using platform::sim::CloudServiceDeclaration;
using platform::sim::SimCloudService;

namespace {

// kToken is 5 + 50 + 10 = 65 characters of the allowed kinds; kGoodToken keeps its first 64, so
// the two differ only in length, and kToken serves throughout as the one-too-long case.
const std::string kToken = "Qv7-_" + std::string(50, 'k') + "0123456789";  // 65
const std::string kGoodToken = kToken.substr(0, 64);
const std::string kHost = "api.cloud.test";

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which no
// token search can match.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own cloud folder, set as the manager's folder, and a log observer that
// appends every logged line to logLines, so tests can check what was sent, what came back and what
// was logged.
class ShareLinkTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    cloud = makeFolder("Dropbox");
    quorvant->dropboxManager()->setDropboxFolderPath(cloud);
    // The observer's lambda captures this, so TearDown removes it by this token before the base
    // teardown; if it stayed registered, a later log call would write into a destroyed fixture.
    logToken = platform::addLogObserver(
        [this](platform::LogLevel, const std::string& line) { logLines.push_back(line); });
  }
  void TearDown() override {
    platform::removeLogObserver(logToken);
    ItemTest::TearDown();
  }
  // Registers a simulated service for host and token whose behaviour is chosen by the reply name.
  // As the tests show, the first declare writes the service file with mode 0600 and a later one
  // leaves an existing file unchanged. A failing ASSERT ends only this helper, not the calling
  // test.
  void declare(const std::string& reply, const std::string& token = kGoodToken,
               const std::string& host = kHost) {
    ASSERT_TRUE(SimCloudService::shared().declare(CloudServiceDeclaration{host, token, reply}));
  }
  // called tells a completion that never ran apart from one that ran with neither a link nor an
  // error.
  struct Outcome {
    bool called = false;
    std::optional<std::string> link;
    std::optional<platform::Error> error;
  };
  // Asks for a link to `name` the way the cloud row does, with the
  // explanation already given, and lets the request run.
  Outcome shareLink(const std::string& name) {
    platform::UserDefaults::standard().setBool(true, DropboxAccessHasBeenExplainedKey);
    Outcome outcome;
    // The completion captures the local outcome by reference, which works only because the steps
    // below run the request to its end before shareLink returns.
    quorvant->dropboxManager()->createShareLinkToFileInDropboxAtPath(
        name, [&outcome](const std::optional<std::string>& link,
                         const std::optional<platform::Error>& error) {
          outcome.called = true;
          outcome.link = link;
          outcome.error = error;
        });
    // Time is moved past the manager's start delay so the request begins, queued work is drained,
    // and a further quarter second passes; a reply not delivered by then leaves called false and
    // fails the callers' ASSERT.
    advance(DropboxManager::kShareLinkStartDelay);
    settle();
    advance(0.25);
    return outcome;
  }
  // Each request the simulated service received is one "share link" event of the form request
  // "/name". The event log is shared and is emptied only where a test clears it, so counts add up
  // within a test.
  std::vector<std::string> requests() {
    return platform::sim::SimEvents::shared().textsOfKind("share link");
  }

  std::string cloud;
  int logToken = 0;
  std::vector<std::string> logLines;
};

}  // namespace

// The token cases fix the rule: exactly 64 characters, with letters, digits, '-' and '_' among
// those allowed. One character more or fewer, a dot, a blank, a line break, a non-ASCII byte or an
// empty string all fail.
TEST(CloudServiceConfigurationTest, TokensAndHostsOfTheWrongShapeCountAsMissing) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case tokens[] = {
      {kGoodToken, true},
      {std::string(64, '-'), true},
      {kToken, false},                          // 65
      {kGoodToken.substr(0, 63), false},        // 63
      {std::string(63, 'a') + ".", false},      // a dot
      {std::string(63, 'a') + " ", false},      // a blank
      {std::string(63, 'a') + "\n", false},     // a line break (header injection)
      {std::string(62, 'a') + "\xc3\xa9", false},  // non-ASCII
      {"", false},
  };
  for (const auto& c : tokens)
    EXPECT_EQ(CloudServiceConfiguration::isValidAccessToken(c.text), c.valid) << c.text;
  // The host cases fix the rule: dot-separated labels of letters, digits and inner hyphens, no
  // empty or trailing label, and an optional port of digits only, from 1 to 65535. A user part,
  // path, scheme, space, bracketed address or CR LF fails.
  const Case hosts[] = {
      {"api.dropboxapi.com", true},
      {"localhost:8443", true},
      {"a-b.c1.test:1", true},
      {"host:65535", true},
      {"host:65536", false},
      {"host:0", false},
      {"host:", false},
      {"host:80a", false},
      {"", false},
      {"-host.test", false},
      {"host-.test", false},
      {"a..b", false},
      {"host.test.", false},
      {"user@host", false},
      {"host/path", false},
      {"https://host", false},
      {"host test", false},
      {"[::1]", false},
      {"host\r\nX: y", false},
  };
  for (const auto& c : hosts)
    EXPECT_EQ(CloudServiceConfiguration::isValidAPIHost(c.text), c.valid) << c.text;
}

// The service file is trusted only when it is a plain file of mode 0600 holding a well-formed host
// and token; every other state reads the same as no configuration at all.
TEST_F(ShareLinkTest, TheServiceFileIsTrustedOnlyWhenNoOneElseCanReadIt) {
  const std::string path = CloudServiceConfiguration::configurationFilePath();
  EXPECT_EQ(path, home + "/Library/Application Support/Quorvant/CloudService.plist");
  EXPECT_FALSE(CloudServiceConfiguration::load());
  declare("link");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto loaded = CloudServiceConfiguration::load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->apiHost, kHost);
  EXPECT_EQ(loaded->accessToken, kGoodToken);
  // Each mode adds read permission for group or others and makes load refuse the file; std::oct
  // prints the failing mode in octal.
  for (mode_t mode : {0640, 0604, 0644}) {
    ::chmod(path.c_str(), mode);
    EXPECT_FALSE(CloudServiceConfiguration::load()) << std::oct << mode;
  }
  ::chmod(path.c_str(), 0600);
  // A declared service leaves an existing file alone.
  declare("link", std::string(64, 'z'), "other.test");
  EXPECT_EQ(CloudServiceConfiguration::load()->accessToken, kGoodToken);

  // Wrong types and malformed values read as missing.
  auto write = [&](const platform::PlistDictionary& dictionary) {
    fs::remove(path);
    ASSERT_TRUE(platform::writePlistFile(path, platform::PlistValue(dictionary)));
    ::chmod(path.c_str(), 0600);
  };
  // The write helper removes the file first and sets 0600 after writing, so each case is refused
  // for its content alone and never for a leftover mode; here the token is an integer where a
  // string belongs.
  write({{"APIHost", platform::PlistValue(kHost)}, {"AccessToken", platform::PlistValue(7)}});
  EXPECT_FALSE(CloudServiceConfiguration::load());
  // A host carrying a path and a query fails the host rule, even next to a valid token.
  write({{"APIHost", platform::PlistValue("evil.test/x?")},
         {"AccessToken", platform::PlistValue(kGoodToken)}});
  EXPECT_FALSE(CloudServiceConfiguration::load());
  fs::remove(path);
  std::ofstream(path) << "not a property list";
  ::chmod(path.c_str(), 0600);
  EXPECT_FALSE(CloudServiceConfiguration::load());
  fs::remove(path);
  // A symbolic link at the service path is refused; its target does not exist here, and the
  // logging test below repeats the case with a real target.
  fs::create_symlink(home + "/elsewhere.plist", path);
  EXPECT_FALSE(CloudServiceConfiguration::load());
}

// The token never appears in the argument list: it travels only in requestHeaders, which curl
// reads from standard input because of "-H @-". The body's path is "/" followed by the name, and
// "--max-time 60" limits the whole transfer to 60 seconds.
TEST(CreateShareLinkOperationTest, TheRequestArgumentsComeInOrderWithoutTheToken) {
  const CloudServiceConfiguration configuration{"api.cloud.test:8443", kGoodToken};
  // "-q" first: curl reads no ~/.curlrc (whose "verbose" would print the
  // token); "-sS": no progress meter, errors still shown.
  const std::vector<std::string> expected = {
      "-q", "-sS", "-X", "POST", "https://api.cloud.test:8443/2/sharing/create_shared_link",
      "-H", "@-", "-H", "Content-Type: application/json", "-d",
      R"({"pending_upload":"file","path":"/a b.txt","short_url":false})", "--max-time", "60"};
  const auto arguments = CreateShareLinkOperation::requestArguments(configuration, "a b.txt");
  EXPECT_EQ(arguments, expected);
  for (const auto& argument : arguments)
    EXPECT_EQ(argument.find(kGoodToken), std::string::npos) << argument;
  // One header line, ending in a newline, carries the bearer token.
  EXPECT_EQ(CreateShareLinkOperation::requestHeaders(configuration),
            "Authorization: Bearer " + kGoodToken + "\n");
}

// Quotes and backslashes are escaped, tab and carriage return become \t and \r, valid multi-byte
// UTF-8 passes through unchanged, and an invalid byte is replaced instead of failing the request.
TEST(CreateShareLinkOperationTest, TheBodyIsEncodedAsJSON) {
  struct Case {
    std::string name, body;
  };
  const Case cases[] = {
      {"say \"hi\".txt", R"({"pending_upload":"file","path":"/say \"hi\".txt","short_url":false})"},
      {"back\\slash", R"({"pending_upload":"file","path":"/back\\slash","short_url":false})"},
      {"Caf\xc3\xa9 \xe2\x82\xac.pdf",
       "{\"pending_upload\":\"file\",\"path\":\"/Caf\xc3\xa9 \xe2\x82\xac.pdf\",\"short_url\":false}"},
      {"tab\there\r", R"({"pending_upload":"file","path":"/tab\there\r","short_url":false})"},
      // Bytes that are not UTF-8 are replaced, not a failure.
      {"bad\xff", "{\"pending_upload\":\"file\",\"path\":\"/bad\xef\xbf\xbd\",\"short_url\":false}"},
  };
  for (const auto& c : cases) EXPECT_EQ(CreateShareLinkOperation::requestBody(c.name), c.body);
}

TEST(CreateShareLinkOperationTest, TheLinkIsTheStringMemberURLOfAnObject) {
  struct Case {
    std::string reply;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {R"({"url": "https://x.test/s/1/a"})", "https://x.test/s/1/a"},
      {R"({"name": "a", "url": "https://x.test/s/\u00e9"})", "https://x.test/s/\xc3\xa9"},
      {R"({"url": ""})", ""},
      {R"({"url": 5})", std::nullopt},
      {R"({"url": null})", std::nullopt},
      {R"({"url": ["https://x.test"]})", std::nullopt},
      {R"(["https://x.test"])", std::nullopt},
      {R"("https://x.test")", std::nullopt},
      {R"({"error_summary": "path/not_found/"})", std::nullopt},
      {"<html>502</html>", std::nullopt},
      {"", std::nullopt},
      {R"({"url": "https://x.test/)", std::nullopt},
      // Invalid UTF-8 is replaced, not refused.
      {"{\"url\": \"https://x.test/\xff\"}", "https://x.test/\xef\xbf\xbd"},
      {R"({"url": ")" + std::string(64 * 1024 + 1, 'a') + R"("})", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CreateShareLinkOperation::linkStringFromReply(c.reply), c.link)
        << c.reply.substr(0, 60);

  const std::pair<std::string, bool> links[] = {
      {"https://x.test/s/1/a?dl=0", true},
      {"HTTP://x.test/", true},
      {"https://", false},
      {"https://x.test/a\nfile:///etc/passwd", false},
      {"https://x.test/a b", false},
      {"https://x.test/\x7f", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://x.test/", false},
      {"", false},
  };
  for (const auto& [link, usable] : links)
    EXPECT_EQ(CreateShareLinkOperation::isUsableLink(link), usable) << link;
}

// The replies "link" and "pieces" both yield a link, and every other reply ends in one and the
// same error: domain, code 0 and description. "unreachable" and "timeout" record no request event,
// so the service never saw them.
TEST_F(ShareLinkTest, EveryAnswerOfTheServiceEndsInALinkOrTheOneError) {
  std::ofstream(cloud + "/report.pdf") << "x";
  struct Case {
    std::string reply;
    bool linked;
    bool requested;
  };
  const Case cases[] = {
      {"link", true, true},      {"pieces", true, true},        {"error", false, true},
      {"notjson", false, true},  {"emptyurl", false, true},     {"badurl", false, true},
      {"huge", false, true},     {"unreachable", false, false}, {"timeout", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // Clearing before each case leaves requests() holding only this case's request.
    platform::sim::SimEvents::shared().clear();
    declare(c.reply);
    const Outcome outcome = shareLink("report.pdf");
    ASSERT_TRUE(outcome.called);
    if (c.linked) {
      ASSERT_TRUE(outcome.link);
      EXPECT_TRUE(outcome.link->starts_with("https://" + kHost + "/s/")) << *outcome.link;
      EXPECT_TRUE(outcome.link->ends_with("/report.pdf?dl=0")) << *outcome.link;
      EXPECT_FALSE(outcome.error);
    } else {
      EXPECT_FALSE(outcome.link);
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->domain, "Quorvant");
      EXPECT_EQ(outcome.error->code, 0);
      EXPECT_EQ(outcome.error->description, "Could not generate share link");
    }
    EXPECT_EQ(requests(), c.requested ? std::vector<std::string>{"request \"/report.pdf\""}
                                      : std::vector<std::string>{});
  }
}

// The client forwards names unchanged, "../" included, and leaves it to the service to refuse a
// missing file or a path outside the folder; so all three names appear as requests.
TEST_F(ShareLinkTest, TheServiceChecksTheTokenAndTheFile) {
  std::ofstream(cloud + "/here.txt") << "x";
  std::ofstream(home + "/outside.txt") << "x";
  declare("link");
  EXPECT_TRUE(shareLink("here.txt").link);
  // Not in the folder, or reached through "..": the service's error.
  EXPECT_FALSE(shareLink("missing.txt").link);
  EXPECT_FALSE(shareLink("../outside.txt").link);
  EXPECT_EQ(requests(), (std::vector<std::string>{"request \"/here.txt\"",
                                                  "request \"/missing.txt\"",
                                                  "request \"/../outside.txt\""}));

  // A token the service does not know: its error.
  const std::string plist = CloudServiceConfiguration::configurationFilePath();
  // The service is declared with a token of 64 'w's, which writes that token to the file. The file
  // is then replaced with one holding kGoodToken, so the client sends a token the service does not
  // know.
  fs::remove(plist);
  declare("link", std::string(64, 'w'));
  fs::remove(plist);
  platform::PlistDictionary mine{{"APIHost", platform::PlistValue(kHost)},
                                 {"AccessToken", platform::PlistValue(kGoodToken)}};
  ASSERT_TRUE(platform::writePlistFile(plist, platform::PlistValue(mine)));
  ::chmod(plist.c_str(), 0600);
  ASSERT_TRUE(CloudServiceConfiguration::load());
  EXPECT_FALSE(shareLink("here.txt").link);
  // The fourth request was sent and then refused by the service; the client did not stop it.
  EXPECT_EQ(requests().size(), 4u);
}

// Neither a missing nor an untrusted configuration lets a request out; the one empty requests()
// check at the end covers all four attempts.
TEST_F(ShareLinkTest, AMissingOrUntrustedConfigurationSendsNoRequest) {
  std::ofstream(cloud + "/a.txt") << "x";
  // No service file at all.
  EXPECT_FALSE(shareLink("a.txt").link);
  // A token of the wrong shape, a host with a path, a file others can read.
  const std::pair<std::string, std::string> bad[] = {{kToken, kHost},
                                                     {kGoodToken, "api.cloud.test/evil"}};
  for (const auto& [token, host] : bad) {
    // The file is removed before each declare, because declare leaves an existing file in place.
    fs::remove(CloudServiceConfiguration::configurationFilePath());
    declare("link", token, host);
    EXPECT_FALSE(shareLink("a.txt").link) << token << " " << host;
  }
  fs::remove(CloudServiceConfiguration::configurationFilePath());
  declare("link");
  ::chmod(CloudServiceConfiguration::configurationFilePath().c_str(), 0644);
  EXPECT_FALSE(shareLink("a.txt").link);
  EXPECT_TRUE(requests().empty());
}

// Each refused file logs exactly one line naming the path and its reason. The search for kToken's
// first 20 characters, which kGoodToken shares, catches the token's value, present in several of
// these files, if it ever reaches the log.
TEST_F(ShareLinkTest, EachRefusedServiceFileIsLoggedByItsReasonNeverWithItsValues) {
  const std::string path = CloudServiceConfiguration::configurationFilePath();
  fs::create_directories(fs::path(path).parent_path());
  auto write = [&](const platform::PlistDictionary& dictionary, mode_t mode = 0600) {
    fs::remove(path);
    ASSERT_TRUE(platform::writePlistFile(path, platform::PlistValue(dictionary)));
    ::chmod(path.c_str(), mode);
  };
  const platform::PlistValue host(kHost), token(kGoodToken);
  struct Case {
    std::string name;
    std::function<void()> make;
    std::string logged;  // empty: trusted, nothing logged
  };
  const Case cases[] = {
      {"missing", [&] { fs::remove(path); }, "is missing"},
      {"garbage",
       [&] {
         fs::remove(path);
         std::ofstream(path) << "not a property list " << kGoodToken;
         ::chmod(path.c_str(), 0600);
       },
       "is not a readable property list dictionary"},
      {"readable by others",
       [&] {
         write({{"APIHost", host}, {"AccessToken", token}}, 0644);
       },
       "is readable by others (mode 644, must be 600)"},
      {"a link",
       [&] {
         write({{"APIHost", host}, {"AccessToken", token}});
         // The link's target is a valid file of mode 0600, so the refusal comes from the link
         // alone.
         fs::rename(path, home + "/elsewhere.plist");
         fs::create_symlink(home + "/elsewhere.plist", path);
       },
       "is not a plain file"},
      {"no key",
       [&] {
         write({{"APIHost", host}});
       },
       "has no AccessToken string"},
      {"key of another type",
       [&] {
         write({{"APIHost", host}, {"AccessToken", platform::PlistValue(7)}});
       },
       "has no AccessToken string"},
      {"malformed key",
       [&] {
         write({{"APIHost", host}, {"AccessToken", platform::PlistValue(kToken)}});
       },
       "has a malformed AccessToken"},
      {"no host",
       [&] {
         write({{"AccessToken", token}});
       },
       "has no APIHost string"},
      {"malformed host",
       [&] {
         write({{"APIHost", platform::PlistValue("evil.test/" + kGoodToken)},
                {"AccessToken", token}});
       },
       "has a malformed APIHost"},
      {"trusted",
       [&] {
         write({{"APIHost", host}, {"AccessToken", token}});
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    // Cleared after make() so that only lines logged by this load() are counted.
    logLines.clear();
    const bool loaded = CloudServiceConfiguration::load().has_value();
    EXPECT_EQ(loaded, c.logged.empty());
    if (c.logged.empty()) {
      EXPECT_TRUE(logLines.empty());
      continue;
    }
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("Cloud service configuration " + path + " " + c.logged),
              std::string::npos)
        << logLines[0];
    EXPECT_EQ(logLines[0].find(kToken.substr(0, 20)), std::string::npos) << logLines[0];
  }
}

// The request event shows each name as given, so the JSON escaping of quotes, backslashes and
// accented letters reached the service and decoded back to the original name.
TEST_F(ShareLinkTest, NamesWithQuotesBackslashesAndAccentsGetTheirLinks) {
  for (const std::string name : {"say \"hi\".txt", "back\\slash.txt", "Caf\xc3\xa9 d\xc3\xa9j\xc3\xa0.txt"}) {
    SCOPED_TRACE(name);
    std::ofstream(cloud + "/" + name) << "x";
    platform::sim::SimEvents::shared().clear();
    declare("link");
    const Outcome outcome = shareLink(name);
    ASSERT_TRUE(outcome.link);
    EXPECT_TRUE(CreateShareLinkOperation::isUsableLink(*outcome.link));
    EXPECT_EQ(requests(), std::vector<std::string>{"request \"/" + name + "\""});
  }
}

// Runs the link, error and unreachable replies for an existing and a missing file, then searches
// every event, every log line and every regular file under home and the matching temporary folders
// for the token.
TEST_F(ShareLinkTest, TheTokenIsInNoLogLineEventOrFileButTheServiceFile) {
  std::ofstream(cloud + "/a.txt") << "x";
  for (const std::string reply : {"link", "error", "unreachable"}) {
    declare(reply);
    shareLink("a.txt");
    shareLink("missing.txt");
  }
  for (const auto& event : platform::sim::SimEvents::shared().all())
    EXPECT_EQ((event.kind + event.text).find(kGoodToken), std::string::npos) << event.text;
  for (const auto& line : logLines) EXPECT_EQ(line.find(kGoodToken), std::string::npos) << line;
  const std::string serviceFile = CloudServiceConfiguration::configurationFilePath();
  std::vector<fs::path> roots{home};
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
    if (entry.path().filename().string().starts_with("quorvant-cloud-"))
      roots.push_back(entry.path());
  int scanned = 0;
  for (const auto& root : roots) {
    std::error_code ec;
    // The error_code form ends a root's walk on an unreadable entry instead of throwing.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      // The service file is skipped, as it is the one place the token must be.
      if (!it->is_regular_file() || it->path() == serviceFile) continue;
      ++scanned;
      EXPECT_EQ(readAll(it->path()).find(kGoodToken), std::string::npos) << it->path();
    }
  }
  // Requiring more than one scanned file keeps the search from passing only because the walk found
  // nothing.
  EXPECT_GT(scanned, 1);
}

}  // namespace share_link_tests
