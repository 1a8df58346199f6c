// Stands in for the command-line HTTP client when the simulated desktop
// declares a cloud storage service: it plays that service's share-link
// endpoint without any network. It checks what a real service would (method,
// endpoint, token, body, the file being in the cloud folder), answers as the
// desktop declared, and notes each request it received for the desktop to
// report.
//
//   cloud-service-standin [--service CONFIG.json] CURL-ARGUMENTS...
//
// Without a service nothing answers, as for a host that cannot be reached.
// Exit statuses are curl's: 0 answered, 2 bad arguments, 6 host not found,
// 28 timed out.
#include <glib.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr int kExitAnswered = 0;
constexpr int kExitBadArguments = 2;
constexpr int kExitHostNotFound = 6;
constexpr int kExitTimedOut = 28;

std::string sha256(const std::string& text) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.data(),
                                                static_cast<gssize>(text.size()));
  std::string out = digest ? digest : "";
  g_free(digest);
  return out;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The cloud folder as the application finds it: the user default when it
// names a folder, else ~/Dropbox.
std::string cloudFolder(const json& service) {
  const std::string home = service.value("home", "");
  if (auto bytes = readFile(service.value("defaults", ""))) {
    plist_t root = nullptr;
    plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
    if (root && plist_get_node_type(root) == PLIST_DICT) {
      plist_t node = plist_dict_get_item(root, "DropboxFolderPath");
      if (node && plist_get_node_type(node) == PLIST_STRING) {
        char* value = nullptr;
        plist_get_string_val(node, &value);
        std::string folder = value ? value : "";
        free(value);
        struct stat st {};
        if (!folder.empty() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          plist_free(root);
          return folder;
        }
      }
    }
    if (root) plist_free(root);
  }
  return home + "/Dropbox";
}

void note(const json& service, const std::string& path) {
  std::ofstream out(service.value("record", ""), std::ios::app);
  out << json(path).dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

int answer(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return kExitAnswered;
}

std::string serviceError(const std::string& tag, const std::string& summary) {
  ordered_json reply;
  reply["error_summary"] = summary;
  reply["error"] = {{".tag", tag}};
  return reply.dump();
}

std::string percentEncoded(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  json service;
  if (args.size() >= 2 && args[0] == "--service") {
    auto text = readFile(args[1]);
    service = text ? json::parse(*text, nullptr, false) : json();
    if (service.is_discarded()) service = json();
    args.erase(args.begin(), args.begin() + 2);
  }
  if (!service.is_object()) {
    std::cerr << "curl: (6) Could not resolve host\n";
    return kExitHostNotFound;
  }
  const std::string host = service.value("host", "");
  const std::string reply = service.value("reply", "link");

  // The request the application makes, and nothing else. Like curl, "-q"
  // counts only as the very first argument.
  if (args.size() < 2 || args[0] != "-q" || args[1] != "-sS") {
    std::cerr << "cloud service stand-in: unexpected arguments\n";
    return kExitBadArguments;
  }
  args.erase(args.begin(), args.begin() + 2);
  if (args.size() != 11 || args[0] != "-X" || args[1] != "POST" || args[3] != "-H" ||
      args[4] != "@-" || args[5] != "-H" || args[6] != "Content-Type: application/json" ||
      args[7] != "-d" || args[9] != "--max-time" || args[10] != "60") {
    std::cerr << "cloud service stand-in: unexpected arguments\n";
    return kExitBadArguments;
  }
  const std::string url = args[2];
  const std::string body = args[8];
  if (reply == "unreachable" || url != "https://" + host + "/2/sharing/create_shared_link") {
    std::cerr << "curl: (6) Could not resolve host\n";
    return kExitHostNotFound;
  }

  std::string headers((std::istreambuf_iterator<char>(std::cin)), {});
  std::string token;
  std::istringstream lines(headers);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "Authorization: Bearer ";
    if (line.rfind(prefix, 0) == 0) token = line.substr(prefix.size());
  }

  const auto request = ordered_json::parse(body, nullptr, false);
  std::string path;
  bool wellFormed = request.is_object() && request.size() == 3;
  if (wellFormed) {
    auto it = request.begin();
    wellFormed = it.key() == "pending_upload" && it.value() == "file" && (++it).key() == "path" &&
                 it.value().is_string() && (++it).key() == "short_url" && it.value() == false;
  }
  if (wellFormed) path = request["path"].get<std::string>();
  if (reply == "timeout") {
    std::cerr << "curl: (28) Operation timed out after 60000 milliseconds\n";
    return kExitTimedOut;
  }
  note(service, wellFormed ? path : body);

  if (token.empty() || sha256(token) != service.value("tokenDigest", ""))
    return answer(serviceError("invalid_access_token", "invalid_access_token/"));
  if (!wellFormed || path.empty() || path[0] != '/')
    return answer(serviceError("bad_request", "Error in call to API function"));
  // Only a file at the folder's top level, never one reached through "..".
  const std::string name = path.substr(1);
  struct stat st {};
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
      lstat((cloudFolder(service) + path).c_str(), &st) != 0)
    return answer(serviceError("path", "path/not_found/"));

  const std::string link = "https://" + host + "/s/" + sha256(path).substr(0, 15) + "/" +
                           percentEncoded(name) + "?dl=0";
  ordered_json found;
  found[".tag"] = S_ISDIR(st.st_mode) ? "folder" : "file";
  found["url"] = link;
  found["name"] = name;
  found["path_lower"] = path;
  const std::string linked = found.dump(-1, ' ', false, json::error_handler_t::replace);
  if (reply == "link") return answer(linked);
  if (reply == "pieces") {
    // Several writes, each flushed, so the reader gets them apart.
    for (std::size_t at = 0; at < linked.size(); at += 7) {
      std::fwrite(linked.data() + at, 1, std::min<std::size_t>(7, linked.size() - at), stdout);
      std::fflush(stdout);
      usleep(200);
    }
    return kExitAnswered;
  }
  if (reply == "error")
    return answer(serviceError("shared_link_already_exists", "shared_link_already_exists/"));
  if (reply == "notjson") return answer("<html><body>502 Bad Gateway</body></html>\n");
  if (reply == "emptyurl") return answer(R"({".tag": "file", "url": ""})");
  if (reply == "badurl") {
    ordered_json bad;
    bad["url"] = link + "\nfile:///etc/passwd";
    return answer(bad.dump());
  }
  if (reply == "huge") {
    // A link, but past the size the application reads.
    ordered_json big = found;
    big["padding"] = std::string(2 * 1024 * 1024, 'x');
    return answer(big.dump());
  }
  std::cerr << "cloud service stand-in: unknown reply \"" << reply << "\"\n";
  return kExitBadArguments;
}
