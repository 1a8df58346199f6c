/*
 * Adds the three recent-item provider classes to the tab row provider registry. Each goes in under
 * its class name, with a factory lambda and its information function.
 */
#include "Providers/RecentProviders.h"

#include "Providers/RecentApplicationsProvider.h"
#include "Providers/RecentDocumentsProvider.h"
#include "Providers/RecentFoldersProvider.h"

void registerRecentProviders() {
  // A class registered already (a stand-in of a test) is left in place.
  if (!tabRowProviderClassNamed("RecentApplicationsProvider"))
    registerTabRowProviderClass({"RecentApplicationsProvider",
                                 [] { return RecentApplicationsProvider::make(); },
                                 &RecentApplicationsProvider::information});
  // Each class is checked on its own, so one already registered does not stop the others. Calling
  // this again adds nothing.
  if (!tabRowProviderClassNamed("RecentDocumentsProvider"))
    registerTabRowProviderClass({"RecentDocumentsProvider",
                                 [] { return RecentDocumentsProvider::make(); },
                                 &RecentDocumentsProvider::information});
  if (!tabRowProviderClassNamed("RecentFoldersProvider"))
    registerTabRowProviderClass({"RecentFoldersProvider",
                                 [] { return RecentFoldersProvider::make(); },
                                 &RecentFoldersProvider::information});
}
