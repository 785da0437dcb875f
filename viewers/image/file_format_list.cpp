/*
 * Keeps two linked lists of picture formats: extensions, each pointing to its graphic class, and
 * classes, each counting the extensions that point to it. Registering attaches an extension to a
 * class entry, made on demand, and passes the result on to TPicture; a class entry goes when its
 * count reaches zero. One shared list is built and filled with the built-in formats at the first
 * call of FileFormatList, and lasts until ShutDownFileFormats frees it.
 */
#include "viewers/image/file_format_list.hpp"

#include <algorithm>

#include "platform/base/strings.hpp"
#include "viewers/image/graphic_classes.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {

void TFileFormatList::Clear() {
  // TPicture is told first, while the class entries that hold the pointers still exist.
  for (const auto& c : classes_) TPicture::UnregisterGraphicClass(*c->GraphicClass);
  classes_.clear();
  extensions_.clear();
}

int TFileFormatList::FindExtension(const std::string& Extension) const {
  if (Extension.empty()) return -1;
  for (std::size_t i = 0; i < extensions_.size(); ++i)
    if (SameText(extensions_[i]->Extension, Extension)) return static_cast<int>(i);
  return -1;
}

int TFileFormatList::FindGraphicClass(const TGraphicClass& GraphicClass) const {
  for (std::size_t i = 0; i < classes_.size(); ++i)
    if (classes_[i]->GraphicClass == &GraphicClass) return static_cast<int>(i);
  return -1;
}

// Points the extension at its class entry, creating that entry if needed, and counts it. It does
// not lower the count of a class the extension had before; the caller does that.
TFileFormatList::ClassEntry& TFileFormatList::Attach(ExtensionEntry& entry, const std::string& Common,
                                                     const TGraphicClass& GraphicClass) {
  const int index = FindGraphicClass(GraphicClass);
  ClassEntry* c = nullptr;
  if (index < 0) {
    // Entries are held by pointer, so the addresses kept in the extensions survive when this
    // vector grows.
    classes_.push_back(std::make_unique<ClassEntry>(ClassEntry{&GraphicClass, {}, 0}));
    c = classes_.back().get();
  } else {
    c = classes_[index].get();
  }
  // A later non-empty name replaces the class's description, while an empty one keeps it: "jpg"
  // leaves the "JPG images" that "jfif" brought.
  if (!Common.empty()) c->Description = Common;
  ++c->Count;
  entry.Class = c;
  return *c;
}

// Frees the entry, so every pointer to it dangles afterwards. Callers use it once no remaining
// extension refers to the class.
void TFileFormatList::DropClass(ClassEntry* entry) {
  std::erase_if(classes_, [&](const auto& c) { return c.get() == entry; });
}

void TFileFormatList::RegisterFileFormat(const std::string& Extension, const std::string& Common,
                                         const std::string& Individual, std::uint8_t FormatTypes, bool Replace,
                                         bool, const TGraphicClass& GraphicClass) {
  if (Extension.empty()) return;
  const int index = FindExtension(Extension);
  ExtensionEntry* entry = nullptr;
  if (index < 0) {
    extensions_.push_back(std::make_unique<ExtensionEntry>(ExtensionEntry{Extension, Individual, FormatTypes}));
    entry = extensions_.back().get();
    Attach(*entry, Common, GraphicClass);
  } else if (Replace) {
    entry = extensions_[index].get();
    if (entry->Class->GraphicClass != &GraphicClass) {
      // The old class must be saved before Attach overwrites the pointer, or its count could not
      // be lowered.
      ClassEntry* old = entry->Class;
      Attach(*entry, Common, GraphicClass);
      if (--old->Count == 0) DropClass(old);
    }
  } else {
    // This raises and does not return, so entry is set whenever the lines below run.
    GraphicErrorEx(gesRegistration, {Extension});
  }
  // Without a text of its own an extension takes its class's description: "pcc" is passed on as
  // "ZSoft Paintbrush images".
  const std::string& description = Individual.empty() ? entry->Class->Description : Individual;
  TPicture::RegisterFileFormat(Extension, description, GraphicClass);
}

// With an extension given, the class is taken from that extension's entry and the GraphicClass
// argument is not looked at. Unknown extensions and classes are ignored without an error.
void TFileFormatList::UnregisterFileFormat(const std::string& Extension, const TGraphicClass& GraphicClass) {
  if (!Extension.empty()) {
    const int index = FindExtension(Extension);
    if (index < 0) return;
    ClassEntry* c = extensions_[index]->Class;
    if (--c->Count == 0) {
      // This has to come before DropClass, which frees the entry that c points to.
      TPicture::UnregisterGraphicClass(*c->GraphicClass);
      DropClass(c);
    }
    extensions_.erase(extensions_.begin() + index);
    return;
  }
  const int class_index = FindGraphicClass(GraphicClass);
  if (class_index < 0) return;
  ClassEntry* c = classes_[class_index].get();
  // Walking backwards keeps the indices still to be visited valid after an erase, and the count
  // ends the walk once the class's last extension is gone.
  for (int i = static_cast<int>(extensions_.size()) - 1; i >= 0 && c->Count > 0; --i) {
    if (extensions_[i]->Class == c) {
      extensions_.erase(extensions_.begin() + i);
      --c->Count;
    }
  }
  DropClass(c);
  // Uses the caller's reference, since the class entry has just been freed.
  TPicture::UnregisterGraphicClass(GraphicClass);
}

namespace {

std::unique_ptr<TFileFormatList>& GlobalList() {
  static std::unique_ptr<TFileFormatList> list;
  return list;
}

void RegisterLibraryFormats(TFileFormatList& list) {
  struct Row {
    const char* extension;
    const char* common;
    const char* individual;
    // A sum of TFormatKind values: 12 is raster plus multi-image, 10 raster plus layered, 24
    // raster plus vector.
    std::uint8_t kinds;
    const TGraphicClass& (*graphic_class)();
  };
  // Order matters within a class: the row with the common name comes first, so that rows with both
  // texts empty, such as "vst" after "win", find a description to fall back on.
  static const Row kRows[] = {
      {"bmp", "Windows bitmaps", "", 8, BitmapClass},
      {"ico", "Windows icons", "", 8, IconClass},
      {"wmf", "Windows metafiles", "", 16, MetafileClass},
      {"emf", "Windows metafiles", "Windows enhanced meta files", 16, MetafileClass},
      {"jfif", "JPG images", "JFIF images", 8, JPEGImageClass},
      {"jpg", "", "JPG images", 8, JPEGImageClass},
      {"jpe", "", "JPE images", 8, JPEGImageClass},
      {"jpeg", "", "JPEG images", 8, JPEGImageClass},
      {"rle", "Windows bitmaps", "Run length encoded Windows bitmaps", 8, BitmapClass},
      {"dib", "", "Device independant Windows bitmaps", 8, BitmapClass},
      {"win", "Truevision images", "", 8, TargaGraphicClass},
      {"vst", "", "", 8, TargaGraphicClass},
      {"vda", "", "", 8, TargaGraphicClass},
      {"tga", "", "", 8, TargaGraphicClass},
      {"icb", "", "", 8, TargaGraphicClass},
      {"tiff", "Tagged image file format images", "Macintosh TIFF images", 12, TIFFGraphicClass},
      {"tif", "", "PC TIF images", 12, TIFFGraphicClass},
      {"fax", "", "GFI fax images", 12, TIFFGraphicClass},
      {"eps", "Encapsulated Postscript images", "", 8, EPSGraphicClass},
      {"pcx", "ZSoft Paintbrush images", "", 8, PCXGraphicClass},
      {"pcc", "", "", 8, PCXGraphicClass},
      {"scr", "", "Word 5.x screen capture images", 8, PCXGraphicClass},
      {"rpf", "Alias/Wavefront images", "", 8, RLAGraphicClass},
      {"rla", "", "", 8, RLAGraphicClass},
      {"sgi", "SGI images", "SGI true color images", 8, SGIGraphicClass},
      {"rgba", "", "SGI true color images with alpha", 8, SGIGraphicClass},
      {"rgb", "", "SGI true color images", 8, SGIGraphicClass},
      {"bw", "", "SGI black/white images", 8, SGIGraphicClass},
      {"psd", "Photoshop images", "", 10, PSDGraphicClass},
      {"pdd", "", "", 10, PSDGraphicClass},
      {"ppm", "Portable map images", "Portable pixel map images", 8, PPMGraphicClass},
      {"pgm", "", "Portable gray map images", 8, PPMGraphicClass},
      {"pbm", "", "Portable bitmap images", 8, PPMGraphicClass},
      {"cel", "Autodesk images", "", 8, AutodeskGraphicClass},
      {"pic", "Autodesk images", "", 8, AutodeskGraphicClass},
      {"pcd", "Kodak Photo-CD images", "", 8, PCDGraphicClass},
      {"cut", "Dr. Halo images", "", 8, CUTGraphicClass},
      {"psp", "Paintshop Pro images", "", 24, PSPGraphicClass},
      {"png", "Portable network graphic images", "", 8, PNGGraphicClass},
  };
  // Replace is false, so an extension listed twice in the table would raise here.
  for (const Row& r : kRows) list.RegisterFileFormat(r.extension, r.common, r.individual, r.kinds, false, false, r.graphic_class());
}

}  // namespace

TFileFormatList& FileFormatList() {
  auto& list = GlobalList();
  if (!list) {
    list = std::make_unique<TFileFormatList>();
    RegisterLibraryFormats(*list);
  }
  // The reference holds only until ShutDownFileFormats; a call after that builds and fills a new
  // list.
  return *list;
}

void ShutDownFileFormats() {
  auto& list = GlobalList();
  // Without this check, shutting down an unused registry would have no list to work on.
  if (!list) return;
  for (auto* c : {&PSPGraphicClass, &PSDGraphicClass, &TargaGraphicClass, &TIFFGraphicClass, &SGIGraphicClass,
                  &PCXGraphicClass, &AutodeskGraphicClass, &PCDGraphicClass, &PPMGraphicClass, &CUTGraphicClass,
                  &RLAGraphicClass})
    list->UnregisterFileFormat("", (*c)());
  // Only these two bitmap extensions are taken out by name. The class's count falls from 3 to 1,
  // so "bmp" keeps it registered until the list is freed.
  list->UnregisterFileFormat("rle", BitmapClass());
  list->UnregisterFileFormat("dib", BitmapClass());
  list->UnregisterFileFormat("", PNGGraphicClass());
  // The destructor runs Clear, which unregisters the classes still listed: with the built-in table
  // alone, bitmaps, icons, metafiles, JPEG and EPS.
  list.reset();
}

}  // namespace quarno
