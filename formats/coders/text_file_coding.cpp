/*
 * Encodes and decodes whole files by streaming blocks through a coder. DecodeTextFile passes the
 * decoder's output to a DecodeTarget, which opens the result file when a header name arrives or,
 * lacking one, under the fallback name when the first data does. Finish has to come last: it ends
 * writing and gives the file its final name, so an exception on the way leaves that step undone.
 * EncodeTextFile writes straight to its target, with no such intermediate stage.
 */
#include "formats/coders/text_file_coding.hpp"

#include <cerrno>
#include <cstring>
#include <optional>

#include "formats/coders/base64_coder.hpp"
#include "formats/coders/uu_coder.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// Fifteen whole groups of three bytes, so a full buffer becomes 60 characters with no filler.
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
  // Still open at the end: an error came before the end, and the file of ours
  // (never the decoded file's own name) goes with `file_`.
  ~DecodeTarget() = default;

  // The first name wins; a later header's name is ignored because out_ is already set.
  void Open(const std::string& name) {
    if (out_) return;
    if (name.empty()) throw EIdException("The header names no file.");
    result_.name = name;
    result_.path = SafeExtractName(folder_, name);
    // Decoded beside its name under one of ours, which it takes only when whole.
    if (!file_.Create(result_.path))
      throw EFCreateError("Cannot create file \"" + result_.path + "\". " + std::strerror(errno));
    out_.emplace(file_.Descriptor());
  }

  void Take(TEncCoder& coder, const std::string& output) {
    // Notifications go first, so a header arriving together with the first data opens the file
    // under its own name, not the fallback.
    for (std::string item = coder.TakeNotification(); !item.empty();
         item = coder.TakeNotification()) {
      // Cuts at the first ";" only: "1;a;b.txt" gives code 1 and leaves "a;b.txt" in item.
      int code = std::stoi(CutAtDelimiter(item, ";", true));
      if (code == kItemFileName) Open(item);
      if (code == kItemMessage) result_.messages.push_back(item);
    }
    // Empty output or a bare "0;" must not open the fallback file, since a header may still
    // follow.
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
    // Neither a header name nor any data came, so the result is an empty file under the fallback
    // name.
    if (!out_) {
      if (fallback_.empty()) throw EIdException("No header line names the coded file.");
      Open(fallback_);
    }
    // Ends writing before the file takes its final name.
    out_.reset();
    if (!file_.Place(true))
      throw EFCreateError("Cannot create file \"" + result_.path + "\". " + std::strerror(errno));
    return result_;
  }

 private:
  std::string folder_;
  std::string fallback_;
  TExtractedFile file_;
  // Declared after file_, so it is destroyed before the file whose descriptor it uses.
  std::optional<THandleStream> out_;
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
  // Matches the read size, so a block reaches the decoder's ProcessBuffer in one piece.
  decoder->SetBufferSize(static_cast<int>(kBlockSize));
  DecodeTarget target(target_folder, fallback_name);
  std::string block(kBlockSize, '\0');
  for (;;) {
    int64_t n = in.Read(block.data(), static_cast<int64_t>(block.size()));
    if (n <= 0) break;
    std::string_view piece(block.data(), static_cast<size_t>(n));
    target.Take(*decoder, decoder->ProcessString(piece));
  }
  // The Base64 decoder queues its message about a missing "====" line only now, so this Take
  // matters even when no data is left.
  target.Take(*decoder, decoder->FinishInput());
  return target.Finish();
}

void EncodeTextFile(const std::string& source, const std::string& target, TextEncoding encoding,
                    const std::string& name) {
  // Opened before the target is created, so a source that cannot be opened leaves an existing
  // target untouched.
  TFileStream in(source, fmOpenRead | fmShareDenyWrite);
  std::unique_ptr<TEncCoder> encoder = CreateTextEncoder(encoding);
  // The Base64 encoder writes no header, so this name is not in its output, and decoding that
  // output needs a fallback name.
  encoder->SetFileName(name.empty() ? ExtractFileName(source) : name);
  // For Base64, 65536 bytes are 21845 groups and one byte over, which the encoder carries into the
  // next block.
  encoder->SetBufferSize(encoding == TextEncoding::kBase64 ? static_cast<int>(kBlockSize)
                                                           : kUULineBytes);
  TFileStream out(target, fmCreate);
  std::string block(kBlockSize, '\0');
  for (;;) {
    int64_t n = in.Read(block.data(), static_cast<int64_t>(block.size()));
    if (n <= 0) break;
    std::string_view piece(block.data(), static_cast<size_t>(n));
    // ProcessString returns "" until a buffer fills; otherwise ItemText strips the "0;" that must
    // not reach the file.
    out.WriteBytes(ItemText(encoder->ProcessString(piece)));
  }
  out.WriteBytes(ItemText(encoder->FinishInput()));
}

}  // namespace quarno
