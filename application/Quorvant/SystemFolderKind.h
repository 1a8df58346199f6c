/*
 * Names the folder kinds that reconcileBogusFolderPath passes to filePathForSystemFolderWithID;
 * each value is set explicitly, so their order means nothing.
 */
#pragma once
// The system folder kinds of filePathForSystemFolderWithID.
enum SystemFolderKind : unsigned {
  kDocumentDirectory = 9,
  kDesktopDirectory = 12,
  kDownloadsDirectory = 15,
  kMoviesDirectory = 17,
  kMusicDirectory = 18,
  kPicturesDirectory = 19,
  kSharedPublicDirectory = 21,
  kAllApplicationsDirectory = 100,
  kApplicationDirectory = 1,
  kApplicationSupportDirectory = 14,
  kLibraryDirectory = 5,
};
