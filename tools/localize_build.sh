#!/bin/sh
# Links the objects of one processor build into one relocatable object in
# which nothing but the build's tagged entry points is global.
#   localize_build.sh <tag> <output> <export patterns> <object>...
# Section groups are dropped so that the final link cannot fold one build's
# inline functions or template instantiations into another's; every symbol
# made local is renamed with the suffix ".nxrb.<tag>" so that the
# instruction-set check can tell which build each function belongs to.
set -eu
tag=$1; out=$2; patterns=$3; shift 3
# The scratch names carry the process id: two builds of the same output at
# once (two targets consuming it, or two build commands in one tree) must not
# remove each other's files halfway; the last rename wins with the same bytes.
tmp="$out.tmp.$$"
ld -r -o "$tmp.r" "$@"
keep=""
for p in $patterns; do keep="$keep --keep-global-symbol=$p"; done
# shellcheck disable=SC2086
objcopy -R .group --wildcard $keep "$tmp.r" "$tmp.l"
nm --defined-only "$tmp.l" | awk -v t="$tag" '$2 ~ /^[a-z]$/ && $3 !~ /^\./ && $3 !~ /\.nxrb\./ && !seen[$3]++ { print $3, $3 ".nxrb." t }' > "$tmp.names"
# Written beside the output and renamed into place: a build stopped halfway
# must not leave an output newer than its inputs, which the next build would
# take as done and link.
objcopy --redefine-syms="$tmp.names" "$tmp.l" "$tmp.o"
mv -f "$tmp.o" "$out"
rm -f "$tmp.r" "$tmp.l" "$tmp.names"
