#!/bin/sh
# The demo: a fresh demo installation in DIR, zovek run on its echolist (its
# display on the terminal when there is one), then the areas it added.
# Usage: run-demo.sh ZOVEK ZOVEKCFG DIR
set -eu
if [ $# -ne 3 ] || [ -z "$3" ]; then
    echo "usage: $0 ZOVEK ZOVEKCFG DIR" >&2
    exit 2
fi
zovek=$1
zovekcfg=$2
dir=$3

rm -rf "$dir"
"$zovekcfg" demo "$dir"
cd "$dir"
echo
echo "\$ zovek BACKBONE.NA"
status=0
"$zovek" BACKBONE.NA || status=$?
echo
echo "\$ zovekcfg areas"
"$zovekcfg" areas || status=$?
exit "$status"
