/*
 * Builds the list of recent documents from the platform's snapshot, keeps it in recentDocuments_,
 * and broadcasts a copy of it to every receiver after each rebuild. The factory rebuilds once,
 * then registers a platform observer that reaches the manager only through a weak pointer; each
 * observer call queues a delayed rebuild on the main thread. The destructor removes the observer.
 * Create managers through the factory: the delayed rebuild needs weak_from_this, which is empty
 * for a manager that no shared_ptr owns.
 */
#include "DocumentManager/DocumentManager.h"

#include "maker-common/Notifications.h"
#include "maker-common/Threads.h"
#include "platform/FileManager.h"
#include "platform/RecentDocuments.h"

std::shared_ptr<DocumentManager> DocumentManager::documentManager() {
  auto manager = std::make_shared<DocumentManager>();
  manager->updateRecentDocuments();
  // The registered callback holds only a weak pointer, so it never keeps the manager alive; once
  // the manager is gone, lock() fails and the callback does nothing.
  std::weak_ptr<DocumentManager> weak = manager;
  manager->observer_ = platform::addRecentDocumentsObserver([weak] {
    if (auto self = weak.lock()) self->recentDocumentsSystemListChanged();
  });
  return manager;
}

DocumentManager::~DocumentManager() {
  // Zero means no observer was registered, as for a manager built with the public constructor.
  if (observer_) platform::removeRecentDocumentsObserver(observer_);
}

void DocumentManager::recentDocumentsSystemListChanged() {
  std::weak_ptr<DocumentManager> weak = weak_from_this();
  executeBlockOnMainThread(
      [weak] {
        if (auto self = weak.lock()) self->updateRecentDocuments();
      },
      kRecentDocumentsUpdateDelay);
}

void DocumentManager::updateRecentDocuments() {
  // Cleared first, so an unreadable snapshot leaves an empty list, and that empty list is still
  // broadcast.
  recentDocuments_.clear();
  // A list that cannot be read (too large, unreadable) gives no documents.
  if (auto items = platform::recentDocumentsSnapshot()) {
    for (auto& item : *items) {
      // Entries whose path is gone or whose name is empty are dropped; the rest keep the
      // snapshot's order.
      if (!platform::fileExistsAtPath(item.path)) continue;
      if (item.displayName.empty()) continue;
      recentDocuments_.push_back(RecentDocument{std::move(item.displayName), std::move(item.path)});
    }
  }
  notifyThatRecentDocumentsHaveChanged();
}

void DocumentManager::notifyThatRecentDocumentsHaveChanged() {
  forReceiversThatRespondTo<RecentDocumentsHaveChangedReceiver<RecentDocumentList>>(
      [documents = recentDocuments_](auto& receiver) {
        receiver.noteThatRecentDocumentsHaveChanged(documents);
      });
}
