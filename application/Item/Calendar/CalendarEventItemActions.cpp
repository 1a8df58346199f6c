// The event item's configure menu, the actions behind it and its details
// pop-up.
#include <cmath>

#include "Item/Calendar/CalendarEventItem.h"
#include "Providers/CalendarItemsProvider.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/FlippedView.h"
#include "TabRow/TabRow.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/LinkDetector.h"
#include "platform/Pasteboard.h"
#include "platform/TextView.h"
#include "platform/Workspace.h"

namespace {

const std::string kPlainTextType = "public.utf8-plain-text";
constexpr double kCopiedNoticeDuration = 0.66;

// Also false when text is shorter than the prefix, since compare then sees fewer characters.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Scans left to right and resumes after each replacement, so inserted text is never matched again
// in the same pass.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// The participant as the store describes it: its address before its name,
// so the address rule meets the address first.
std::string participantDescription(const platform::EventParticipant& participant) {
  std::string text;
  // Example: a mailto participant with a name gives "URL:mailto:" followed by the address, a
  // space, then the name.
  if (!participant.url.empty()) text = "URL:" + participant.url;
  if (!participant.name.empty()) text += (text.empty() ? "" : " ") + participant.name;
  return text;
}

}  // namespace

std::string CalendarEventItem::emailAddressForEventParticipant(
    const std::optional<platform::EventParticipant>& participant) {
  if (!participant) return {};
  const std::string text = participantDescription(*participant);
  // Walks the space-separated pieces and returns the first one containing '@'. If no piece does,
  // including when the text is empty, the loop ends once start passes the end and the result is
  // empty.
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    if (piece.find('@') != std::string::npos)
      return startsWith(piece, "URL:mailto:") ? piece.substr(11) : piece;
    start = end + 1;
  }
  return {};
}

void CalendarEventItem::linksAndAddressesOfEvent(const platform::CalendarEvent& event,
                                                 std::vector<std::string>& links,
                                                 std::vector<std::string>& addresses) {
  // The event's own address comes first, ahead of any links found in the notes.
  if (!event.url.empty()) links.push_back(event.url);
  if (event.notes.empty()) return;
  for (const auto& link : platform::linksInText(event.notes)) {
    if (startsWith(link, "mailto:")) {
      // Seven is the length of "mailto:", so a bare "mailto:" with nothing after it adds no
      // address.
      if (link.size() > 7) addresses.push_back(link.substr(7));
    } else {
      links.push_back(link);
    }
  }
}

std::vector<std::shared_ptr<platform::MenuItem>> CalendarEventItem::configureMenuItems() {
  const platform::CalendarEvent& event = calendarEventItem();
  std::vector<std::string> links, addresses;
  linksAndAddressesOfEvent(event, links, addresses);

  // Entries hold only a weak reference, so a menu that outlives the item does nothing when chosen;
  // the cast is static because this object is a CalendarEventItem.
  std::weak_ptr<Item> weak = weak_from_this();
  auto entry = [weak](const std::string& title, void (CalendarEventItem::*member)()) {
    return platform::MenuItem::make(title, [weak, member](const auto&) {
      if (auto self = std::static_pointer_cast<CalendarEventItem>(weak.lock())) ((*self).*member)();
    });
  };
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  entries.push_back(entry("Open in Calendar", &CalendarEventItem::openSelected));
  // The order is open, then delete, then the optional notes, link and mail groups, each after its
  // own separator.
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(entry("Delete from Calendar", &CalendarEventItem::deleteSelected));
  if (!event.notes.empty()) {
    entries.push_back(platform::MenuItem::separatorItem());
    entries.push_back(entry("Copy Notes to Clipboard...", &CalendarEventItem::copyNotesSelected));
  }
  for (std::size_t i = 0; i < links.size(); ++i) {
    // One separator goes ahead of the whole link group, not one per link.
    if (i == 0) entries.push_back(platform::MenuItem::separatorItem());
    const std::string url = links[i];
    // The address is the event's text: placed, never a format.
    auto open = platform::MenuItem::make("Open URL: " + url, [weak, url](const auto&) {
      if (auto self = std::static_pointer_cast<CalendarEventItem>(weak.lock()))
        self->openURLSelected(url);
    });
    open->setRepresentedObject(url);
    entries.push_back(open);
  }
  // Mail entries are gathered separately so that their group gets a separator only when it has at
  // least one entry.
  MenuItems mail;
  // An organizer without a name gets no entry, even if it has an address.
  if (event.organizer && !event.organizer->name.empty())
    mail.push_back(entry("Email Organizer...", &CalendarEventItem::emailOrganizerSelected));
  if (!event.attendees.empty())
    mail.push_back(entry("Email All Attendees...", &CalendarEventItem::emailAttendeesSelected));
  for (const auto& address : addresses) {
    auto send = platform::MenuItem::make("Email " + address, [weak, address](const auto&) {
      if (auto self = std::static_pointer_cast<CalendarEventItem>(weak.lock()))
        self->sendEmailSelected(address);
    });
    send->setRepresentedObject(address);
    mail.push_back(send);
  }
  if (!mail.empty()) {
    entries.push_back(platform::MenuItem::separatorItem());
    entries.insert(entries.end(), mail.begin(), mail.end());
  }
  return entries;
}

void CalendarEventItem::openSelected() {
  invoke();
  // The overlay is dismissed after the action, and only when the global quorvant object exists.
  if (quorvant) quorvant->dismissQuorvant();
}

void CalendarEventItem::deleteSelected() {
  auto row = tabRow();
  auto provider = row ? row->provider() : nullptr;
  // Removal goes through the row's provider; with no row or no provider nothing happens, and the
  // result is ignored either way.
  if (provider) (void)provider->removeItemFromTabRow(shared_from_this(), true);
}

void CalendarEventItem::openURLSelected(const std::string& url) {
  // Only the link the user picked is opened.
  (void)platform::Workspace::shared().openURL(url);
  if (quorvant) quorvant->dismissQuorvant();
}

namespace {

void copyText(const std::string& text, const std::string& notice) {
  auto pasteboard = platform::Pasteboard::general();
  if (pasteboard) {
    // Clearing first makes the copied text the pasteboard's only content.
    pasteboard->clearContents();
    (void)pasteboard->setString(text, kPlainTextType);
  }
  // The notice shows for kCopiedNoticeDuration seconds whether or not a pasteboard was available.
  if (quorvant) quorvant->displayQuorvantNotification(notice, kCopiedNoticeDuration);
}

}  // namespace

void CalendarEventItem::copyNotesSelected() {
  copyText(calendarEventItem().notes, "Notes Copied to System Clipboard");
}

void CalendarEventItem::copyURLSelected() {
  copyText(calendarEventItem().url, "URL Copied to System Clipboard");
}

namespace {

void sendEmail(const platform::CalendarEvent& event, const std::vector<std::string>& recipients) {
  // Subject and addresses go to the compose service as data.
  if (quorvant)
    quorvant->sendEmailWithSubject(platform::format("Regarding this Event: %@", event.title),
                                   std::string(), recipients);
}

}  // namespace

void CalendarEventItem::emailOrganizerSelected() {
  const auto& event = calendarEventItem();
  sendEmail(event, {emailAddressForEventParticipant(event.organizer)});
}

void CalendarEventItem::emailAttendeesSelected() {
  const auto& event = calendarEventItem();
  // The organizer's address starts the list, and each attendee address is added only if it is not
  // already present, so duplicates keep their first position.
  std::vector<std::string> recipients{emailAddressForEventParticipant(event.organizer)};
  for (const auto& attendee : event.attendees) {
    const std::string address = emailAddressForEventParticipant(attendee);
    if (std::find(recipients.begin(), recipients.end(), address) == recipients.end())
      recipients.push_back(address);
  }
  sendEmail(event, recipients);
}

void CalendarEventItem::sendEmailSelected(const std::string& address) {
  sendEmail(calendarEventItem(), {address});
}

platform::AttributedString CalendarEventItem::popUpTextForEvent(
    const platform::CalendarEvent& event) {
  const platform::Font font = platform::Font::systemFontOfSize(14);
  const platform::Color label = platform::Color::white();
  const platform::Color value = platform::Color::withCalibratedRGBA(0.5, 0.8, 0.0, 1);
  platform::AttributedString text;
  auto add = [&](const std::string& piece, platform::Color color) {
    // Empty pieces are skipped, so an empty value leaves its label standing alone.
    if (!piece.empty()) text.append(piece, font, color);
  };
  add("Event: ", label);
  add(event.title, value);
  add("\rTime: ", label);
  add(dateNameForEvent(event), value);
  if (event.organizer && !event.organizer->name.empty()) {
    add("\rOrganizer: ", label);
    add(event.organizer->name, value);
  }
  if (!event.location.empty()) {
    add("\rLocation: ", label);
    add(event.location, value);
  }
  // Indexed by status; 0 and any value outside 1 to 3 add no status line.
  static const char* const kStatus[] = {nullptr, "Confirmed", "Tentative", "Cancelled"};
  if (event.status >= 1 && event.status <= 3) {
    add("\rStatus: ", label);
    add(kStatus[event.status], value);
  }
  if (!event.url.empty()) {
    add("\rURL: ", label);
    add(event.url, value);
  }
  if (!event.calendar.title.empty()) {
    add("\rCalendar: ", label);
    add(event.calendar.title, event.calendar.color);
  }
  if (!event.attendees.empty()) {
    add("\r\rAttendees: ", label);
    for (const auto& attendee : event.attendees)
      if (!attendee.name.empty()) add("\r   \u2022 " + attendee.name, value);
  }
  if (!event.notes.empty()) {
    // Two passes are needed because a pass never rescans what it just inserted: a run of four CRLF
    // pairs becomes three after the first pass and two after the second.
    std::string notes = replaceAll(event.notes, "\r\n\r\n\r\n", "\r\n\r\n");
    notes = replaceAll(notes, "\r\n\r\n\r\n", "\r\n\r\n");
    // Calendar files keep line feeds alone (their escape has no carriage
    // return): those runs fold the same way.
    notes = replaceAll(notes, "\n\n\n", "\n\n");
    notes = replaceAll(notes, "\n\n\n", "\n\n");
    add("\r\rNotes:\r\r ", label);
    add(notes, value);
  }
  text.setShadow(platform::TextShadow{platform::Color::black(), 1, platform::Size{0, -1}});
  return text;
}

std::shared_ptr<platform::View> CalendarEventItem::generatePopUpView() {
  platform::AttributedString text = popUpTextForEvent(calendarEventItem());
  // The width is the plain text measured in a 16-point font plus 10, cut to whole points, then
  // capped at the row's width when there is a row.
  double width = std::trunc(
      platform::Font::fontWithName("HelveticaNeue-Light", 16).sizeOfString(text.string()).width +
      10);
  if (auto row = tabRow(); row && width > row->bounds().width())
    width = std::trunc(row->bounds().width());
  auto container = std::make_shared<FlippedView>(platform::Rect(0, 0, 100, 100));
  auto textView = std::make_shared<platform::TextView>(platform::Rect(0, 0, 100, 100));
  textView->setTextStorage(std::move(text));
  container->setFrame(platform::Rect(0, 0, width, 100));
  textView->setFrame(platform::Rect(0, 0, width, 100));
  // The height is only known once the text view has its final width, so both frames are set twice:
  // first with a placeholder height of 100, then with the measured one.
  const double height = std::trunc(textView->layoutHeight());
  container->setFrame(platform::Rect(0, 0, width, height));
  textView->setFrame(platform::Rect(0, 0, width, height));
  container->addSubview(textView);
  return container;
}
