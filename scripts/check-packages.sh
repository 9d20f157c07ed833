#!/usr/bin/env bash
# Checks what scripts/package.sh built (in build/packages, or the folder given):
# - the zip holds exactly the two programs, the two guides (English and Japanese), the
#   licence and the notices in one folder; the guides are UTF-8 with a byte order mark and
#   CR LF line ends, the licence texts CR LF; the programs import only Windows' own DLLs;
#   both programs carry the version block and a manifest (long paths, no code page);
# - the .deb is lintian-clean (no error, no warning), its AppStream metadata and desktop
#   entry pass their validators, its manual pages render without a warning in UTF-8 and in
#   the C locale, its versions agree, it depends on a Japanese font and recommends
#   bash-completion, its lumwick-cli is small and links the system's ICU, both programs run
#   from it (the window, without a display, says that it needs one), and its bash
#   completion completes.
# usage: check-packages.sh [PACKAGES_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
packages=${1:-build/packages}
version=$(sed -n 's/^project(Lumwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip="$packages/Lumwick-$version-win64.zip"
deb="$packages/lumwick_${version}_amd64.deb"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The zip.
folder="Lumwick-$version-win64"
guides=("README-Windows.txt" "はじめにお読みください.txt")
licences=("LICENSE.txt" "THIRD-PARTY-NOTICES.txt")
listed=$(zipinfo -1 "$zip" | grep -v '/$' | sort)
expected=$(printf "$folder/%s\n" Lumwick.exe lumwick-cli.exe "${guides[@]}" "${licences[@]}" |
  sort)
[[ "$listed" == "$expected" ]] || fail "the zip holds: $listed"
# The Japanese name must reach Windows as UTF-8, flagged so (general purpose bit 11).
python3 -c 'import sys, zipfile
sys.exit(not zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2]).flag_bits & 0x800)' \
  "$zip" "$folder/${guides[1]}" || fail "the zip does not mark ${guides[1]}'s name as UTF-8"
unzip -q "$zip" -d "$work/zip"

# CR LF everywhere: no LF without its CR, no CR alone.
crlf_only() {
  local lines crlf
  lines=$(tr -cd '\n' <"$1" | wc -c)
  crlf=$(grep -c $'\r$' "$1" || true)
  [[ $lines -gt 0 && $lines -eq $crlf ]] && [[ $(tr -cd '\r' <"$1" | wc -c) -eq $lines ]]
}
for guide in "${guides[@]}"; do
  file="$work/zip/$folder/$guide"
  [[ $(head -c3 "$file" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "$guide has no BOM"
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$guide is not UTF-8"
  crlf_only "$file" || fail "$guide does not end every line with CR LF"
  # Both guides say the same things: the same five numbered parts.
  parts=$(grep -c $'^[1-5]\\. ' "$file" || true)
  [[ $parts -eq 5 ]] || fail "$guide has $parts of the five parts"
done
grep -q 'はじめにお読みください' "$work/zip/$folder/${guides[0]}" ||
  fail "the English guide does not point to the Japanese one"
for licence in "${licences[@]}"; do
  file="$work/zip/$folder/$licence"
  LC_ALL=C grep -q $'[^ -~\r\t]' "$file" && fail "$licence is not plain ASCII"
  crlf_only "$file" || fail "$licence does not end every line with CR LF"
done
for program in Lumwick.exe lumwick-cli.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$work/zip/$folder/$program" |
    sed -n 's/^\tDLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL | USER32.DLL | GDI32.DLL | SHELL32.DLL | OLE32.DLL | MSVCRT.DLL | COMCTL32.DLL | COMDLG32.DLL) ;;
      *) fail "$program imports $dll" ;;
    esac
  done
  echo "$program imports: $dlls"
done
# Their version blocks and manifests, as Explorer and the loader read them.
python3 scripts/check-exe-resources.py "$version" "$work/zip/$folder/Lumwick.exe" \
  "$work/zip/$folder/lumwick-cli.exe" || fail "the programs' resources"

# The .deb, as Debian's own tools see it. Overrides, where one is ever needed, go in the
# package with a comment that says why.
status=0
said=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || status=$?
[[ -z $said ]] || grep -v '^running with root' <<<"$said" || true
[[ $status -eq 0 ]] || fail "lintian finds errors or warnings"

dpkg-deb -x "$deb" "$work/root"
root="$work/root"
doc=usr/share/doc/lumwick
metainfo=usr/share/metainfo/io.github.lumwick.lumwick.metainfo.xml
for file in usr/bin/lumwick usr/bin/lumwick-cli usr/share/applications/lumwick.desktop \
  usr/share/icons/hicolor/32x32/apps/lumwick.png "$metainfo" \
  usr/share/man/man1/lumwick.1.gz usr/share/man/man1/lumwick-cli.1.gz \
  usr/share/bash-completion/completions/lumwick-cli \
  $doc/copyright $doc/changelog.gz $doc/README.md.gz $doc/LICENSE \
  $doc/THIRD-PARTY-NOTICES.txt; do
  [[ -f "$root/$file" ]] || fail "the .deb lacks $file"
done
appstreamcli validate --no-net "$root/$metainfo" || fail "appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/lumwick.desktop" ||
  fail "desktop-file-validate"
# The manual pages read alike in any locale: no warning (such as a character the terminal
# cannot show, which troff leaves out) in UTF-8, in ASCII, nor as man shows them in C.
for page in lumwick lumwick-cli; do
  source="$root/usr/share/man/man1/$page.1.gz"
  warnings=""
  for device in utf8 ascii latin1; do
    warnings+=$(zcat "$source" | groff -ww -man -z -T$device 2>&1)
  done
  warnings+=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$source" 2>&1 >/dev/null)
  warnings+=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$source" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$page(1): $warnings"
  zcat "$source" | grep -q "^\.TH .*\"Lumwick $version\"" || fail "$page(1) names another version"
done
[[ $(zcat "$root/$doc/changelog.gz" | head -n1) == "lumwick ($version) "* ]] ||
  fail "the changelog's last entry is not $version"
grep -q "<release version=\"$version\"" "$root/$metainfo" || fail "the metainfo lacks $version"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libicu libqt6widgets6 libstdc++6 "fonts-ipafont-gothic | fonts-japanese-gothic"; do
  grep -qF "$library" <<<"$depends" || fail "the .deb does not depend on $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == "bash-completion, qt6-translations-l10n" ]] || fail "the .deb recommends $recommends"
cli="$root/usr/bin/lumwick-cli"
size=$(stat -c %s "$cli")
[[ $size -lt 1000000 ]] || fail "lumwick-cli is $size bytes"
ldd "$cli" | grep -q 'libicuuc\.so' || fail "lumwick-cli does not link the system's ICU"
[[ $("$cli" --version) == "lumwick-cli $version" ]] || fail "lumwick-cli --version from the .deb"
window=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/lumwick" --version)
[[ $window == "lumwick $version" ]] || fail "lumwick --version from the .deb, without a display"
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/lumwick" 2>&1) ||
  status=$?
[[ $status -eq 1 && $said == *lumwick-cli* && $(wc -l <<<"$said") -eq 1 ]] ||
  fail "lumwick from the .deb, without a display: status $status: $said"

# The completion, as bash calls it: the words so far, the one being completed last.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _lumwick_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/lumwick-cli" \
    lumwick-cli "$@" | sort | tr '\n' ' '
}
mkdir -p "$work/games/BM98"
[[ $(complete_words --list =) == "json tsv " ]] || fail "completion of --list="
[[ $(complete_words --list=j) == "--list=json " ]] || fail "completion of --list=j"
[[ $(complete_words --code-page 93) == "932 936 " ]] || fail "completion of --code-page"
[[ $(complete_words --dry-r) == "--dry-run " ]] || fail "completion of an option"
[[ $(complete_words --easy 5 "$work/games/B") == "$work/games/BM98 " ]] ||
  fail "completion of the game directory"
echo "packages: $(basename "$zip") and $(basename "$deb") are as they should be"
