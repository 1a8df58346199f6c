#pragma once
// The first page of a PDF document, drawn at its size in points.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Image;

std::shared_ptr<Image> firstPageOfPDFData(std::string_view bytes);
std::shared_ptr<Image> firstPageOfPDFFile(const std::string& path);

}  // namespace platform
