// Texts in files: byte-order marks, line ends, 8-bit encodings and the
// hexadecimal view of binary files, between bytes and the editor's lines.
#ifndef QE_TOOLS_QEWRITE_TEXT_FILE_H
#define QE_TOOLS_QEWRITE_TEXT_FILE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/QeWrite/line_table.h"

namespace qe::write {

inline constexpr int kKind8Bit = 1;
inline constexpr int kKind16Bit = 2;
inline constexpr size_t kFileChunk = 16384;
inline constexpr size_t kLongestLine = 16384;

// Dialogs the load and save ask, and their answers.
inline constexpr int kDialogCannotWrite = 4;
inline constexpr int kDialogReplace = 5;
inline constexpr int kDialogControlChars = 9;
inline constexpr int kDialogWriteProtected = 10;
inline constexpr int kDialogLineTooLong = 12;
inline constexpr int kDialogNeeds16Bit = 16;
inline constexpr int kAnswerYes = -5;
inline constexpr int kAnswerNo = -6;
inline constexpr int kAnswerCancel = -2;
inline constexpr int kAnswerOk = -3;

// Asks dialog `dialog` with `argument` (a path or a name, or empty); the answer.
struct Asker {
  int (*ask)(void* context, int dialog, std::string_view argument) = nullptr;
  void* context = nullptr;
  int operator()(int dialog, std::string_view argument = {}) const {
    return ask ? ask(context, dialog, argument) : kAnswerYes;
  }
};

struct TextFormat {
  int kind = kKind8Bit;
  std::string encoding;  // empty: plain 8-bit text
  Text line_end;         // empty until a file showed one
  bool hex_view = false;
  bool preview = false;  // no dialogs, the hex view cut to one chunk
  // The load dropped or changed something: a plain save would lose it.
  bool incomplete = false;
};

// Decodes a file's bytes into lines; false when nothing was loaded.
[[nodiscard]] bool decode_text(std::string_view bytes, TextFormat& format, const Asker& ask,
                               std::vector<Text>& lines);

// The hexadecimal lines of `bytes`, and the bytes they hold again.
[[nodiscard]] std::vector<Text> hex_lines(std::string_view bytes);
[[nodiscard]] std::string bytes_of_hex_lines(const std::vector<Text>& lines);

// Encodes lines for a file named `path`; may turn typographic quotes into
// straight ones in `lines` and change the format. False when the user cancelled.
[[nodiscard]] bool encode_text(std::vector<Text>& lines, TextFormat& format, std::string_view path,
                               const Asker& ask, std::string& out);

// One text (a line or a selection) in the format's 8-bit or 16-bit form.
[[nodiscard]] std::string encode_line(TextView text, const TextFormat& format);
[[nodiscard]] Text decode_8bit(std::string_view bytes, const TextFormat& format);

// Where a file's previous version goes.
[[nodiscard]] std::string backup_name(std::string_view path);

}  // namespace qe::write

#endif
