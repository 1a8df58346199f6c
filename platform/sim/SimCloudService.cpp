/*
 * Plays the cloud service behind share links by pointing the HTTP client's command at
 * standInPath(). declare writes the token file into Application Support when it is missing. It
 * then makes a private temporary folder holding service.json (host, token digest, reply, home,
 * defaults path, record path) and passes that file with --service. After each run of that program,
 * the command observer calls drainRecord, which empties the record file and turns each JSON string
 * line into a share link request event. reset removes the folder and points the command back at
 * the bare program.
 */
#include "platform/sim/SimCloudService.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/Commands.h"
#include "platform/NeverDestroyed.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimEvents.h"
#include "platform/testing/CommandTesting.h"

#ifndef QUORVANT_CLOUD_SERVICE_STANDIN
#error "QUORVANT_CLOUD_SERVICE_STANDIN must name the stand-in program"
#endif

namespace platform::sim {

namespace {

// Returns GLib's hex SHA-256 digest, or an empty string if GLib returns null.
std::string sha256(const std::string& text) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.data(),
                                                static_cast<gssize>(text.size()));
  std::string out = digest ? digest : "";
  g_free(digest);
  return out;
}

// Written only when missing, and never readable by anyone else, not even
// for a moment: it holds the token.
Result<void> writeServiceFileIfMissing(const CloudServiceDeclaration& declaration) {
  const std::string folder = applicationSupportDirectory() + "/Quorvant";
  const std::string path = folder + "/CloudService.plist";
  struct stat st {};
  // lstat treats any existing entry, a link included, as present, and leaves it alone.
  if (::lstat(path.c_str(), &st) == 0) return {};
  if (auto made = ensureDirectory(folder); !made) return made.error();
  auto xml = plistToXML(PlistValue(PlistDictionary{{"APIHost", PlistValue(declaration.host)},
                                                   {"AccessToken", PlistValue(declaration.token)}}));
  if (!xml) return xml.error();
  // O_EXCL with mode 0600 creates the file with its final mode in one step, and O_NOFOLLOW refuses
  // a link at the path.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return makeError(kPlatformErrorDomain, errno, "cannot create " + path);
  const ssize_t written = ::write(fd, xml->data(), xml->size());
  ::close(fd);
  // A short write removes the partial file, so the next declare starts afresh.
  if (written != static_cast<ssize_t>(xml->size())) {
    ::unlink(path.c_str());
    return makeError(kPlatformErrorDomain, EIO, "cannot write " + path);
  }
  return {};
}

}  // namespace

SimCloudService& SimCloudService::shared() {
  static NeverDestroyed<SimCloudService> instance;
  return instance.get();
}

// From construction on, every run of the client starts the program, and the record is drained
// after each run of it.
SimCloudService::SimCloudService() {
  setCurlCommand({standInPath()});
  CommandTesting::setCommandEndedObserver([](const std::vector<std::string>& argv) {
    if (!argv.empty() && argv.front() == standInPath()) SimCloudService::shared().drainRecord();
  });
  // Removes the temporary folder when the process exits.
  std::atexit([] { SimCloudService::shared().removeFiles(); });
}

std::string SimCloudService::standInPath() {
  return QUORVANT_CLOUD_SERVICE_STANDIN;
}

void SimCloudService::removeFiles() {
  std::lock_guard lock(mutex_);
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  folder_.clear();
  recordPath_.clear();
}

void SimCloudService::reset() {
  removeFiles();
  setCurlCommand({standInPath()});
}

Result<void> SimCloudService::declare(const CloudServiceDeclaration& declaration) {
  reset();
  if (auto written = writeServiceFileIfMissing(declaration); !written) return written;
  // mkdtemp replaces XXXXXX in place and creates the folder with mode 0700.
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvant-cloud-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    return makeError(kPlatformErrorDomain, errno, "cannot make a folder for the cloud service");
  const std::string config = pattern + "/service.json";
  // The stand-in learns only a digest of the token: no file but the
  // program's own configuration holds it.
  nlohmann::json service = {{"host", declaration.host},
                            {"tokenDigest", sha256(declaration.token)},
                            {"reply", declaration.reply},
                            {"home", homeDirectory()},
                            {"defaults", UserDefaults::standard().path()},
                            {"record", pattern + "/requests"}};
  // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing.
  std::ofstream(config) << service.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  {
    std::lock_guard lock(mutex_);
    folder_ = pattern;
    recordPath_ = pattern + "/requests";
  }
  setCurlCommand({standInPath(), "--service", config});
  return {};
}

void SimCloudService::drainRecord() {
  std::string text;
  {
    std::lock_guard lock(mutex_);
    if (recordPath_.empty()) return;
    std::ifstream in(recordPath_);
    text.assign(std::istreambuf_iterator<char>(in), {});
    // The file is read and truncated under one lock, so requests written later stay for the next
    // drain.
    std::ofstream(recordPath_, std::ios::trunc);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Parsing without exceptions gives a discarded value for a bad line, and only JSON strings are
    // recorded. A trailing newline ends the loop without producing an empty line.
    const auto line = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
    if (line.is_string())
      SimEvents::shared().recordQuoted("share link", "request", line.get<std::string>());
    start = end + 1;
  }
}

}  // namespace platform::sim
