#pragma once
// The monitor's start-up: the application's title and help file, the four forms in their order, the loop.
#include <functional>
#include <optional>

// The monitor's application id: its desktop entry, icon, AppStream id and window class.
inline constexpr char kTocsinAppId[] = TOCSIN_APP_ID;

// Reads the command line before a display is opened (--help, --version, --uninstall; cmdline.h). Set: the
// program ends with that exit code. uninstall tells whether --uninstall was given.
std::optional<int> TocsinCommandLine(int argc, char** argv, bool& uninstall);

// Runs the monitor until its status window closes. started, when given, runs just before the message loop.
int RunTocsin(int& argc, char** argv, const std::function<void()>& started = {});

// Removes this program's installation, as its install recorded it (Uninstall.h).
int RunUninstall(int& argc, char** argv);
