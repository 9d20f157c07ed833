#include "run/rename_target.h"

namespace lumwick {

namespace {

// The name `key` with its extension replaced by that of `new_name`, or taken away where
// `new_name` has none.
std::string WithExtensionOf(const Directory& directory, const std::string& key,
                            std::string_view new_name) {
  std::string target = key.substr(0, directory.ExtensionAt(key));
  if (std::size_t dot = new_name.rfind('.'); dot != std::string_view::npos) {
    target += directory.KeyFor(new_name.substr(dot), NameForm::kRaw);
  }
  return target;
}

}  // namespace

std::string RenameTarget(const Directory& directory, const DirEntry& entry,
                         std::string_view new_name) {
  switch (entry.form) {
    case NameForm::kNotText:
      // M9: bytes that are no text in the code page keep every byte but their extension's:
      // lowercasing would take parts of characters for letters and make another name of it for
      // good.
      return WithExtensionOf(directory, entry.key, new_name);
    case NameForm::kLossy:
      // The code page cannot hold this name: its real name, lowercased, with the new
      // extension; never the substitution characters of the run's name for it.
      return WithExtensionOf(directory, directory.LowercaseKey(entry.key), new_name);
    case NameForm::kRaw:
    case NameForm::kExact:
      break;
  }
  return directory.KeyFor(new_name, entry.form);
}

}  // namespace lumwick
