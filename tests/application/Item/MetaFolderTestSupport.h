/*
 * Stands in for the three embeddable item kinds by registering fake item classes whose factories
 * build EmbeddedStandIn items, and adds helpers that build meta folders and read their element
 * names. Every factory captures shared pointers to the fixture's `made_` map and `invoked_` list.
 * Items built through the class registry, even by code under test, are therefore recorded per
 * class name and log their invocations where the test can read them. SetUp hides the screen shot
 * class. TearDown restores the scoped registrations before unregistering that class and running
 * the base teardown.
 */
#pragma once
// Stand-ins for the embeddable item kinds (web page, auto-type, screen
// shot), registered under their class names while a test runs, and a meta
// folder fixture on the simulated desktop.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Item/Item.h"
#include "Item/Custom/MetaFolderItem.h"
#include "ItemFixture.h"
#include "support/ScopedRegistrations.h"

// An item whose reported type, extra saved fields and configure result are set by the test, so
// meta folder code can be checked without the real kinds.
class EmbeddedStandIn : public Item {
 public:
  std::int32_t type() const override { return type_; }
  // Address and Extra are added to the base state so the saved-state factory below can read them
  // back, which lets a test check a full save and restore.
  platform::PlistDictionary state() const override {
    auto state = Item::state();
    state["Address"] = address;
    state["Extra"] = extra;
    return state;
  }
  // `invoked` must be set before this runs; the registered factories set it. An unnamed item logs
  // an empty string.
  void invoke() override { invoked->push_back(name().value_or("")); }
  void configure() override {
    ++configured;
    // Renames only when renameTo is non-empty, so a test can count configure calls without
    // changing the name.
    if (!renameTo.empty()) setName(renameTo);
  }
  std::int32_t type_ = kItemTypeGeneric;
  std::string address, extra, renameTo;
  int configured = 0;
  std::shared_ptr<std::vector<std::string>> invoked;
};

class MetaFolderTest : public ItemTest {
 protected:
  // As a program without screen shot items: the tests register stand-ins.
  void SetUp() override {
    ItemTest::SetUp();
    hideItemClass("ScreenShotItem");
  }
  void TearDown() override {
    classes.restore();
    unregisterItemClass("ScreenShotItem");
    ItemTest::TearDown();
  }

  // Registers the three embeddable kinds; the items made are kept in `made`.
  void registerEmbeddedKinds() {
    registerKind("WebPageItem", kItemTypeWebPage);
    registerKind("AutoTypeItem", kItemTypeAutoType);
    registerKind("ScreenShotItem", kItemTypeScreenShot);
  }
  void registerKind(const std::string& className, std::int32_t type) {
    standIns.push_back(className);
    ItemClass record;
    record.name = className;
    // Copies of the shared pointers are captured instead of the fixture, so every factory writes
    // into the same map and list that made() and invoked() read.
    auto made = made_;
    auto invoked = invoked_;
    auto make = [made, invoked, type, className](const std::string& name) {
      auto item = std::make_shared<EmbeddedStandIn>();
      item->initWithFrame(platform::Rect(0, 0, 32, 32), nullptr, name);
      item->type_ = type;
      item->invoked = invoked;
      (*made)[className].push_back(item);
      return item;
    };
    // A freshly created item is always named "Fresh", so a test can tell it from a restored one.
    record.initWithFrame = [make](platform::Rect) { return make("Fresh"); };
    record.initWithFrameSavedState = [make](platform::Rect, const platform::PlistDictionary& state) {
      // The name is taken only when ItemNameKey holds a string, otherwise it is empty; Address and
      // Extra are likewise copied only when they are strings.
      const auto* name = platform::find(state, ItemNameKey);
      auto item = make(name && name->string() ? *name->string() : "");
      if (const auto* v = platform::find(state, "Address"); v && v->string()) item->address = *v->string();
      if (const auto* v = platform::find(state, "Extra"); v && v->string()) item->extra = *v->string();
      return std::shared_ptr<Item>(item);
    };
    if (className == "WebPageItem")
      record.itemWithWebAddress = [make](const std::string& address) {
        auto item = make("");
        item->address = address;
        return std::shared_ptr<Item>(item);
      };
    // Registered through `classes`, whose restore() in TearDown undoes it.
    classes.stand(record);
  }
  std::vector<std::shared_ptr<EmbeddedStandIn>>& made(const std::string& className) {
    // operator[] creates an empty list for a class that has made nothing yet, so asking never
    // fails.
    return (*made_)[className];
  }
  std::vector<std::string>& invoked() { return *invoked_; }

  std::shared_ptr<MetaFolderItem> metaFolder() { return MetaFolderItem::itemWithFrame(kFrame); }
  static platform::PlistDictionary pathElement(const std::string& path) {
    // One meta folder element of type 0 whose info is the given path.
    return {{MetaFolderElementTypeKey, 0}, {MetaFolderElementInfoKey, path}};
  }
  static std::vector<std::string> namesOf(const MetaFolderItem& item) {
    std::vector<std::string> names;
    for (const auto& element : item.elements()) names.push_back(element->name());
    return names;
  }

  ScopedItemClasses classes;
  std::vector<std::string> standIns;
  std::shared_ptr<std::map<std::string, std::vector<std::shared_ptr<EmbeddedStandIn>>>> made_ =
      std::make_shared<std::map<std::string, std::vector<std::shared_ptr<EmbeddedStandIn>>>>();
  std::shared_ptr<std::vector<std::string>> invoked_ = std::make_shared<std::vector<std::string>>();
};
