#!/usr/bin/env bash
# The Wine prefix that the Windows programs are tested in (build/wine), and a Japanese locale
# for Wine's code page 932 (build/locale), made without changing the system.
#
#   scripts/wine-prefix.sh start   make what is missing and start the prefix's server
#   scripts/wine-prefix.sh stop    end this prefix's server (and only this one)
#   scripts/wine-prefix.sh env     print the variables to export, for `eval`
#
# LUMWICK_WINEPREFIX names another prefix, for a second tree of tests beside the first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

export WINEPREFIX="${LUMWICK_WINEPREFIX:-$root/build/wine}" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
locales="$root/build/locale"

case "${1:-}" in
  env)
    printf 'export WINEPREFIX=%q WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES=%q\n' \
      "$WINEPREFIX" "$WINEDLLOVERRIDES"
    printf 'export LUMWICK_LOCPATH=%q\n' "$locales"
    ;;
  start)
    if [[ ! -d "$locales/ja_JP.UTF-8" ]]; then
      mkdir -p "$locales"
      # Wine takes code page 932 from a Japanese locale, and needs that locale to exist.
      localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" 2>/dev/null || [[ -d "$locales/ja_JP.UTF-8" ]]
    fi
    mkdir -p "$WINEPREFIX"
    # A server that stays: each later Wine start then takes a tenth of a second.
    wineserver -p >/dev/null 2>&1 || true
    if [[ ! -f "$WINEPREFIX/.lumwick-ready" ]]; then
      wineboot -i >/dev/null 2>&1
      # Japanese faces for the window's fonts: the file must be UTF-16 with a BOM.
      reg="$WINEPREFIX/fonts-ja.reg"
      printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
        '"ＭＳ Ｐゴシック"="IPAPGothic"' '"MS PGothic"="IPAPGothic"' '"MS UI Gothic"="IPAPGothic"' \
        '"ＭＳ ゴシック"="IPAGothic"' '"MS Gothic"="IPAGothic"' |
        iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
      wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1
      touch "$WINEPREFIX/.lumwick-ready"
    fi
    # Wine's own services start with the first program of a session and keep its standard
    # output and error: start them here, on /dev/null, so that no test's pipe stays open.
    wineboot >/dev/null 2>&1
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop|env" >&2
    exit 64
    ;;
esac
