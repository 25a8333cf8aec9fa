// Start-up of the foundation layer.
//
// init_foundation() initialises the foundation's modules bottom-up, so that a
// module's tables and constants exist before any later module uses them. The
// layers above chain it from their own init, and kav::init() runs them all
// once at start-up.
#pragma once

namespace kav {

// Initialises the foundation's modules in order; safe to call more than once.
void init_foundation();

}  // namespace kav
