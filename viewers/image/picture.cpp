/*
 * Keeps the list of picture kinds and loads a file through the class registered for its extension.
 * The list is shared by the whole program and holds pointers to the graphic classes, so a class
 * must be unregistered before it goes away.
 */
#include "viewers/image/picture.hpp"

#include <algorithm>

#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "viewers/image/file_format_list.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {

namespace {

// Never destroyed: lists freed at exit still unregister from it.
std::vector<TPictureFormat>& Registry() {
  // Made on first use, so registering during static initialisation works in any order.
  static auto* formats = new std::vector<TPictureFormat>;
  return *formats;
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                  const TGraphicClass& GraphicClass) {
  auto& formats = Registry();
  for (auto& f : formats) {
    if (SameText(f.Extension, Extension)) {
      f = {Extension, Description, &GraphicClass};
      return;
    }
  }
  formats.push_back({Extension, Description, &GraphicClass});
}

// Matches by address, not by name, and drops every extension of the class.
void TPicture::UnregisterGraphicClass(const TGraphicClass& GraphicClass) {
  auto& formats = Registry();
  std::erase_if(formats, [&](const TPictureFormat& f) { return f.GraphicClass == &GraphicClass; });
}

const std::vector<TPictureFormat>& TPicture::Formats() { return Registry(); }

// The result points into the list and must not be kept across a registration or removal.
const TPictureFormat* TPicture::FindFormat(const std::string& Extension) {
  for (const auto& f : Registry())
    if (SameText(f.Extension, Extension)) return &f;
  return nullptr;
}

void TPicture::LoadFromFile(const std::string& FileName) {
  FileFormatList();  // the library registers its kinds before the first load
  std::string ext = ExtractFileExt(FileName);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  const TPictureFormat* format = FindFormat(ext);
  if (!format) GraphicErrorEx("Unknown picture file extension (.%s)", {ext});
  if (!format->GraphicClass->Create)
    GraphicErrorEx(gesUnsupportedFeature, {"Reading", UpperCase(ext)});
  std::unique_ptr<TGraphic> graphic = format->GraphicClass->Create();
  graphic->OnProgress = OnProgress;
  graphic->LoadFromFile(FileName);
  // Done last, so a load that raises leaves the old picture in place.
  graphic_ = std::move(graphic);
}

}  // namespace quarno
