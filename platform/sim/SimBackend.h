#pragma once
// Installs the simulated desktop as the platform's backend. The run command
// and the tests call it once before anything else touches the platform API.
namespace platform::sim {

void install();

}  // namespace platform::sim
