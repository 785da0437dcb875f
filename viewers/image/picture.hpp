// The class library's picture object and its registry of picture kinds: a
// file is loaded by the graphic class registered for its extension
// (compared without regard to case).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewers/image/graphic.hpp"

namespace quarno {

// A graphic class: its name and its virtual constructor. A class whose
// reader has not been built yet has no constructor.
struct TGraphicClass {
  std::string ClassName;
  std::function<std::unique_ptr<TGraphic>()> Create;
};

struct TPictureFormat {
  std::string Extension;
  std::string Description;
  const TGraphicClass* GraphicClass;
};

class TPicture {
 public:
  // The picture registry; a later registration of an extension replaces the
  // earlier one.
  static void RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                 const TGraphicClass& GraphicClass);
  static void UnregisterGraphicClass(const TGraphicClass& GraphicClass);
  static const std::vector<TPictureFormat>& Formats();
  static const TPictureFormat* FindFormat(const std::string& Extension);

  // Picks the class by the file's extension, creates it and loads the file.
  // Raises EInvalidGraphic for an unknown extension or a class that cannot
  // read; load errors pass through, and the picture keeps what it had.
  void LoadFromFile(const std::string& FileName);
  TGraphic* Graphic() const { return graphic_.get(); }
  void Clear() { graphic_.reset(); }

  TProgressEvent OnProgress;

 private:
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace quarno
