// The registry of picture file extensions: each with its descriptions, its
// kinds and the graphic class that reads it. Every registration is passed on
// to the picture object's own registry. Extensions compare without regard
// to case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewers/image/picture.hpp"

namespace quarno {

enum TFormatKind : std::uint8_t { fkLayered = 2, fkMultiImage = 4, fkRaster = 8, fkVector = 16 };

class TFileFormatList {
 public:
  struct ClassEntry {
    const TGraphicClass* GraphicClass;
    std::string Description;
    std::int32_t Count = 0;
  };
  struct ExtensionEntry {
    std::string Extension;
    std::string Description;
    std::uint8_t FormatTypes = 0;
    ClassEntry* Class = nullptr;
  };

  TFileFormatList() = default;
  ~TFileFormatList() { Clear(); }
  TFileFormatList(const TFileFormatList&) = delete;
  TFileFormatList& operator=(const TFileFormatList&) = delete;

  // Unregisters every class from the picture registry and empties both lists.
  void Clear();
  int FindExtension(const std::string& Extension) const;
  int FindGraphicClass(const TGraphicClass& GraphicClass) const;
  // A second registration without Replace raises "Attempt to register %s
  // twice.". RegisterDefault is accepted and not used.
  void RegisterFileFormat(const std::string& Extension, const std::string& Common,
                          const std::string& Individual, std::uint8_t FormatTypes, bool Replace,
                          bool RegisterDefault, const TGraphicClass& GraphicClass);
  // An empty extension removes every extension of the class.
  void UnregisterFileFormat(const std::string& Extension, const TGraphicClass& GraphicClass);

  const std::vector<std::unique_ptr<ClassEntry>>& Classes() const { return classes_; }
  const std::vector<std::unique_ptr<ExtensionEntry>>& Extensions() const { return extensions_; }

 private:
  ClassEntry& Attach(ExtensionEntry& entry, const std::string& Common, const TGraphicClass& GraphicClass);
  void DropClass(ClassEntry* entry);

  std::vector<std::unique_ptr<ClassEntry>> classes_;
  std::vector<std::unique_ptr<ExtensionEntry>> extensions_;
};

// The library's one list, with the picture kinds registered at first use.
TFileFormatList& FileFormatList();
// The library's shut-down: unregisters its own classes and frees the list.
void ShutDownFileFormats();

}  // namespace quarno
