#!/usr/bin/env bash
# Writes the MXF fixtures of the tests into DIR with Debian's ffmpeg: OP1a picture and
# stereo sound, OP-Atom picture and mono sound (one file per channel), D-10 (IMX 50, 625
# lines), DV 25 (525 and 625), at 25, 29.97 and 23.976 fps, and one file written to a pipe
# (open header partition, closed footer). Without ffmpeg DIR stays empty and the tests skip.
set -euo pipefail
dir=${1:?usage: make-mxf-fixtures.sh DIR}
mkdir -p "$dir"
if ! command -v ffmpeg >/dev/null; then
  echo "ffmpeg not found: no MXF fixtures" >&2
  exit 0
fi
tmp=$(mktemp -d "$dir/.work.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
tone="sine=frequency=440:sample_rate=48000"

ff -f lavfi -i "testsrc=size=720x576:rate=25" -f lavfi -i "$tone" -t 0.2 -map 0:v -map 1:a \
   -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -f mxf "$tmp/op1a_dv625_stereo.mxf"
ff -f lavfi -i "testsrc=size=720x480:rate=30000/1001" -f lavfi -i "$tone" -t 0.2 -map 0:v -map 1:a \
   -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le -ac 2 -f mxf "$tmp/op1a_dv525_stereo.mxf"
ff -f lavfi -i "testsrc=size=720x608:rate=25" -f lavfi -i "$tone" -t 0.2 -map 0:v -map 1:a \
   -c:v mpeg2video -pix_fmt yuv422p -b:v 50M -minrate 50M -maxrate 50M -bufsize 2000000 -rc_init_occupancy 2000000 \
   -g 1 -flags +ildct+low_delay -dc 10 -intra_vlc 1 -non_linear_quant 1 -ps 1 -qmin 1 -qmax 12 -top 1 \
   -c:a pcm_s16le -ac 4 -f mxf_d10 "$tmp/d10_imx50_625.mxf"
ff -f lavfi -i "testsrc=size=1920x1080:rate=24000/1001" -t 0.2 \
   -c:v dnxhd -b:v 36M -pix_fmt yuv422p -f mxf_opatom "$tmp/atom_v_2398.mxf"
for ch in 1 2; do
  ff -f lavfi -i "sine=frequency=$((220 * ch)):sample_rate=48000" -t 0.2 \
     -c:a pcm_s16le -ac 1 -f mxf_opatom "$tmp/atom_a${ch}.mxf"
done
ff -f lavfi -i "testsrc=size=720x576:rate=25" -f lavfi -i "$tone" -t 0.2 -map 0:v -map 1:a \
   -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -f mxf - > "$tmp/piped_dv625.mxf"

mv "$tmp"/*.mxf "$dir"/
