// Steps that run when the module is unloaded. A lower layer that holds a process-wide resource
// (the AAF library's load count) adds its release here; the host side runs them from the
// library's destructor function.
#pragma once

namespace TessAAF {

using UnloadStep = void (*)();

// Adds the step once (a step added again is not doubled).
void AddUnloadStep(UnloadStep step);
// Runs every step, the last added first. The steps stay registered.
void RunUnloadSteps();

} // namespace TessAAF
