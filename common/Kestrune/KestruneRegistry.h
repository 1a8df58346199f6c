#pragma once
// The package's process-wide registries, for its own classes and for tests.
#include <cstddef>
#include <memory>
#include <string>

class KestruneHotKey;

// The installed hot key under a monitor; none when there is none.
std::shared_ptr<KestruneHotKey> KesRegisteredHotKey(const std::string& monitor);
std::size_t KesRegisteredHotKeyCount();

// Back to the start of a run: no hot keys or bindings, numbering from 1,
// enabled, no interaction hooks, Option alone refused. Tests only.
void KesResetHotKeys();
void KesResetForTesting();
