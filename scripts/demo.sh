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
echo "The host project is at $project: $(grep -c '<MasterClip ' "$project" || true) master clips," \
     "$(grep -c '<Sequence ' "$project" || true) sequences, $(grep -c 'ClipTrackItem ObjectID' "$project" || true) clip track items"
