#pragma once
// The parts of a file that a copy of its bytes does not carry.

namespace savestate {

// Copies every extended attribute of the file `from` onto the file `to`: ACLs, security
// labels and users' own attributes. False when one of them cannot be read or set (an
// attribute only root may set, a file system without them); `to` may then hold some.
bool CopyExtendedAttributes(int from, int to);

}  // namespace savestate
