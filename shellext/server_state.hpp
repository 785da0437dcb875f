// What keeps the library in use: live objects, references to its class factory,
// server locks, and programs it started that have not ended yet (a thread of the
// library waits for each of them).
#pragma once

namespace quarno::shellext {

void ObjectCreated();
void ObjectDestroyed();
void FactoryReferenced();
void FactoryReleased();
void ServerLocked(bool lock);
void ChildStarted();
void ChildEnded();

// True while any of the above is outstanding.
bool ServerInUse();

}  // namespace quarno::shellext
