#!/usr/bin/env bash
# Checks what scripts/package.sh built: the zip holds exactly the two programs and the
# read-me in one folder, the programs import only Windows' own DLLs; the .deb unpacks into a
# temporary root with both programs, the desktop entry and the icon, declares its
# dependencies, and its lumwick-cli runs from there.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(Lumwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip="build/packages/Lumwick-$version-win64.zip"
deb="build/packages/lumwick_${version}_amd64.deb"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

folder="Lumwick-$version-win64"
listed=$(zipinfo -1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$folder/Lumwick.exe" "$folder/README-Windows.txt" \
  "$folder/lumwick-cli.exe" | sort)
[[ "$listed" == "$expected" ]] || fail "the zip holds: $listed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/zip"
for program in Lumwick.exe lumwick-cli.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$work/zip/$folder/$program" |
    sed -n 's/^\tDLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL | USER32.DLL | GDI32.DLL | SHELL32.DLL | OLE32.DLL | MSVCRT.DLL) ;;
      *) fail "$program imports $dll" ;;
    esac
  done
  echo "$program imports: $dlls"
done

dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/lumwick usr/bin/lumwick-cli usr/share/applications/lumwick.desktop \
  usr/share/icons/hicolor/32x32/apps/lumwick.png; do
  [[ -f "$work/root/$file" ]] || fail "the .deb lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libicu libqt6widgets6 libstdc++6; do
  grep -q "$library" <<<"$depends" || fail "the .deb does not depend on $library: $depends"
done
[[ $("$work/root/usr/bin/lumwick-cli" --version) == "lumwick-cli $version" ]] ||
  fail "lumwick-cli --version from the .deb"
echo "packages: $(basename "$zip") and $(basename "$deb") are as they should be"
