#pragma once
// One dragged pasteboard item as receivers see it: its drag type mask, the
// pasteboard item (held weakly) and the contents decoded from it under the
// drag contents keys.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/Dragging.h"

class DragItem {
 public:
  std::shared_ptr<platform::PasteboardItem> pasteboardItem() const {
    return pasteboardItem_.lock();
  }
  void setPasteboardItem(const std::shared_ptr<platform::PasteboardItem>& item) {
    pasteboardItem_ = item;
  }
  std::int32_t dragTypes() const { return dragTypes_; }
  void setDragTypes(std::int32_t types) { dragTypes_ = types; }
  const std::map<std::string, std::any>& commonContents() const { return commonContents_; }
  void setCommonContents(std::map<std::string, std::any> contents) {
    commonContents_ = std::move(contents);
  }

 private:
  std::weak_ptr<platform::PasteboardItem> pasteboardItem_;
  std::int32_t dragTypes_ = 0;
  std::map<std::string, std::any> commonContents_;
};
