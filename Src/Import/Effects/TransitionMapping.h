// Video transitions on import: the host's transition for an AAF one (dissolve, SMPTE wipes),
// with its start and end levels and reverse flag.
#pragma once
#include <cstdint>

namespace TessAAF {
class Transition;
}

namespace TessAAFImport {

// Start and end values from the first Level parameter: 0 and 1 without one; a constant sets both;
// a varying one takes its first and second control points (a single point gives both). Values
// that are too short or have a zero denominator count as absent.
void ApplyTransitionLevel(TessAAF::Transition& transition);
// Reverse flag from the first constant SMPTE Reverse parameter (an integer of its value's size).
void ApplyTransitionReverse(TessAAF::Transition& transition);
// The SMPTE wipe number of the first constant wipe-number parameter; 0 when absent or too short.
int32_t GetTransitionWipeNumber(const TessAAF::Transition& transition);
// Maps the transition to the host's: match name, display name, direction, reverse. False when
// it is not supported (it then becomes a cross dissolve).
bool MapVideoTransition(TessAAF::Transition& transition);

} // namespace TessAAFImport
