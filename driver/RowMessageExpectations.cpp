// `expect row N message "TEXT"` and `expect row N message none`: the message
// a row shows in place of items (a custom row without items asks for some).
#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "TabRow/TabRow.h"
#include "Views/LabelView.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/RowExpectations.h"

namespace driver {

bool isRowMessageForm(const ScriptCommand& c) {
  const auto& w = c.words;
  return w.size() == 5 && w[3] == "message" && ordinal(w[2]) > 0;
}

ExpectOutcome expectRowMessage(Driver& driver, const ScriptCommand& c) {
  // Written in quotes, "none" is a message.
  const bool none = c.words[4] == "none" && !lastScriptWordIsQuoted(c.text);
  ExpectOutcome o;
  const std::string prefix = "row " + c.words[2] + " message ";
  o.expected = prefix + (none ? std::string("none") : "\"" + c.words[4] + "\"");
  auto host = driver.delegate().hostView();
  const auto rows = host ? host->tabRows() : std::vector<std::shared_ptr<TabRow>>{};
  const std::size_t n = ordinal(c.words[2]);
  if (n > rows.size()) {
    o.found = "only " + std::to_string(rows.size()) + " rows";
    return o;
  }
  auto label = rows[n - 1]->instructionalMessageLabel();
  const bool shown = label && label->superview() && label->alphaValue() > 0;
  o.found = prefix + (shown ? "\"" + label->text() + "\"" : std::string("none"));
  o.held = o.found == o.expected;
  return o;
}

}  // namespace driver
