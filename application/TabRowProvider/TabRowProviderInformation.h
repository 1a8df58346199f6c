#pragma once
// The description of one provider type: its display name, the class made
// from it, and whether the provider selector offers it. Provider classes
// register themselves by their exact class name; the state file names them
// the same way.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TabRowProvider;

inline const std::string UnspecifiedProviderClassName = "UnspecifiedProviderClassName";

class TabRowProviderInformation;

// A provider class: its name, how to make a fresh instance (`init`) and its
// class operation `information`, which carries the rule for offering it.
struct TabRowProviderClass {
  std::string name;
  std::function<std::shared_ptr<TabRowProvider>()> make;
  std::function<std::shared_ptr<TabRowProviderInformation>()> information = nullptr;
};

// Registers a class; a second registration of a name replaces the first.
void registerTabRowProviderClass(TabRowProviderClass providerClass);
// Takes a registration back (a stand-in that must not outlive its user).
void unregisterTabRowProviderClass(const std::string& name);
// The registered class of exactly that name; null for any other name,
// including "UnspecifiedProviderClassName".
const TabRowProviderClass* tabRowProviderClassNamed(const std::string& name);
// A new provider of the named class; null when the name is not registered.
std::shared_ptr<TabRowProvider> makeTabRowProviderWithClassName(const std::string& name);

class TabRowProviderInformation {
 public:
  TabRowProviderInformation() = default;
  TabRowProviderInformation(std::string name, std::string className)
      : name_(std::move(name)), className_(std::move(className)) {}
  virtual ~TabRowProviderInformation() = default;

  // Some types compute this each time they are asked.
  virtual bool shouldAppearInProviderSelector() const { return shouldAppearInProviderSelector_; }
  void setShouldAppearInProviderSelector(bool flag) { shouldAppearInProviderSelector_ = flag; }
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  const std::string& className() const { return className_; }
  void setClassName(const std::string& name) { className_ = name; }

  // A fresh provider of the described class; null when it is not registered.
  std::shared_ptr<TabRowProvider> makeProvider() const {
    return makeTabRowProviderWithClassName(className_);
  }

 private:
  bool shouldAppearInProviderSelector_ = true;
  std::string name_;
  std::string className_;
};
