#!/bin/sh
# Writes Language.Lng (CP950, CR LF, no byte-order mark) from its UTF-8 source.
set -eu
here=$(dirname "$0")
sed 's/\r*$/\r/' "$here/source/Language.utf8.ini" | iconv -f UTF-8 -t CP950 > "$here/Language.Lng"
