// The version banner of the system.
#pragma once

namespace kav {
namespace Version {

// The banner that the program prints and the version operation returns.
inline constexpr const char version[] = "KAV 2.0 (Wed Nov 19 10:58:16 PST 2003)";

}  // namespace Version
}  // namespace kav
