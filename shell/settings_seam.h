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

inline long context_coi_enabled = 0;              // Context::coi_enabled
inline bool context_statistics = false;           // Context::statistics
inline long context_syntactic_coi_min = -1;       // Context::syntactic_coi_min
inline long context_semantic_coi_min = 3;         // Context::semantic_coi_min
inline bool prop_show_explanations = false;       // Prop::show_explanations
inline bool prop_statistics = false;              // Prop::statistics
inline bool prop_validate = false;                // Prop::set_validate
inline bool sat_verbose = false;                  // SAT_verbose
inline bool sat_remove_subsumed_clauses = false;  // SAT_remove_subsumed_clauses
inline bool sat_polarity_optimization = false;    // SAT_polarity_optimization
inline long sat_clause_relevance = 100;           // SAT_clause_relevance
inline long sat_cleanup_period = 4000;            // SAT_cleanup_period
inline long sat_assertion_frequency = 3;          // SAT_assertion_frequency

}  // namespace kav::SettingsSeam
