#!/usr/bin/env bash
# Draws the installer's artwork with ImageMagick: the wizard watermark (164 by
# 314), the wizard header (49 by 49) and the class icons (32 and 16 pixels):
# a camera with its lens on a deep blue ground. The files it writes are
# committed; run it again only to change the artwork.
set -euo pipefail
cd "$(dirname "$0")"

# camera SIZE OUT: the camera motif on a transparent square of SIZE pixels.
camera() {
  local s=$1 out=$2
  convert -size "${s}x${s}" xc:none -fill '#e8eef8' -stroke '#0b2a5b' -strokewidth "$(( s / 24 + 1 ))" \
    -draw "roundrectangle $(( s / 16 )),$(( s * 5 / 16 )) $(( s * 15 / 16 )),$(( s * 13 / 16 )) $(( s / 10 )),$(( s / 10 ))" \
    -draw "rectangle $(( s * 5 / 16 )),$(( s * 3 / 16 )) $(( s * 11 / 16 )),$(( s * 5 / 16 ))" \
    -fill '#1f5fbf' -draw "circle $(( s / 2 )),$(( s * 9 / 16 )) $(( s / 2 )),$(( s * 13 / 32 ))" \
    -fill '#9fd0ff' -stroke none -draw "circle $(( s * 15 / 32 )),$(( s * 17 / 32 )) $(( s * 15 / 32 )),$(( s * 16 / 32 ))" \
    "$out"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

camera 96 "$tmp/camera96.png"
convert -size 164x314 gradient:'#0b2a5b'-'#2f7fd8' \
  \( "$tmp/camera96.png" \) -gravity north -geometry +0+40 -composite \
  -fill '#ffffff' -font DejaVu-Sans-Bold -pointsize 20 -gravity south -annotate +0+60 'KorvanKQ5' \
  -fill '#cfe3ff' -font DejaVu-Sans -pointsize 12 -annotate +0+40 'KvInstall' \
  -type TrueColor BMP3:watermark.bmp

camera 49 "$tmp/camera49.png"
convert -size 49x49 xc:'#ffffff' "$tmp/camera49.png" -composite -type TrueColor BMP3:header.bmp

camera 32 "$tmp/camera32.png"
camera 16 "$tmp/camera16.png"
convert "$tmp/camera32.png" kvinstall.ico
convert "$tmp/camera16.png" small.ico
