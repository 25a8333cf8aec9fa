// Start-up of the engine: the foundation, the theories and the inference
// layer, bottom-up, so that a module's tables, trace levels and hooks exist
// before any later module uses them. The layers above call it first (the
// shell's init, the C interface) and tests call it in their fixtures.
#pragma once

namespace kav {

// Initialises the engine's modules in order; safe to call more than once.
void init_engine();

}  // namespace kav
