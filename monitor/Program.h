#pragma once
// The monitor's start-up: the application's title and help file, the four forms in their order, the loop.
#include <functional>

// Runs the monitor until its status window closes. started, when given, runs just before the message loop.
int RunTocsin(int& argc, char** argv, const std::function<void()>& started = {});
