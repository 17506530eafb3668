#!/usr/bin/env bash
# Runs the main job on the bundled example: imports the example AAF file, which the build writes
# through the project's AAF layer (tools/make_example_aaf.cpp), into a host project; exports that
# project as AAF in the current and the legacy form; and imports each exported file again.
set -euo pipefail
build=${1:-build}
example="$build/example/example.aaf"
project="$build/example/example_project.xml"
"$build/bin/tessaron-host" describe
"$build/bin/tessaron-host" import --no "$example" "$project"
echo "Imported $example"
count() { grep -c "^  <$1 " "$project" || true; }
echo "The host project is at $project:"
echo "  $(count MasterClip) master clips (one stands for each sequence), $(count Sequence) sequence(s)," \
     "$(( $(count VideoClipTrackItem) + $(count AudioClipTrackItem) )) clip track items," \
     "$(count VideoTransitionTrackItem) transition(s), $(count Link) links, $(count Marker) marker(s)"

for form in current legacy; do
  exported="$build/example/example_$form.aaf"
  again="$build/example/example_${form}_project.xml"
  option=""
  [ "$form" = legacy ] && option="--legacy"
  "$build/bin/tessaron-host" export --quiet $option "$project" "$exported"
  "$build/bin/tessaron-host" import --quiet --no "$exported" "$again"
  echo "Exported the project in the $form form to $exported ($(stat -c %s "$exported") bytes) and imported it again:"
  echo "  $(grep -c "^  <MasterClip " "$again" || true) master clips, $(grep -c "^  <Sequence " "$again" || true) sequence(s)," \
       "$(( $(grep -c "^  <VideoClipTrackItem " "$again" || true) + $(grep -c "^  <AudioClipTrackItem " "$again" || true) )) clip track items," \
       "$(grep -c "^  <Marker " "$again" || true) marker(s) in $again"
done
