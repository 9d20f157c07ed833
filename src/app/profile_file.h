#pragma once

// A reader and writer of profile files (the INI format of Windows' profile functions) that
// keeps every line it does not change exactly as it was, comments and blank lines included.
//
// The format as read here:
// - Lines end at LF; a CR right before the LF belongs to the line end. A last line without
//   a line end counts as well.
// - A section begins at a header line: "[" name "]", blanks and tabs allowed around the line
//   and around the name; whatever follows the "]" is ignored.
// - A key line inside a section is a name, an "=" and the value. Blanks and tabs around the
//   name do not count; the value is what follows the first "=" up to the line end, read as
//   Windows reads it: blanks and tabs around it dropped, then a pair of matching quotes
//   (" or ') around it. A value that would lose blanks or quotes so is written in quotes,
//   so that what is written reads back the same, here and through Windows.
// - Lines that begin with ";" or "#" (after blanks) are comments. Other lines are ignored.
// - Section and key names match without regard to ASCII letter case. With repeated sections
//   or keys, the first key line found from the top of the file counts.
// - A UTF-8 byte order mark at the start of the file is kept and otherwise ignored.
// - A file that begins with a UTF-16 byte order mark (little- or big-endian: what Notepad
//   saves as "Unicode") is text in UTF-16, as Windows' profile functions take it: read in it,
//   and written back in it with the same byte order mark. Names and values are converted
//   between it and the program's code page.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumwick {

// How names and values convert between the program's code page and UTF-8, for a file in
// UTF-16. By default the code page is taken to be UTF-8 itself.
struct ProfileCodePage {
  std::function<std::string(std::string_view)> to_utf8 = [](std::string_view text) {
    return std::string(text);
  };
  std::function<std::string(std::string_view)> from_utf8 = [](std::string_view utf8) {
    return std::string(utf8);
  };
};

// The longest value that reading gives back, as with a 2,048-byte buffer and its NUL.
inline constexpr std::size_t kProfileValueMax = 2047;

// The value of `key` in `section` of a profile file's bytes; nullopt when missing. A value
// longer than kProfileValueMax bytes comes back cut to its first kProfileValueMax bytes.
std::optional<std::string> ReadProfileString(std::string_view file, std::string_view section,
                                             std::string_view key,
                                             const ProfileCodePage& code_page = {});

// The file's bytes with `key` in `section` set to `value`; every other line kept as it was.
// The key's line is replaced where it exists; otherwise it is added after the last key line
// of the section, or a new section is added at the end of the file. New lines end like the
// file's first line (`new_file_eol` when the file has none). A value cannot span lines: it is
// stored up to its first CR or LF. A section or key that cannot be written as a name (empty, with a
// CR or LF, with blanks or tabs at either end, a key with "=" or starting with "[", ";" or "#", a
// section with "]") leaves the file as it was.
std::string WriteProfileString(std::string_view file, std::string_view section,
                               std::string_view key, std::string_view value,
                               std::string_view new_file_eol = "\n",
                               const ProfileCodePage& code_page = {});

// Whether `section` and `key` can be written as names, and `value` on one line, so that
// WriteProfileString stores exactly `value`.
bool CanWriteProfileString(std::string_view section, std::string_view key, std::string_view value);

}  // namespace lumwick
