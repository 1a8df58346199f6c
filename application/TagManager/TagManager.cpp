#include "TagManager/TagManager.h"

#include <algorithm>

#include "platform/FileTags.h"
#include "platform/FileURL.h"

namespace {

// A URL that names no local file reads as an empty path: nothing there.
std::string pathOfURL(const std::string& url) {
  return platform::pathOfFileURL(url).value_or(std::string());
}

}  // namespace

bool TagManager::doesFileSystemItemAtURLHaveAFinderLabel(const std::string& url) {
  return doesFileSystemItemAtPathHaveAFinderLabel(pathOfURL(url));
}

bool TagManager::doesFileSystemItemAtPathHaveAFinderLabel(const std::string& path) {
  if (path.empty()) return false;
  const auto label = platform::fileLabelNumber(path);
  return label && *label > 0;
}

std::vector<std::string> TagManager::finderTagsForFileSystemItemAtURL(const std::string& url) {
  return finderTagsForFileSystemItemAtPath(pathOfURL(url));
}

std::vector<std::string> TagManager::finderTagsForFileSystemItemAtPath(const std::string& path) {
  if (path.empty()) return {};
  return platform::fileTagNames(path);
}

bool TagManager::isFileSystemItemAtURL(const std::string& url, const std::string& taggedWithTag) {
  return isFileSystemItemAtPath(pathOfURL(url), taggedWithTag);
}

bool TagManager::isFileSystemItemAtPath(const std::string& path, const std::string& taggedWithTag) {
  const auto names = finderTagsForFileSystemItemAtPath(path);
  return std::find(names.begin(), names.end(), taggedWithTag) != names.end();
}

bool TagManager::addTag(const std::string& tag, const std::string& toFileSystemItemAtPath) {
  if (toFileSystemItemAtPath.empty()) return false;
  auto names = finderTagsForFileSystemItemAtPath(toFileSystemItemAtPath);
  names.push_back(tag);
  return platform::setFileTagNames(toFileSystemItemAtPath, names);
}
