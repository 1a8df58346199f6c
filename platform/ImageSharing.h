#pragma once
// Shared images (the bundle's named pictures, the workspace's icons of a
// kind) are immutable: no holder can change what the others show. Drawing
// into one is refused; a holder that wants to change it draws into a copy.
namespace platform {

class Image;

void makeImmutable(Image& image);
bool isImmutable(const Image& image);

}  // namespace platform
