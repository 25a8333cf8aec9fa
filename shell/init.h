// Start-up of the whole engine.
//
// init() initialises every layer bottom-up, the foundation's tables and
// printers first and the interactor state last, before the program reads its
// options. The program and the shared library call it once at start.
#pragma once

namespace kav {

// Initialises the layers in order; safe to call more than once.
void init();

}  // namespace kav
