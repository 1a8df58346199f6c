/*
 * Keeps one process-wide map from class name to provider class, which is never destroyed;
 * registration fills it, and lookup and construction read it. A pointer from
 * tabRowProviderClassNamed stays valid until its name is unregistered, and re-registering
 * overwrites that entry in place.
 */
#include "TabRowProvider/TabRowProviderInformation.h"

#include <map>

#include "TabRowProvider/TabRowProvider.h"
#include "platform/NeverDestroyed.h"

namespace {
// Main thread only, like every provider.
std::map<std::string, TabRowProviderClass>& registry() {
  static platform::NeverDestroyed<std::map<std::string, TabRowProviderClass>> classes;
  return classes.get();
}
}  // namespace

void registerTabRowProviderClass(TabRowProviderClass providerClass) {
  // Empty or reserved names and classes without a maker are dropped silently.
  if (providerClass.name.empty() || providerClass.name == UnspecifiedProviderClassName ||
      !providerClass.make)
    return;
  auto name = providerClass.name;
  registry()[name] = std::move(providerClass);
}

void unregisterTabRowProviderClass(const std::string& name) {
  registry().erase(name);
}

const TabRowProviderClass* tabRowProviderClassNamed(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

std::shared_ptr<TabRowProvider> makeTabRowProviderWithClassName(const std::string& name) {
  const auto* providerClass = tabRowProviderClassNamed(name);
  auto provider = providerClass ? providerClass->make() : nullptr;
  if (provider) provider->setProviderClassName(providerClass->name);
  return provider;
}
