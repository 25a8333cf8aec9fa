// Stand-ins for engine settings whose owning modules do not exist yet.
//
// The program's options, the parameter commands and the published setting
// operations all act on the same process-wide switches. Until the module
// that owns one of the switches below exists, the switch lives here, with
// its documented initial value, so that the options can be parsed, checked
// and stored. Each one moves to its owner when the owner lands (the comment
// names it), and its users then refer to the owner; nothing here is read by
// the engine.
#pragma once

namespace kav::SettingsSeam {

inline long context_coi_enabled = 0;         // Context::coi_enabled
inline bool context_statistics = false;      // Context::statistics
inline long context_syntactic_coi_min = -1;  // Context::syntactic_coi_min
inline long context_semantic_coi_min = 3;    // Context::semantic_coi_min

}  // namespace kav::SettingsSeam
