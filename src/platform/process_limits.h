#pragma once
// Limits of this process.

namespace qv {

// A walk holds the open folders of every level above it: the soft limit of open
// descriptors is raised to the hard limit the system allows the user, so that deep trees
// are not cut short by the default.
void RaiseDescriptorLimit();

// The soft limit of open descriptors; -1 when there is none (or it cannot be read).
long DescriptorLimit();

}  // namespace qv
