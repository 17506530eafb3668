#!/usr/bin/env bash
# Runs the main job on the bundled example: imports the example AAF file, which the build writes
# through the project's AAF layer (tools/make_example_aaf.cpp), into a host project.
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
