/*
 * Serves HTTP/1.1 on the loopback interface: one server thread polls the listening socket and
 * starts a thread per accepted connection, and each of those answers a single request and closes.
 * A pipe wakes the server thread; stop writes to it, joins the server and connection threads, then
 * closes the descriptors. The request log and the extra headers are shared across threads under
 * mutex_, while sites_ is fixed at construction and read without the lock.
 */
#include "platform/sim/SimSiteServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace platform::sim {

namespace {

constexpr std::size_t kMaximumRequestHead = 16 * 1024;
constexpr std::uintmax_t kMaximumFileSize = 64u * 1024 * 1024;

std::string lowercase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::string> percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two hex digits after it; "%4" at the end or "%zz" makes the whole path
    // undecodable, which answer turns into a 404.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      return std::nullopt;
    }
    const char c = static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    // An encoded NUL byte makes decoding fail instead of entering a file path.
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

std::string contentTypeOf(const std::string& path) {
  static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                           {".htm", "text/html; charset=utf-8"},
                                                           {".css", "text/css"},
                                                           {".js", "text/javascript"},
                                                           {".png", "image/png"},
                                                           {".jpg", "image/jpeg"},
                                                           {".jpeg", "image/jpeg"},
                                                           {".gif", "image/gif"},
                                                           {".svg", "image/svg+xml"},
                                                           {".txt", "text/plain; charset=utf-8"},
                                                           {".json", "application/json"}};
  // The extension is compared lowercased, so "LOGO.PNG" is served as image/png; unknown or missing
  // extensions give application/octet-stream.
  auto it = types.find(lowercase(std::filesystem::path(path).extension().string()));
  return it == types.end() ? "application/octet-stream" : it->second;
}

void sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE; a failed or zero-length send
    // just ends the answer.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

std::string response(int status, const std::string& reason, const std::string& type,
                     const std::string& body, const SimSiteServer::ExtraHeaders& extra = {}) {
  std::ostringstream out;
  out << "HTTP/1.1 " << status << " " << reason << "\r\n"
      << "Content-Type: " << type << "\r\n"
      << "Content-Length: " << body.size() << "\r\n"
      << "Cache-Control: no-store\r\n"
      << "Connection: close\r\n";
  for (const auto& [name, value] : extra) out << name << ": " << value << "\r\n";
  if (status == 401) out << "WWW-Authenticate: Basic realm=\"site\"\r\n";
  out << "\r\n" << body;
  return out.str();
}

}  // namespace

SimSiteServer::SimSiteServer(std::map<std::string, Site> sites) {
  // Hosts are stored lowercased so they match the lowercased Host header that answer looks up.
  for (auto& [host, site] : sites) sites_[lowercase(host)] = std::move(site);
}

SimSiteServer::~SimSiteServer() {
  stop();
}

Result<void> SimSiteServer::start() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return makeError(kPlatformErrorDomain, errno, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below reads back which one.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    // errno is saved before stop, whose close calls may change it; stop also closes the socket and
    // any pipe end already opened.
    const int error = errno;
    stop();
    return makeError(kPlatformErrorDomain, error, "cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  server_ = std::thread([this] { serve(); });
  return {};
}

void SimSiteServer::stop() {
  // The byte is only a signal: poll in serve sees the read end ready and the loop returns.
  if (wakeFds_[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] auto ignored = ::write(wakeFds_[1], &byte, 1);
  }
  if (server_.joinable()) server_.join();
  for (auto& connection : connections_) {
    if (connection.joinable()) connection.join();
  }
  connections_.clear();
  // Descriptors are reset to -1 so stop can run again, as the destructor does after an explicit
  // stop.
  for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void SimSiteServer::setExtraHeaders(const std::string& host, const std::string& path,
                                    ExtraHeaders headers) {
  std::lock_guard lock(mutex_);
  extraHeaders_[lowercase(host) + " " + path] = std::move(headers);
}

std::vector<std::string> SimSiteServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void SimSiteServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is checked before accepting, so a stop takes precedence over a waiting
    // connection.
    if (fds[1].revents) return;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Receive and send give up after two seconds, so a silent client holds its thread only that
    // long.
    timeval timeout{2, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Threads are kept until stop joins them; each closes its own connection when its answer is
    // done.
    connections_.emplace_back([this, connection] {
      answer(connection);
      ::close(connection);
    });
  }
}

void SimSiteServer::answer(int connection) {
  std::string head;
  char buffer[4096];
  // Reads until the blank line ending the headers; the limit is checked before each read, so the
  // head may pass 16 KiB by up to one buffer. A peer that closes early gets no answer.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaximumRequestHead) {
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  std::istringstream lines(head);
  std::string method, target, version;
  lines >> method >> target >> version;
  std::string host;
  std::string line;
  // Consumes the rest of the request line. Header lines keep their trailing '\r' because getline
  // splits only on '\n', so a line of just "\r" ends the headers.
  std::getline(lines, line);
  while (std::getline(lines, line) && line != "\r") {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (lowercase(line.substr(0, colon)) != "host") continue;
    host = line.substr(colon + 1);
    host.erase(0, host.find_first_not_of(" \t"));
    host.erase(host.find_last_not_of(" \t\r") + 1);
    // A port suffix is dropped: "Example.test:8080" becomes "example.test". A later Host header
    // replaces an earlier one.
    if (auto port = host.rfind(':'); port != std::string::npos) host.erase(port);
    host = lowercase(host);
  }
  // Query and fragment are cut off; this still-encoded path is what gets logged and what extra
  // headers are keyed by.
  const std::string path = target.substr(0, target.find_first_of("?#"));
  {
    std::lock_guard lock(mutex_);
    // Logged before any check, so unknown hosts and refused requests appear in the log too.
    requests_.push_back(host + " " + path);
  }
  auto site = sites_.find(host);
  // Unknown hosts, methods other than GET and HEAD, and targets not starting with '/' all get the
  // same 404.
  if (site == sites_.end() || (method != "GET" && method != "HEAD") || path.empty() ||
      path.front() != '/') {
    return sendAll(connection, response(404, "Not Found", "text/plain", "Not Found"));
  }
  if (site->second.auth) {
    return sendAll(connection,
                   response(401, "Unauthorized", "text/html; charset=utf-8",
                            "<html><body><h1>401 Authorization Required</h1></body></html>"));
  }
  // Regular files inside the site's folder only: no way out by "..", links
  // or escapes.
  namespace fs = std::filesystem;
  std::error_code error;
  const auto decoded = percentDecoded(path);
  const fs::path root = fs::canonical(site->second.folder, error);
  std::optional<std::string> body;
  fs::path file;
  if (decoded && !error) {
    // relative_path drops the leading '/', so the decoded path is joined below the root instead of
    // replacing it; weakly_canonical then resolves ".." and links in the parts that exist.
    file = fs::weakly_canonical(root / fs::path(*decoded).relative_path(), error);
    if (!error && fs::is_directory(file, error)) file /= "index.html";
    // canonical requires the file to exist and resolves any remaining link, so the containment
    // test below sees the real location.
    file = fs::canonical(file, error);
    const auto relative = file.lexically_relative(root);
    // For "/../secret", the file resolves beside the root and its relative path starts with "..",
    // so it is refused; an empty relative path, given when the two paths cannot be related, is
    // refused as well.
    const bool inside = !error && !relative.empty() && *relative.begin() != "..";
    if (inside && fs::is_regular_file(file, error) &&
        fs::file_size(file, error) <= kMaximumFileSize) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      // The body is kept only if the input stream is still good after the copy; otherwise the
      // request gets a 404.
      if (in) body = content.str();
    }
  }
  if (!body) return sendAll(connection, response(404, "Not Found", "text/plain", "Not Found"));
  ExtraHeaders extra;
  {
    std::lock_guard lock(mutex_);
    // The key is built the same way as in setExtraHeaders, with the path still percent-encoded.
    auto it = extraHeaders_.find(host + " " + path);
    if (it != extraHeaders_.end()) extra = it->second;
  }
  std::string answer = response(200, "OK", contentTypeOf(file.string()), *body, extra);
  // HEAD keeps the status line and headers, including the full body's Content-Length, and drops
  // the body.
  if (method == "HEAD") answer.erase(answer.find("\r\n\r\n") + 4);
  sendAll(connection, answer);
}

}  // namespace platform::sim
