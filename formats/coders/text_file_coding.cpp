#include "formats/coders/text_file_coding.hpp"

#include <optional>

#include "formats/coders/base64_coder.hpp"
#include "formats/coders/uu_coder.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr int kUULineBytes = 45;

// The text of an item without its "<code>;".
std::string ItemText(std::string item) {
  CutAtDelimiter(item, ";", true);
  return item;
}

class DecodeTarget {
 public:
  DecodeTarget(std::string folder, std::string fallback)
      : folder_(std::move(folder)), fallback_(std::move(fallback)) {}
  ~DecodeTarget() {
    if (!out_) return;
    // Still open here: an error came before the end, so the file is incomplete.
    out_.reset();
    DeleteFile(result_.path);
  }

  void Open(const std::string& name) {
    if (out_) return;
    if (name.empty()) throw EIdException("The header names no file.");
    result_.name = name;
    result_.path = SafeExtractName(folder_, name);
    out_.emplace(result_.path, fmCreate);
  }

  void Take(TEncCoder& coder, const std::string& output) {
    for (std::string item = coder.TakeNotification(); !item.empty();
         item = coder.TakeNotification()) {
      int code = std::stoi(CutAtDelimiter(item, ";", true));
      if (code == kItemFileName) Open(item);
      if (code == kItemMessage) result_.messages.push_back(item);
    }
    const size_t at = output.find(';');
    if (at == std::string::npos || at + 1 == output.size()) return;
    std::string_view data = std::string_view(output).substr(at + 1);
    if (!out_) {
      if (fallback_.empty())
        throw EIdException("No header line names the coded file.");
      Open(fallback_);
    }
    out_->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  }

  DecodedTextFile Finish() {
    if (!out_) {
      if (fallback_.empty()) throw EIdException("No header line names the coded file.");
      Open(fallback_);
    }
    out_.reset();
    return result_;
  }

 private:
  std::string folder_;
  std::string fallback_;
  std::optional<TFileStream> out_;
  DecodedTextFile result_;
};

}  // namespace

std::unique_ptr<TEncCoder> CreateTextEncoder(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUU: return std::make_unique<TEncUUEncoder>();
    case TextEncoding::kXX: return std::make_unique<TEncXXEncoder>();
    case TextEncoding::kBase64: return std::make_unique<TEncBase64Encoder>();
  }
  return nullptr;
}

std::unique_ptr<TEncCoder> CreateTextDecoder(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUU: return std::make_unique<TEncUUDecoder>();
    case TextEncoding::kXX: return std::make_unique<TEncXXDecoder>();
    case TextEncoding::kBase64: return std::make_unique<TEncBase64Decoder>();
  }
  return nullptr;
}

DecodedTextFile DecodeTextFile(const std::string& encoded_file, const std::string& target_folder,
                               TextEncoding encoding, const std::string& fallback_name) {
  TFileStream in(encoded_file, fmOpenRead | fmShareDenyWrite);
  std::unique_ptr<TEncCoder> decoder = CreateTextDecoder(encoding);
  decoder->SetBufferSize(static_cast<int>(kBlockSize));
  DecodeTarget target(target_folder, fallback_name);
  std::string block(kBlockSize, '\0');
  for (;;) {
    int64_t n = in.Read(block.data(), static_cast<int64_t>(block.size()));
    if (n <= 0) break;
    std::string_view piece(block.data(), static_cast<size_t>(n));
    target.Take(*decoder, decoder->ProcessString(piece));
  }
  target.Take(*decoder, decoder->FinishInput());
  return target.Finish();
}

void EncodeTextFile(const std::string& source, const std::string& target, TextEncoding encoding,
                    const std::string& name) {
  TFileStream in(source, fmOpenRead | fmShareDenyWrite);
  std::unique_ptr<TEncCoder> encoder = CreateTextEncoder(encoding);
  encoder->SetFileName(name.empty() ? ExtractFileName(source) : name);
  encoder->SetBufferSize(encoding == TextEncoding::kBase64 ? static_cast<int>(kBlockSize)
                                                           : kUULineBytes);
  TFileStream out(target, fmCreate);
  std::string block(kBlockSize, '\0');
  for (;;) {
    int64_t n = in.Read(block.data(), static_cast<int64_t>(block.size()));
    if (n <= 0) break;
    std::string_view piece(block.data(), static_cast<size_t>(n));
    out.WriteBytes(ItemText(encoder->ProcessString(piece)));
  }
  out.WriteBytes(ItemText(encoder->FinishInput()));
}

}  // namespace quarno
