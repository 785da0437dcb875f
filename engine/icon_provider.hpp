// Where the engine's icon cache gets icons and type names. The engine keeps the
// list of extensions; the provider keeps the two image lists (16x16, 32x32) in
// step with it. With no provider (tests, the command line) type names are empty.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quarno {

class TIconProvider {
 public:
  virtual ~TIconProvider() = default;
  // Appends the extension's small and large icons to the image lists and returns
  // the shell's type name for the extension.
  virtual std::string AddIcons(const std::string& extension) = 0;
  // Empties both image lists.
  virtual void ClearIcons() = 0;
};

using IconProviderFactory = std::function<std::shared_ptr<TIconProvider>()>;

// Every engine made afterwards gets a provider from this factory (the windows
// install one); an empty factory means no provider.
void SetIconProviderFactory(IconProviderFactory factory);
std::shared_ptr<TIconProvider> CreateIconProvider();

}  // namespace quarno
