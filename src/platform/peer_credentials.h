#pragma once
// Who is at the other end of a local socket.
#include <QtGlobal>
#include <optional>

namespace qv {

// The user id of the process at the other end of the connected local socket descriptor (for
// a client: the server's when it listened); nothing when the system does not say.
std::optional<uint> PeerUserId(qintptr descriptor);

// The effective user id of this process.
uint OwnUserId();

}  // namespace qv
