#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace lumwick {

// The extension of a name or path, dot included: from the last "." that comes after every
// "\" and ":", to the end; empty when there is none. A separator byte that is the second
// byte of a double-byte character does not count.
std::string_view ExtensionOf(const CodePage& code_page, std::string_view name);

// `name` with its extension replaced by `extension` (which brings its own dot), or with
// `extension` appended when it has none.
std::string ReplaceExtension(const CodePage& code_page, std::string_view name,
                             std::string_view extension);

}  // namespace lumwick
