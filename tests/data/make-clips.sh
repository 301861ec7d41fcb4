#!/usr/bin/env bash
# Makes the H.264 test clips once, with Debian's native ffmpeg and x264 (apt-get install ffmpeg);
# the clips are committed, so this is only run again to change them.
# Raw Annex B, no B-frames, an IDR every 25 frames with SPS and PPS repeated before each IDR.
set -euo pipefail
cd "$(dirname "$0")"
x264opts=keyint=25:min-keyint=25:scenecut=0:repeat-headers=1
# CIF, 2 s at 25 fps: SMPTE colour bars, whose flat areas the picture tests check.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i smptebars=size=352x288:rate=25 -t 2 \
  -c:v libx264 -pix_fmt yuv420p -profile:v main -bf 0 -x264-params "$x264opts" -crf 23 \
  -f h264 bars-cif.h264
# CIF and D1, 2 s at 25 fps: a moving test pattern, for the decode throughput bench.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=352x288:rate=25 -t 2 \
  -c:v libx264 -pix_fmt yuv420p -profile:v main -bf 0 -x264-params "$x264opts" -crf 28 \
  -f h264 pattern-cif.h264
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=720x576:rate=25 -t 2 \
  -c:v libx264 -pix_fmt yuv420p -profile:v main -bf 0 -x264-params "$x264opts" -crf 28 \
  -f h264 pattern-d1.h264
# CIF, 0.4 s at 25 fps: the colour bars in full range (YUVJ420P, as many cameras send).
ffmpeg -hide_banner -loglevel error -y -f lavfi -i smptebars=size=352x288:rate=25 -t 0.4 \
  -c:v libx264 -pix_fmt yuvj420p -profile:v main -bf 0 -x264-params "$x264opts" -crf 23 \
  -f h264 bars-cif-full.h264
